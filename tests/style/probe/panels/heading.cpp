// heading.cpp - an index under another heading than "// Index:".
//
// Contents:
//   [only]  the one section
#include "probe_base.h"

// ---- [only] -------------------------------------------------------------------------------------
