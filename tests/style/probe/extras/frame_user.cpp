// frame_user.cpp - code in a top-level folder that is neither a layer nor named outside them.
#include "probe_client.h"
