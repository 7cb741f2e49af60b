// input_services.h - the frame's side of the input line's services (widgets/input_hooks.h): the adapter
// that forwards the input line's requests to main_frame and the configuration store.
#pragma once

#include "char_config.h"
#include "input_hooks.h"

class xirr_mw;

// Installs the adapter that forwards the input line's requests to frame (the frame's constructor does);
// NULL uninstalls it (the destructor). The frame must outlive the installation.
void xirr_install_input_services(xirr_mw *frame);

// The member of the character record behind one of the input line's settings; NULL for a value outside
// the enumeration.
char_config_setting xirr_input_setting_field(xirr_input_setting which);

// Actions of the keyboard shortcuts whose handlers belong to the font, size and panel commands; until
// those install xirr_client_hooks' input_size (client_hooks.h), the keys are logged at debug level 2 and
// do nothing.
enum xirr_input_size_action {
    XIRR_SIZE_FONT_BIGGER,
    XIRR_SIZE_FONT_SMALLER,
    XIRR_SIZE_CHANNEL_TALLER,
    XIRR_SIZE_CHANNEL_SHORTER,
    XIRR_SIZE_AUTOMAP_BIGGER,
    XIRR_SIZE_AUTOMAP_SMALLER,
    XIRR_SIZE_INPUT_TALLER,
    XIRR_SIZE_INPUT_SHORTER,
    XIRR_SIZE_ACTION_COUNT
};
