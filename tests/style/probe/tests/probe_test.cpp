// probe_test.cpp - a test of the probe: tests are outside the layers and include what they test.
#include "probe_client.h"
