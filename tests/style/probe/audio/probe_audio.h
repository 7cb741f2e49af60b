// probe_audio.h - an audio header of the probe: audio includes core.
#pragma once

#include "probe_base.h"
