// input_services.h - the frame's side of the input line's services (widgets/input_hooks.h): the adapter
// that forwards the input line's requests to main_frame and the configuration store.
#pragma once

// Installs the adapter (once; later calls do nothing). It forwards to the global main_frame and does
// nothing while there is none.
void xirr_install_input_services();

// Actions of the keyboard shortcuts whose handlers belong to the font, size and panel commands; until
// those install themselves here, the keys are logged at debug level 2 and do nothing.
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
extern void (*xirr_input_size_hook)(xirr_input_size_action action);
