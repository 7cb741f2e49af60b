// probe_bridge.h - a test's header that includes a client header, as tests may.
#pragma once

#include "../client/probe_client.h"
