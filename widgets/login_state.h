// login_state.h - the values of the frame's login_state: where the player is in the game's session.
//
// Kept in int32 fields and returned by int32 getters (the frame's member, the hooks' login_state()), so
// every layer that asks (the input line, the panels, the client) compares with these names.
#pragma once

#include <cstdint>

enum xirr_login_state : int32_t {
    XIRR_LOGIN_NONE = 0,        // not logged in: before the first "login", and after every close
    XIRR_LOGIN_CREATING = 1,    // creating a character (the "newcreate" event)
    XIRR_LOGIN_PLAYING = 2,     // playing (the "login" record)
    XIRR_LOGIN_LOGGED_OFF = 3,  // logged off, the connection still open (the "logoff" event)
};
