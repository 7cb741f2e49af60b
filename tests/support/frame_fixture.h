// frame_fixture.h - the main frame as toolkit tests make it: what the client sets up before the frame,
// the frame itself with its timers stopped so the test drives every tick, and its teardown. For the
// *_wxtest.cpp files that need a whole xirr_mw (the test's HOME is already private, see test_env.h).
#pragma once

#include <wx/gdicmn.h>

#include <functional>

class xirr_mw;

namespace qtest {
// What a frame needs before it is made: the configuration directory "Morvane" in the test's HOME, the
// client's hooks, the themes, the global fonts at 10 points and, when load_config is 1, the system
// settings. A failed step fails the test fatally: call it through ASSERT_NO_FATAL_FAILURE.
void prepare_frame(int load_config = 1);
// A new frame (the caller owns it; close it with close_frame) with its tick, ping and save timers stopped.
xirr_mw *open_frame(const wxPoint &position = wxDefaultPosition, const wxSize &size = wxSize(984, 728));
// One tick as the tick timer runs it, then the events it posted.
void tick_frame(xirr_mw *frame);
// Ticks, calling between() after each tick (say, to read a stand-in server's output), until done() holds
// (1) or ms milliseconds passed without progress (0): the processes this test started (a sim) used no CPU
// and neither they nor this process (whose ticks do the work) waited for one (progress_wait.h), so a
// loaded machine only slows it.
int tick_frame_until(xirr_mw *frame, const std::function<bool()> &done, const std::function<void()> &between,
                     int ms);
// Ticks for ms milliseconds, calling between() after each tick.
void tick_frame_for(xirr_mw *frame, const std::function<void()> &between, int ms);
// Chooses a menu item as a click does: a check item flips its own mark, a radio item selects itself, then
// the command goes to the frame (the events it posts are left pending).
void choose_menu_item(xirr_mw *frame, int id);
// Destroys the frame (NULL: nothing) and lets the toolkit delete it now, not during the next test's first
// yield.
void close_frame(xirr_mw *frame);
}  // namespace qtest
