// sibling.cpp - a widget that includes audio, which the layers do not allow (audio and widgets are
// side by side above core).
#include "probe_base.h"
#include "probe_audio.h"
