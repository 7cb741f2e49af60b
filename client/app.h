// app.h - xirr_gui_app, the application object: start-up before the main frame, and the exit banner.
#pragma once

#include <wx/app.h>

#include <cstdint>

class xirr_gui_app : public wxApp {
public:
    // Never returns false: a fatal start-up problem ends the process with status 1.
    bool OnInit() override;
    int OnExit() override;
};

// The size of the display that shows the main frame (640 x 480 when the display reports nonsense).
extern int32_t screen_width, screen_height;

// Makes every toolkit assertion a line in the debug log (level 1). The toolkit's own handler shows a
// modal dialog whose "Stop" ends the program and which takes the keys typed meanwhile; an assertion is
// the toolkit's complaint about a call, not a reason to end a player's session. Installed first thing at
// start-up; the tests install their own, which fails the test.
void xirr_install_assert_handler();

// Sets the debug log: QUILLET_DEBUG_LOG when set, else "morvane_quillet.txt" in /tmp, opened on the first
// line.
void xirr_name_debug_log();
