// macro_include.cpp - an include through a macro, whose header the checker cannot name.
#define PROBE_HEADER "probe_client.h"
#include PROBE_HEADER
#include "probe_base.h"
