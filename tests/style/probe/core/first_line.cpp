// first line.cpp - names another file than this one (first-line).
#include "probe_base.h"

int xirr_probe_base_value() { return 1; }
