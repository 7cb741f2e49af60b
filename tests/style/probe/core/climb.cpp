// climb.cpp - includes that climb out of core into a layer above it, beside climbs that stay allowed.
#include <../panels/probe_panel.h>
#include <core/../panels/probe_panel.h>
#include "../panels/probe_panel.h"
#include <../core/probe_base.h>
#include <../../outside.h>
#include "./probe_base.h"
