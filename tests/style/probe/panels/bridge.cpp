// bridge.cpp - a panel that reaches headers outside the layers, which could bridge to any layer: in
// tests/, in tools/, at the top of the tree and by a path from the root; beside paths that stay inside
// the layers it may include and one that climbs out of the tree.
#include "../tests/probe_bridge.h"
#include <../tools/probe_tool_bridge.h>
#include "../top_bridge.h"
#include "/usr/include/probe_bridge.h"
#include "../core/probe_base.h"
#include "./probe_panel.h"
#include "../../outside.h"
