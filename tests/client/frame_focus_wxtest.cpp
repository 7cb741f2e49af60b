// frame_focus_wxtest.cpp - where the keyboard focus ends up after the player clicks in the real frame:
// back in the input line after a button, a channel tab, the docked map or the frame's own area, or after
// any docked panel takes the focus (the sky and the input line's border too); left where it is inside a
// popup window or the floating map, so the player can work there, until a key that types, pages or
// pastes, which goes to the input line with the keyboard. Each row starts from a stated place, acts,
// runs one tick (which gives a pending focus change to the input line once more) and names the window
// that must hold the focus.
//
// A click is given to the window as the toolkit delivers it: entering, button down, button up,
// leaving, in the window's middle. A click does not move the keyboard focus by itself here (the
// toolkit gives no focus to these self-drawn windows on a click); a window that gets the focus in
// some other way (activation of its frame, keyboard traversal) is given it with SetFocus and its focus
// event. The toolkit's own focus (wxWindow::FindFocus) then names the window that has it, or that
// will have it once the frame is active.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstring>
#include <functional>
#include <string>

#include "ansi_display.h"
#include "automap_display.h"
#include "channel_window.h"
#include "client_hooks.h"
#include "clipboard.h"
#include "command_button.h"
#include "config_dir.h"
#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "font.h"
#include "frame_fixture.h"
#include "hint_buttons.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "popup_manager.h"
#include "popup_window.h"
#include "qconfig.h"
#include "sky_bar.h"
#include "test_env.h"
#include "textctrl.h"
#include "themes.h"
#include "wx_env.h"

