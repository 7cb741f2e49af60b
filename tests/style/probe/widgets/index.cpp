// index.cpp - an index with a listed name that has no marker, and a line spelled with one space.
//
// Index:
//   [present]  has its marker
//   [missing]  has none
// [one space]  not an index line
#include "probe_base.h"

// ---- [present] ----------------------------------------------------------------------------------
