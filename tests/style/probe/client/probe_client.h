// probe_client.h - a client header of the probe: the client includes every layer.
#pragma once

#include "probe_audio.h"
#include "probe_base.h"
