// input_services.h - the frame's side of the input line's services (widgets/input_hooks.h): the adapter
// that forwards the input line's requests to the frame and the configuration store (frame_adapters.cpp),
// and the character record's member behind each setting the input line names (input_services.cpp).
#pragma once

#include "char_config.h"
#include "input_hooks.h"

class xirr_mw;

// Installs the adapter that forwards the input line's requests to frame (the frame's constructor does);
// NULL uninstalls it (the destructor). The frame must outlive the installation.
void xirr_install_input_services(xirr_mw *frame);

// The member of the character record behind one of the input line's settings; NULL for a value outside
// the enumeration.
xirr_char_config_setting xirr_input_setting_field(xirr_input_setting which);
