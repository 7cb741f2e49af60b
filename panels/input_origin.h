// input_origin.h - where a command line handed to the frame's process_input_line came from.
//
// The one vocabulary for it, from the panels that pass lines on (buttons, popups, the map's compass) to
// the command processor that decides what a line may do: a line the server defined never runs the
// client's local commands that touch files or memory (//debuglevel, //debugfilename, //debugfill), it
// goes to the server as it stands. Kept in int fields and parameters; compare with these names.
#pragma once

#include <cstdint>

enum xirr_input_origin : int32_t {
    XIRR_INPUT_FROM_PLAYER = 0,  // typed, the keypad, menus, a click on a fixed control, the client itself
    XIRR_INPUT_FROM_SERVER = 1,  // a command the server defined (hint and function-key buttons, popups)
};
