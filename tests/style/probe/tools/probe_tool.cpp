// probe_tool.cpp - a tool: outside the layers, it includes what it needs.
#include "probe_client.h"