namespace {

// The first window of type T below root (depth first) for which want holds.
template <class T>
T *find_below(wxWindow *root, const std::function<bool(T *)> &want = nullptr)
{
    for (wxWindow *child : root->GetChildren()) {
        if (T *t = dynamic_cast<T *>(child))
            if (!want || want(t)) return t;
        if (T *t = find_below<T>(child, want)) return t;
    }
    return nullptr;
}

void send_mouse(wxWindow *w, wxEventType type)
{
    wxMouseEvent e(type);
    wxSize size = w->GetClientSize();
    e.m_x = size.x / 2;
    e.m_y = size.y / 2;
    e.m_leftDown = type == wxEVT_LEFT_DOWN;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

class FrameFocus : public testing::Test {
protected:
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        setenv("QUILLET_GAME_SERVER", "127.0.0.1:1", 1);  // never connected: lines sent go nowhere
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame(wxPoint(20, 20));
        frame->Show();
        // The first tick tries the game server once (nothing listens there); once that attempt has
        // failed, the ticks below leave the connection, and so the panels, alone.
        tick();
        for (int i = 0; i < 500 && frame->connection.is_connecting(); i++) {
            wxMilliSleep(2);
            tick();
        }
        ASSERT_EQ(frame->connection.connect_attempted, 1);
        ASSERT_EQ(frame->connection.is_connecting(), 0);
        // A character in play with every panel that can be clicked on: buttons, popups, channels, map.
        record("login", "Kestrel");
        QConfig *c = QConfig::get();
        c->set_direction_button_enable(1);
        c->set_hint_button_enable(1);
        c->set_fkey_button_display(1);
        c->set_popup_display(1);
        c->set_channel_window_enable(1);
        c->set_hpbar_enable(1);
        c->set_group_status_display(1);
        if (!c->get_automap_display()) frame->toggle_automap();
        record("b1", "Look\nlook");
        record("dirs", "on AB");  // the direction buttons enabled
        record("window_create", "Who\nWho is on\n36 10\nwho\n");
        record("window_create", "Inventory\nYour pack\n40 12\ninventory\n");
        record("chdiv", "gossip");
        text("Vell gossips: hi\n");
        record("chudiv", "");
        record("group", "50 50 40 40 30 30 Kestrel\n");
        frame->layout();
        wxTheApp->ProcessPendingEvents();
        ASSERT_EQ(frame->login_state, XIRR_LOGIN_PLAYING);
    }
    void TearDown() override
    {
        qtest::close_frame(frame);
    }

    void record(const char *name, const std::string &data)
    {
        frame->process_tagged_data(name, data.c_str(), (int32_t)data.size());
    }
    void text(const std::string &t) { frame->route_text(t.c_str(), (int32_t)t.size()); }
    void tick() { qtest::tick_frame(frame); }

    xirr_popup_manager *popups() { return static_cast<xirr_popup_manager *>(frame->popup_manager); }
    wxWindow *input_line() { return frame->input_window->line_edit; }
    // The "Who" popup, opened, with its text holding the focus.
    wxWindow *who_text()
    {
        xirr_popup_window *who = popups()->find_window("Who");
        if (!who) return nullptr;
        if (!who->IsShown()) popups()->toggle_window(2);  // the list is newest first: Inventory, Who
        return who->IsShown() ? who->display : nullptr;
    }

    void click(wxWindow *w)
    {
        for (wxEventType t : {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW}) send_mouse(w, t);
        wxTheApp->ProcessPendingEvents();
    }
    // The toolkit's own focus on the window itself (never a window's own SetFocus, which may pass it on).
    void give_focus(wxWindow *w)
    {
        w->wxWindow::SetFocus();
        wxFocusEvent e(wxEVT_SET_FOCUS, w->GetId());
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
        wxTheApp->ProcessPendingEvents();
    }
};

enum start_place { FROM_INPUT_LINE, FROM_POPUP };
enum action { CLICK, TAKES_FOCUS };
enum end_place { INPUT_LINE, STAYS };

TEST_F(FrameFocus, ClicksInTheFrameReturnTheFocusToTheInputLineAndFloatingWindowsKeepIt)
{
    auto *hints = dynamic_cast<xirr_hint_buttons *>(frame->hint_buttons);
    auto *directions = dynamic_cast<xirr_direction_buttons *>(frame->direction_buttons);
    auto *fkeys = dynamic_cast<xirr_fkey_manager *>(frame->fkey_manager);
    ASSERT_TRUE(hints && directions && fkeys);
    auto *renderer = find_below<xirr_automap_renderer>(frame);
    ASSERT_NE(renderer, nullptr);
    auto *gossip = find_below<xirr_channel_button>(frame, [](xirr_channel_button *b) {
        return strcmp(b->label, "gossip") == 0;
    });
    ASSERT_NE(gossip, nullptr);
    auto *inventory_button = find_below<xirr_popup_button>(frame, [](xirr_popup_button *b) {
        return strcmp(b->label, "Inventory") == 0;
    });
    ASSERT_NE(inventory_button, nullptr);

    struct row {
        const char *what;
        std::function<wxWindow *()> target;
        start_place start;
        action act;
        end_place end;
    };
    const row rows[] = {
        {"a hint button", [&] { return hints->buttons[0]; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"a direction button", [&] { return directions->buttons[1]; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"a function-key button", [&] { return fkeys->buttons[4]; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"a popup button, opening its window", [&] { return inventory_button; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"a popup button, closing its window", [&] { return inventory_button; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"a channel tab", [&] { return gossip; }, FROM_INPUT_LINE, CLICK, INPUT_LINE},
        {"the docked map", [&] { return renderer; }, FROM_INPUT_LINE, CLICK, INPUT_LINE},
        // The background, the logo and the empty parts of the button rows are the frame's own.
        {"the frame's own area", [&] { return frame; }, FROM_POPUP, CLICK, INPUT_LINE},
        {"the input line's border taking the focus", [&] { return frame->input_window; }, FROM_POPUP, TAKES_FOCUS,
         INPUT_LINE},
        {"the sky in the status bar taking the focus", [&] { return find_below<xirr_sky_bar>(frame); }, FROM_POPUP,
         TAKES_FOCUS, INPUT_LINE},
        {"the docked map taking the focus", [&] { return renderer; }, FROM_POPUP, TAKES_FOCUS, INPUT_LINE},
        {"the main text taking the focus", [&] { return frame->main_window; }, FROM_POPUP, TAKES_FOCUS, INPUT_LINE},
        {"the status display taking the focus",
         [&] { return dynamic_cast<wxWindow *>(frame->status_display); }, FROM_POPUP, TAKES_FOCUS, INPUT_LINE},
        {"the group display taking the focus",
         [&] { return dynamic_cast<wxWindow *>(frame->group_display); }, FROM_POPUP, TAKES_FOCUS, INPUT_LINE},
        {"a channel's text taking the focus",
         [&] {
             return find_below<xirr_ansi_display>(frame, [](xirr_ansi_display *d) { return d->GetName() == "gossip"; });
         },
         FROM_POPUP, TAKES_FOCUS, INPUT_LINE},
        {"a popup window's text taking the focus", [&] { return who_text(); }, FROM_INPUT_LINE, TAKES_FOCUS, STAYS},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.start == FROM_POPUP) {
            wxWindow *popup_text = who_text();
            ASSERT_NE(popup_text, nullptr);
            give_focus(popup_text);
            ASSERT_EQ(wxWindow::FindFocus(), popup_text) << "the player works in a popup window";
        } else {
            frame->input_window->SetFocus();
            ASSERT_EQ(wxWindow::FindFocus(), input_line());
        }
        wxWindow *target = r.target();
        ASSERT_NE(target, nullptr);
        if (r.act == CLICK)
            click(target);
        else
            give_focus(target);
        tick();
        wxWindow *focus = wxWindow::FindFocus();
        EXPECT_EQ(focus, r.end == INPUT_LINE ? input_line() : target)
            << "the focus is on " << (focus ? focus->GetName() : wxString("nothing"));
    }

    // Undocked, the map floats in a frame of its own: focus given to it there stays there, and a click
    // on a button of the main frame brings it back to the input line.
    frame->toggle_docked_map();
    ASSERT_NE(frame->automap->floating_frame(), nullptr);
    ASSERT_EQ(wxGetTopLevelParent(renderer), frame->automap->floating_frame());
    frame->input_window->SetFocus();
    give_focus(renderer);
    tick();
    EXPECT_EQ(wxWindow::FindFocus(), renderer) << "the floating map keeps the focus";
    click(renderer);
    tick();
    EXPECT_EQ(wxWindow::FindFocus(), renderer) << "and keeps it through a click on the map";
    click(hints->buttons[0]);
    tick();
    EXPECT_EQ(wxWindow::FindFocus(), input_line()) << "a hint button brings it back";
}

// A key typed while window holds the keyboard, as the toolkit reports it: the key hook, and, when that
// was let go on, the character it typed (with Control or Shift when asked).
void type_key(wxWindow *window, int code, wchar_t typed, bool ctrl = false, bool shift = false)
{
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = code;
    hook.m_uniChar = code;
    hook.SetControlDown(ctrl);
    hook.SetShiftDown(shift);
    hook.SetEventObject(window);
    if (window->GetEventHandler()->ProcessEvent(hook)) return;
    wxKeyEvent ch(wxEVT_CHAR);
    ch.m_keyCode = typed;
    ch.m_uniChar = typed;
    ch.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(ch);
}

// Clicked in a popup, the player types a command at once: the popup keeps the click's keyboard but hands
// the line every key, from the first, and the keyboard goes back to the input line with it.
TEST_F(FrameFocus, ALineTypedInAPopupIsTypedAndSentByTheInputLine)
{
    wxWindow *popup_text = who_text();
    ASSERT_NE(popup_text, nullptr);
    wxWindow *text = static_cast<xirr_ansi_display *>(popup_text)->get_textctrl();
    give_focus(text);
    ASSERT_EQ(wxWindow::FindFocus(), text);
    type_key(text, 'L', L'l');
    tick();
    EXPECT_EQ(wxWindow::FindFocus(), input_line()) << "the first key takes the keyboard back";
    EXPECT_EQ(frame->input_window->line_edit->GetValue(), "l");
    // Keys still on their way to the popup when the keyboard moved follow the first.
    for (char c : std::string("ook"))
        type_key(text, toupper(c), c);
    EXPECT_EQ(frame->input_window->line_edit->GetValue(), "look");
    type_key(text, WXK_RETURN, 13);
    EXPECT_EQ(frame->input_window->line_edit->GetValue(), "");
    const std::string *sent = frame->input_window->line_edit->history().slot(2);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(*sent, "look") << "Enter sent the line";
}

// Clicked in a popup or the floating map, the player pages the main text and pastes as in the input
// line: PageUp locks the main window and pages it up, PageDown pages it back down to the newest text
// (which unlocks it); Control+V and Shift+Insert paste into the input line, which takes the keyboard,
// and the Enter after them sends the pasted line.
TEST_F(FrameFocus, PagingAndPasteKeysInAPopupOrTheFloatingMapActAsInTheInputLine)
{
    for (int i = 0; i < 200; i++) text("scrollback line " + std::to_string(i) + "\n");
    tick();
    xirr_textctrl *main_text = frame->main_window->get_textctrl();
    auto *renderer = find_below<xirr_automap_renderer>(frame);
    ASSERT_NE(renderer, nullptr);
    frame->toggle_docked_map();
    ASSERT_EQ(wxGetTopLevelParent(renderer), frame->automap->floating_frame());
    struct holder {
        const char *what;
        std::function<wxWindow *()> window;
    };
    const holder holders[] = {
        {"a popup's text", [&]() -> wxWindow * {
             wxWindow *d = who_text();
             return d ? static_cast<xirr_ansi_display *>(d)->get_textctrl() : nullptr;
         }},
        {"the floating map", [&]() -> wxWindow * { return renderer; }},
    };
    int pasted = 0;
    for (const holder &h : holders) {
        SCOPED_TRACE(h.what);
        wxWindow *w = h.window();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(frame->is_scroll_unlocked(), 1);
        const int32_t newest = main_text->view_line;
        give_focus(w);
        type_key(w, WXK_PAGEUP, 0);
        tick();
        EXPECT_EQ(frame->is_scroll_unlocked(), 0) << "PageUp locks the main window";
        EXPECT_LT(main_text->view_line, newest) << "and pages it up";
        EXPECT_EQ(wxWindow::FindFocus(), input_line());
        give_focus(w);
        type_key(w, WXK_PAGEDOWN, 0);
        tick();
        EXPECT_EQ(main_text->view_line, newest) << "PageDown pages back down to the newest text";
        EXPECT_EQ(frame->is_scroll_unlocked(), 1);

        for (int shift_insert : {0, 1}) {
            SCOPED_TRACE(shift_insert ? "Shift+Insert" : "Control+V");
            const std::string line = "say pasted " + std::to_string(++pasted);
            set_clipboard_data(wxString(line));
            give_focus(w);
            if (shift_insert)
                type_key(w, WXK_INSERT, 0, false, true);
            else
                type_key(w, 'V', 'V', true);
            ASSERT_TRUE(qtest::settle_paste(frame->input_window->line_edit));
            tick();
            EXPECT_EQ(wxWindow::FindFocus(), input_line()) << "the paste takes the keyboard to the input line";
            EXPECT_EQ(std::string(frame->input_window->line_edit->GetValue().utf8_str()), line);
            type_key(w, WXK_RETURN, 13);
            const std::string *sent = frame->input_window->line_edit->history().slot(2);
            ASSERT_NE(sent, nullptr);
            EXPECT_EQ(*sent, line) << "Enter sent the pasted line";
        }
    }
}

}  // namespace
