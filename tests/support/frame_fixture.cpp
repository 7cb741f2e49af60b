// frame_fixture.cpp - the toolkit tests' main frame: set-up, timers stopped, tick and teardown.
#include "frame_fixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include <chrono>

#include "client_hooks.h"
#include "config_dir.h"
#include "font.h"
#include "main_frame.h"
#include "progress_wait.h"
#include "qconfig.h"
#include "themes.h"

void qtest::prepare_frame(int load_config)
{
    // ASSERT_EQ returns from this void function on failure, so the later steps do not run and the
    // caller sees a fatal failure.
    ASSERT_EQ(xirr_client_set_up_config_directory("Morvane"), 1);
    xirr_install_client_hooks();
    build_themes();
    ASSERT_EQ(xirr_create_global_fonts(10), 1);
    if (load_config) load_system_config();
}

xirr_mw *qtest::open_frame(const wxPoint &position, const wxSize &size)
{
    xirr_mw *frame = new xirr_mw("Morvane", position, size);
    // With the three timers stopped, nothing ticks on its own: every tick comes from tick_frame.
    frame->tick_timer.Stop();
    frame->ping_timer.Stop();
    frame->save_timer.Stop();
    return frame;
}

void qtest::tick_frame(xirr_mw *frame)
{
    // Built from the tick timer, so OnTimer gets the same event a firing timer would send.
    wxTimerEvent event(frame->tick_timer);
    frame->OnTimer(event);
    wxTheApp->ProcessPendingEvents();
}

int qtest::tick_frame_until(xirr_mw *frame, const std::function<bool()> &done, const std::function<void()> &between,
                            int ms)
{
    // done() is tested before each tick, so a condition that already holds returns 1 without
    // ticking. The loop returns 0 as soon as wait.go_on() is false.
    helper_wait wait{std::chrono::milliseconds(ms), wait_cap, 1};
    while (!done()) {
        if (!wait.go_on()) return 0;
        tick_frame(frame);
        between();
    }
    return 1;
}

void qtest::tick_frame_for(xirr_mw *frame, const std::function<void()> &between, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Ticks back to back with no sleep, so the number of ticks depends on how fast each one runs.
    while (std::chrono::steady_clock::now() < until) {
        tick_frame(frame);
        between();
    }
}

void qtest::close_frame(xirr_mw *frame)
{
    if (!frame) return;
    // Destroy only schedules the deletion. Processing the pending events and idle time lets the
    // toolkit carry it out now.
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

void qtest::choose_menu_item(xirr_mw *frame, int id)
{
    // An unknown id gives null: no mark changes, but the command is still sent.
    wxMenuItem *item = frame->menu_bar->FindItem(id);
    // The mark is changed before the event, so the handler reads the new state, as it would after
    // a click.
    if (item && item->IsCheck()) item->Check(!item->IsChecked());
    if (item && item->IsRadio()) item->Check(true);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}
