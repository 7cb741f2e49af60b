// line_edit_wxtest.cpp - the input line under Xvfb, driven with synthetic key and wheel events: what
// reaches the frame's services for every special key, keypad walking edge-triggered, function-key
// names, Escape, push-through, hidden (password) entry, paste and the history inside the control.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "clipboard.h"
#include "line_edit.h"
#include "test_env.h"
#include "typed_keys.h"
#include "wx_env.h"
#include "x_clipboard_owner.h"

namespace {

// Records every request as a short text.
class fake_services : public xirr_input_frame_services {
public:
    std::vector<std::string> calls;
    int32_t state = XIRR_LOGIN_PLAYING;
    int main_unlocked = 1;
    int channel_unlocked = 1;
    int main_selection = 0;
    int32_t settings[XIRR_INPUT_SETTING_COUNT] = {};
    std::string printed;

    void note(const std::string &s) { calls.push_back(s); }
    void process_input_line(const char *line, int echo) override
    {
        note(std::string("line:") + line + (echo ? " +echo" : " -echo"));
    }
    int32_t login_state() override { return state; }
    void begin_client_message() override { printed += "[begin]"; }
    void print(const char *text) override { printed += text ? text : ""; }
    int is_scroll_unlocked() override { return main_unlocked; }
    void lock_scroll() override { note("lock"); }
    void unlock_scroll() override { note("unlock"); }
    void scroll_up(int32_t n) override { note("scroll_up " + std::to_string(n)); }
    void scroll_down(int32_t n) override { note("scroll_down " + std::to_string(n)); }
    void page_up() override { note("page_up"); }
    void page_down() override { note("page_down"); }
    int main_window_has_selection() override { return main_selection; }
    void clear_main_window_selection() override { note("clear_main_selection"); }
    int is_channel_window_scroll_unlocked() override { return channel_unlocked; }
    void set_channel_window_scroll_unlocked(int u) override { note("channel_unlocked " + std::to_string(u)); }
    void clear_channel_window_selection() override { note("clear_channel_selection"); }
    void send_break() override { note("break"); }
    void send_abort() override { note("abort"); }
    void toggle_popup_window(int n) override { note("popup " + std::to_string(n)); }
    void toggle_automap() override { note("automap"); }
    void size_action(xirr_input_size_action a) override
    {
        static const char *const names[XIRR_SIZE_ACTION_COUNT] = {"font+",    "font-",    "channel+", "channel-",
                                                                  "automap+", "automap-", "input+",   "input-"};
        note(a >= 0 && a < XIRR_SIZE_ACTION_COUNT ? names[a] : "size?");
    }
    int32_t get_setting(xirr_input_setting which) override { return settings[which]; }
    void set_setting(xirr_input_setting which, int32_t value) override
    {
        settings[which] = value;
        note("set " + std::to_string((int)which) + "=" + std::to_string(value));
    }
};

#define CTRL 1
#define SHIFT 2
#define ALT 4
#define META 8

class line_edit_test : public testing::Test {
protected:
    fake_services services;
    xirr_line_edit *edit = nullptr;

    void SetUp() override
    {
        qtest::set_log_level(3);
        xirr_set_input_services(&services);
        edit = new xirr_line_edit(qtest::parent_frame(), wxID_ANY, "main");
    }
    void TearDown() override
    {
        xirr_set_input_services(nullptr);
        edit->Destroy();
    }
    // One key-down; returns 1 when the event went on to the text control.
    int down(int code, int mods = 0)
    {
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = code;
        ev.SetControlDown(mods & CTRL);
        ev.SetShiftDown(mods & SHIFT);
        ev.SetAltDown(mods & ALT);
        ev.SetMetaDown(mods & META);
        edit->key_down_handler(ev);
        return ev.GetSkipped() ? 1 : 0;
    }
    void up(int code)
    {
        wxKeyEvent ev(wxEVT_KEY_UP);
        ev.m_keyCode = code;
        edit->key_up_handler(ev);
    }
    // A whole key press.
    int press(int code, int mods = 0)
    {
        int passed = down(code, mods);
        up(code);
        return passed;
    }
    // A key handed on from a floating window (its key hook), then the character it typed when the line
    // leaves that to the text control; returns what take_key answered.
    int handed(int code, wchar_t typed = 0, int mods = 0)
    {
        wxKeyEvent ev(wxEVT_CHAR_HOOK);
        ev.m_keyCode = code;
        ev.SetControlDown(mods & CTRL);
        ev.SetShiftDown(mods & SHIFT);
        int done = edit->take_key(ev);
        if (!done && typed) {
            wxKeyEvent ch(wxEVT_CHAR);
            ch.m_keyCode = typed < 256 ? typed : WXK_NONE;
            ch.m_uniChar = typed;
            edit->take_char(ch);
        }
        return done;
    }
    // A key typed in the line as the toolkit reports it: its key-down and, when that was let go on,
    // the character it typed (in the line's character handler, where the text control would insert it).
    // Returns 1 when the key-down went on to the text control.
    int key(int code, wchar_t typed = 0, int mods = 0)
    {
        const int passed = down(code, mods);
        if (passed && typed) {
            wxKeyEvent ch(wxEVT_CHAR);
            ch.m_keyCode = typed < 256 ? typed : WXK_NONE;
            ch.m_uniChar = typed;
            ch.SetControlDown(mods & CTRL);
            edit->char_handler(ch);
        }
        up(code);
        return passed;
    }
    void type(const char *text)
    {
        edit->ChangeValue(wxString::FromUTF8(text));
        edit->SetInsertionPointEnd();
    }
    std::string text() { return std::string(edit->GetValue().utf8_str()); }
    std::string calls()
    {
        std::string all;
        for (const std::string &c : services.calls) all += (all.empty() ? "" : "; ") + c;
        services.calls.clear();
        return all;
    }
};

TEST_F(line_edit_test, control_keys_reach_their_frame_actions)
{
    struct row {
        int code;
        int mods;
        const char *reached;
        int passed_on;
    };
    const row rows[] = {
        {WXK_RETURN, CTRL, "", 1},
        {WXK_NUMPAD_ENTER, CTRL, "", 1},
        {WXK_UP, CTRL, "lock; page_up", 0},
        {WXK_PAGEUP, CTRL | SHIFT, "lock; page_up", 0},
        {WXK_DOWN, CTRL, "lock; page_down", 0},
        {WXK_PAGEDOWN, CTRL, "page_down", 0},
        {'+', CTRL, "font+", 0},
        {'=', CTRL, "font+", 0},
        {WXK_NUMPAD_ADD, CTRL, "font+", 0},
        {'=', CTRL | SHIFT, "channel+", 0},
        {'-', CTRL, "font-", 0},
        {'_', CTRL, "font-", 0},
        {WXK_NUMPAD_SUBTRACT, CTRL | SHIFT, "channel-", 0},
        {'0', CTRL, "popup 10", 0},
        {'0', CTRL | SHIFT, "", 0},
        {'1', CTRL, "popup 1", 0},
        {'5', CTRL, "popup 5", 0},
        {'9', CTRL, "popup 9", 0},
        {'1', CTRL | SHIFT, "automap", 0},
        {'2', CTRL | SHIFT, "set 3=1", 0},
        {'3', CTRL | SHIFT, "set 4=1", 0},
        {'P', CTRL, "set 4=0", 0},  // toggles back what Ctrl+Shift+3 switched on
        {'P', CTRL | SHIFT, "set 4=1", 0},
        {'4', CTRL | SHIFT, "set 5=1", 0},
        {'5', CTRL | SHIFT, "set 6=1", 0},
        {'6', CTRL | SHIFT, "", 0},
        {'7', CTRL | SHIFT, "set 7=1", 0},
        {'8', CTRL | SHIFT, "set 8=1", 0},
        {'9', CTRL | SHIFT, "set 9=1", 0},
        {'D', CTRL, "break", 0},
        {'K', CTRL, "", 0},
        {'M', CTRL, "automap", 0},
        {'S', CTRL, "lock", 0},
        {'Z', CTRL | SHIFT, "lock", 0},
        {'[', CTRL, "automap-", 0},
        {'[', CTRL | SHIFT, "input-", 0},
        {']', CTRL, "automap+", 0},
        {']', CTRL | SHIFT, "input+", 0},
        {'\\', CTRL, "abort", 0},
        {'A', CTRL, "", 1},  // no row: default, handed on
        {WXK_F13, CTRL, "", 1},
    };
    for (const row &r : rows) {
        type("some text");
        EXPECT_EQ(press(r.code, r.mods), r.passed_on) << "key " << r.code << " mods " << r.mods;
        EXPECT_EQ(calls(), r.reached) << "key " << r.code << " mods " << r.mods;
    }
    // Ctrl+D, Ctrl+K and Ctrl+\ clear the line.
    type("x");
    press('K', CTRL);
    EXPECT_EQ(text(), "");
}

// Tab, with any modifier, is consumed and does nothing: handed on, the toolkit would move the keyboard
// focus out of the line and what is typed next would go nowhere.
TEST_F(line_edit_test, tab_keeps_the_line_and_does_nothing)
{
    services.main_unlocked = 0;  // the default step would unlock: Tab must not reach it either
    for (int code : {(int)WXK_TAB, (int)WXK_NUMPAD_TAB})
        for (int mods : {0, SHIFT, CTRL, CTRL | SHIFT, ALT}) {
            type("kil");
            EXPECT_EQ(press(code, mods), 0) << "key " << code << " mods " << mods;
            EXPECT_EQ(calls(), "") << "key " << code << " mods " << mods;
            EXPECT_EQ(text(), "kil");
        }
}

TEST_F(line_edit_test, control_keys_do_not_repeat_but_backspace_does)
{
    down('M', CTRL);
    down('M', CTRL);
    down('M', CTRL);
    up('M');
    EXPECT_EQ(calls(), "automap");
    down('M', CTRL);
    EXPECT_EQ(calls(), "automap");
    up('M');
    type("abc");
    EXPECT_EQ(down(WXK_BACK, CTRL), 1);
    EXPECT_EQ(down(WXK_BACK, CTRL), 1);
}

TEST_F(line_edit_test, keypad_walking_sends_one_step_per_press)
{
    services.settings[XIRR_INPUT_KEYPAD_WALKING] = 1;
    struct row {
        int code;
        const char *word;
    };
    const row rows[] = {
        {WXK_NUMPAD1, "southwest"}, {WXK_NUMPAD2, "south"}, {WXK_NUMPAD3, "southeast"},
        {WXK_NUMPAD4, "west"},      {WXK_NUMPAD5, "scan -qx"}, {WXK_NUMPAD6, "east"},
        {WXK_NUMPAD7, "northwest"}, {WXK_NUMPAD8, "north"}, {WXK_NUMPAD9, "northeast"},
        {WXK_NUMPAD_ENTER, "down"}, {WXK_NUMPAD_ADD, "up"}, {WXK_NUMPAD_SUBTRACT, "down"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(press(r.code), 0);
        EXPECT_EQ(calls(), std::string("line:") + r.word + " +echo");
    }
    // Auto-repeat: held down, only the first event walks.
    down(WXK_NUMPAD8);
    down(WXK_NUMPAD8);
    down(WXK_NUMPAD8);
    EXPECT_EQ(calls(), "line:north +echo");
    // A second key while the first is held does not walk either.
    EXPECT_EQ(down(WXK_NUMPAD6), 0);
    EXPECT_EQ(calls(), "");
    up(WXK_NUMPAD6);
    // A locked main window is unlocked first.
    services.main_unlocked = 0;
    press(WXK_NUMPAD2);
    EXPECT_EQ(calls(), "unlock; line:south +echo");
    services.main_unlocked = 1;
    // With Shift, or with walking off, the keypad types.
    EXPECT_EQ(press(WXK_NUMPAD8, SHIFT), 1);
    services.settings[XIRR_INPUT_KEYPAD_WALKING] = 0;
    EXPECT_EQ(press(WXK_NUMPAD8), 1);
    EXPECT_EQ(calls(), "");
}

TEST_F(line_edit_test, function_keys_send_their_names_while_playing)
{
    struct row {
        int code;
        int mods;
        const char *reached;
        int passed_on;
    };
    const row rows[] = {
        {WXK_F1, 0, "line:f01 -echo; unlock", 0},
        {WXK_F12, 0, "line:f12 -echo; unlock", 0},
        {WXK_F5, CTRL, "line:cf05 -echo; unlock", 0},
        {WXK_F2, META, "line:cf02 -echo; unlock", 0},
        {WXK_F12, SHIFT, "line:sf12 -echo; unlock", 0},
        {WXK_F7, CTRL | SHIFT, "line:cf07 -echo; unlock", 0},
        {WXK_F3, ALT, "", 1},
        {WXK_F13, 0, "", 1},
    };
    for (const row &r : rows) {
        EXPECT_EQ(press(r.code, r.mods), r.passed_on) << r.code << " " << r.mods;
        EXPECT_EQ(calls(), r.reached) << r.code << " " << r.mods;
    }
    for (int32_t state : {0, 1, 3}) {
        services.state = state;
        EXPECT_EQ(press(WXK_F1), 1);
        EXPECT_EQ(press(WXK_F1, CTRL), 1);
        EXPECT_EQ(calls(), "");
    }
}

TEST_F(line_edit_test, escape_unlocks_then_clears)
{
    type("half typed");
    services.main_unlocked = 0;
    services.channel_unlocked = 0;
    EXPECT_EQ(press(WXK_ESCAPE), 0);
    EXPECT_EQ(calls(), "unlock");
    services.main_unlocked = 1;
    press(WXK_ESCAPE);
    EXPECT_EQ(calls(), "channel_unlocked 1");
    EXPECT_EQ(text(), "half typed");
    services.channel_unlocked = 1;
    press(WXK_ESCAPE, CTRL);
    EXPECT_EQ(calls(), "clear_main_selection; clear_channel_selection");
    EXPECT_EQ(text(), "");
    // Ctrl+Q unlocks the same way but never clears.
    type("kept");
    services.channel_unlocked = 0;
    press('Q', CTRL);
    EXPECT_EQ(calls(), "channel_unlocked 1");
    EXPECT_EQ(text(), "kept");
}

TEST_F(line_edit_test, default_keys_unlock_unless_locking_scrollback)
{
    services.main_unlocked = 0;
    EXPECT_EQ(press('a'), 1);
    EXPECT_EQ(calls(), "unlock");
    services.settings[XIRR_INPUT_LOCKING_SCROLLBACK] = 1;
    EXPECT_EQ(press('a'), 1);
    EXPECT_EQ(calls(), "");
}

// Reading back, the player presses the combinations that work there: a modifier's own key-down (with
// its flag set, as the toolkit reports it) leaves the view where it is, so Control+Up pages on from the
// view and the pastes leave it alone. A key that types still returns to the newest text.
TEST_F(line_edit_test, modifiers_pressed_while_reading_back_leave_the_view_locked)
{
    services.main_unlocked = 0;
    type("half");
    const struct {
        int code, mods;
    } alone[] = {
        {WXK_CONTROL, CTRL}, {WXK_SHIFT, SHIFT},     {WXK_ALT, ALT},         {WXK_ALT, META},
        {WXK_CAPITAL, 0},    {WXK_NUMLOCK, 0},       {WXK_SHIFT, CTRL | SHIFT}, {WXK_NONE, CTRL | ALT},
    };
    for (const auto &m : alone) {
        EXPECT_EQ(press(m.code, m.mods), 1) << "key " << m.code << " mods " << m.mods;
        EXPECT_EQ(calls(), "") << "key " << m.code << " mods " << m.mods;
    }

    for (int chord = 0; chord < 2; chord++) {
        down(WXK_CONTROL, CTRL);
        press(WXK_UP, CTRL);
        up(WXK_CONTROL);
        EXPECT_EQ(calls(), "lock; page_up") << "Control+Up pages up from the view, chord " << chord;
    }
    down(WXK_CONTROL, CTRL);
    press(WXK_DOWN, CTRL);
    up(WXK_CONTROL);
    EXPECT_EQ(calls(), "lock; page_down");

    set_clipboard_data(wxString(" more"));
    down(WXK_CONTROL, CTRL);
    EXPECT_EQ(press('V', CTRL), 0);
    up(WXK_CONTROL);
    ASSERT_TRUE(qtest::settle_paste(edit));
    down(WXK_SHIFT, SHIFT);
    EXPECT_EQ(press(WXK_INSERT, SHIFT), 1) << "the control's own paste";
    up(WXK_SHIFT);
    EXPECT_EQ(text(), "half more");
    EXPECT_EQ(calls(), "") << "pasting leaves the view where it is";

    EXPECT_EQ(press('A'), 1);
    EXPECT_EQ(calls(), "unlock");
}

TEST_F(line_edit_test, ctrl_c_copies_a_selection_else_clears_and_breaks)
{
    type("copy me");
    edit->SetSelection(0, 4);
    press('C', CTRL);
    wxString clip;
    ASSERT_EQ(get_clipboard_data(clip), 1);
    EXPECT_EQ(clip, "copy");
    EXPECT_EQ(text(), "copy me");
    EXPECT_EQ(calls(), "");
    press('C', CTRL);  // nothing selected now
    EXPECT_EQ(text(), "");
    EXPECT_EQ(calls(), "break");
    services.main_selection = 1;
    press('C', CTRL);
    EXPECT_EQ(calls(), "clear_main_selection");
}

TEST_F(line_edit_test, enter_sends_the_line_and_keeps_history)
{
    services.state = XIRR_LOGIN_NONE;
    // Before the first connection Up offers "connect".
    press(WXK_UP);
    EXPECT_EQ(text(), "connect");
    type("look");
    press(WXK_RETURN);
    EXPECT_EQ(calls(), "line:look +echo");
    EXPECT_EQ(text(), "");
    type("look");
    press(WXK_RETURN);
    type("say hi");
    press(WXK_RETURN);
    calls();
    // The half-typed line waits while the player browses and comes back.
    type("half");
    press(WXK_UP);
    EXPECT_EQ(text(), "say hi");
    press(WXK_DOWN);
    EXPECT_EQ(text(), "half");
    press(WXK_DOWN);  // below the newest: an empty line, the half line still waits
    EXPECT_EQ(text(), "");
    press(WXK_UP);
    EXPECT_EQ(text(), "half");
    // Duplicates of the newest are stored once: say hi, look, connect, then nothing older.
    press(WXK_UP);
    EXPECT_EQ(text(), "say hi");
    press(WXK_UP);
    EXPECT_EQ(text(), "look");
    press(WXK_UP);
    EXPECT_EQ(text(), "connect");
    press(WXK_UP);
    EXPECT_EQ(text(), "connect");
    // Each history set keeps its own commands and cursor.
    edit->history_select_set(2);
    type("");
    press(WXK_UP);
    EXPECT_EQ(text(), "");
    edit->history_select_set(0);
    press(WXK_DOWN);
    EXPECT_EQ(text(), "look");
    // An empty Enter still reaches the frame and stores nothing.
    type("");
    press(WXK_RETURN);
    EXPECT_EQ(calls(), "line: +echo");
    press(WXK_UP);  // the cursor stayed on "look"
    EXPECT_EQ(text(), "connect");
}

TEST_F(line_edit_test, ninety_eight_commands_are_kept)
{
    for (int i = 1; i <= 120; i++) {
        type(("cmd " + std::to_string(i)).c_str());
        press(WXK_RETURN);
    }
    std::string last;
    for (int i = 0; i < 110; i++) {
        press(WXK_UP);
        last = text();
    }
    EXPECT_EQ(last, "cmd 23");  // 120 - 98 + 1
}

TEST_F(line_edit_test, long_lines_are_cut_and_controls_cleaned)
{
    type((std::string(5050, 'x') + "\x01").c_str());
    press(WXK_RETURN);
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0], "line:" + std::string(4999, 'x') + " +echo");
    services.calls.clear();
    type("a\x02" "b");
    press(WXK_RETURN);
    EXPECT_EQ(calls(), "line:a.b +echo");
}

TEST_F(line_edit_test, push_through_keeps_the_line_selected)
{
    services.settings[XIRR_INPUT_CMD_PUSHTHROUGH] = 1;
    type("kill rat");
    press(WXK_RETURN);
    EXPECT_EQ(calls(), "line:kill rat +echo");
    EXPECT_EQ(text(), "kill rat");
    long from, to;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, edit->GetLastPosition());
    // Up shows the command before the one just sent.
    type("look");
    press(WXK_RETURN);
    calls();
    press(WXK_UP);
    EXPECT_EQ(text(), "kill rat");
    // Home keeps the line and drops the selection.
    type("again");
    press(WXK_RETURN);
    press(WXK_HOME);
    EXPECT_EQ(text(), "again");
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
    EXPECT_EQ(edit->GetInsertionPoint(), 0);
    // Not in play: the line is cleared.
    services.state = XIRR_LOGIN_CREATING;
    type("x");
    press(WXK_RETURN);
    EXPECT_EQ(text(), "");
}

TEST_F(line_edit_test, hidden_entry_never_keeps_a_password)
{
    services.settings[XIRR_INPUT_CMD_PUSHTHROUGH] = 1;
    EXPECT_EQ(edit->echo_enabled(), 1);
    edit->set_hidden_entry();
    EXPECT_EQ(edit->echo_enabled(), 0);
    set_clipboard_data(wxString("before"));
    type("hunter2");
    edit->SetSelection(-1, -1);
    press('C', CTRL);
    wxString clip;
    ASSERT_EQ(get_clipboard_data(clip), 1);
    EXPECT_EQ(clip, "before");
    calls();
    press(WXK_RETURN);
    EXPECT_EQ(calls(), "line:hunter2 +echo");  // the frame sees echo_enabled() 0 and does not echo
    EXPECT_EQ(text(), "");                      // cleared even with push-through
    press(WXK_UP);
    EXPECT_NE(text(), "hunter2");
    edit->set_normal_entry();
    EXPECT_EQ(edit->echo_enabled(), 1);
    for (int i = 0; i < 5; i++) press(WXK_UP);
    EXPECT_NE(text(), "hunter2");
    EXPECT_FALSE(qtest::log_has("hunter2"));
    // The text is drawn in the background colour while hidden.
    edit->set_hidden_entry();
    EXPECT_EQ(edit->GetForegroundColour(), wxColour(64, 64, 64));
    edit->set_normal_entry();
    EXPECT_EQ(edit->GetForegroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(edit->GetBackgroundColour(), wxColour(64, 64, 64));
}

TEST_F(line_edit_test, history_listing)
{
    type("first");
    press(WXK_RETURN);
    type("second");
    press(WXK_RETURN);
    edit->history_list();
    EXPECT_EQ(services.printed, "[begin]\nRecent Command History:\n 3 - connect\n 2 - first\n 1 - second\n");
}

TEST_F(line_edit_test, wheel_scrolls_by_whole_steps_following_the_sign)
{
    auto wheel = [&](int rotation) {
        wxMouseEvent ev(wxEVT_MOUSEWHEEL);
        ev.m_wheelRotation = rotation;
        ev.m_wheelDelta = 120;
        edit->mouse_wheel_handler(ev);
    };
    wheel(0);
    EXPECT_EQ(calls(), "");
    wheel(60);
    EXPECT_EQ(calls(), "");
    wheel(60);
    EXPECT_EQ(calls(), "lock; scroll_up 3");
    wheel(-120);
    EXPECT_EQ(calls(), "lock; scroll_down 3");
    wheel(-30);
    EXPECT_EQ(calls(), "");
    wheel(30);
    EXPECT_EQ(calls(), "");
    wheel(240);
    EXPECT_EQ(calls(), "lock; scroll_up 3; scroll_up 3");
}

TEST(line_edit_keys, names_and_walking_words)
{
    EXPECT_STREQ(keypad_direction_command(WXK_NUMPAD5), "scan -qx");
    EXPECT_EQ(keypad_direction_command('5'), nullptr);
    xirr_key_facts k;
    char name[8];
    k.code = WXK_F1;
    ASSERT_EQ(fkey_name_for_event(k, name, sizeof name), 1);
    EXPECT_STREQ(name, "f01");
    k.alt = 1;
    k.shift = 1;
    EXPECT_EQ(fkey_name_for_event(k, name, sizeof name), 0);
    k.ctrl = 1;
    ASSERT_EQ(fkey_name_for_event(k, name, sizeof name), 1);
    EXPECT_STREQ(name, "cf01");
    k.code = WXK_F13;
    EXPECT_EQ(fkey_name_for_event(k, name, sizeof name), 0);
}

}  // namespace

// Which keys a floating window (a popup, the floating map) hands to the input line: those that type or
// edit a line, the paging keys, the paste keys (Control+V, Shift+Insert), the function keys and Control
// with a digit; Escape, Tab, the other Control combinations and every Alt or Meta combination stay.
// Shift changes nothing but for Insert, which pastes only with it.
TEST(KeysForTheInputLine, TypingEditingPagingAndPasteKeysGoOtherCombinationsStay)
{
    struct row {
        int32_t code, unicode;
        int ctrl, alt, meta;
        int goes, goes_with_shift;
    };
    const row rows[] = {
        {'S', 'S', 0, 0, 0, 1, 1},         {' ', ' ', 0, 0, 0, 1, 1},           {'5', '5', 0, 0, 0, 1, 1},
        {233, 233, 0, 0, 0, 1, 1},         {WXK_NONE, 0x416, 0, 0, 0, 1, 1},    {WXK_NONE, 0, 0, 0, 0, 0, 0},
        {WXK_RETURN, 13, 0, 0, 0, 1, 1},   {WXK_NUMPAD_ENTER, 0, 0, 0, 0, 1, 1}, {WXK_BACK, 8, 0, 0, 0, 1, 1},
        {WXK_DELETE, 127, 0, 0, 0, 1, 1},  {WXK_LEFT, 0, 0, 0, 0, 1, 1},        {WXK_RIGHT, 0, 0, 0, 0, 1, 1},
        {WXK_UP, 0, 0, 0, 0, 1, 1},        {WXK_DOWN, 0, 0, 0, 0, 1, 1},        {WXK_HOME, 0, 0, 0, 0, 1, 1},
        {WXK_END, 0, 0, 0, 0, 1, 1},       {WXK_NUMPAD8, 0, 0, 0, 0, 1, 1},     {WXK_NUMPAD_LEFT, 0, 0, 0, 0, 1, 1},
        {WXK_F5, 0, 0, 0, 0, 1, 1},        {WXK_F12, 0, 1, 0, 0, 1, 1},         {WXK_F5, 0, 0, 1, 0, 0, 0},
        {WXK_F13, 0, 0, 0, 0, 0, 0},
        // Paging: PageUp and PageDown, and the Control rows that page (Up and Down with Control).
        {WXK_PAGEUP, 0, 0, 0, 0, 1, 1},    {WXK_PAGEDOWN, 0, 0, 0, 0, 1, 1},    {WXK_PAGEUP, 0, 1, 0, 0, 1, 1},
        {WXK_PAGEDOWN, 0, 1, 0, 0, 1, 1},  {WXK_UP, 0, 1, 0, 0, 1, 1},          {WXK_DOWN, 0, 1, 0, 0, 1, 1},
        {WXK_PAGEUP, 0, 0, 1, 0, 0, 0},
        // Paste: Control+V (with or without Shift), Shift+Insert and its keypad form.
        {'V', 'V', 1, 0, 0, 1, 1},         {'V', 'V', 1, 1, 0, 0, 0},           {'V', 'V', 0, 0, 0, 1, 1},
        {WXK_INSERT, 0, 0, 0, 0, 0, 1},    {WXK_NUMPAD_INSERT, 0, 0, 0, 0, 0, 1}, {WXK_INSERT, 0, 1, 0, 0, 0, 0},
        {WXK_INSERT, 0, 0, 1, 0, 0, 0},
        {'0', '0', 1, 0, 0, 1, 1},         {'9', '9', 1, 0, 0, 1, 1},           {'1', '1', 1, 1, 0, 0, 0},
        {WXK_ESCAPE, 27, 0, 0, 0, 0, 0},   {WXK_TAB, 9, 0, 0, 0, 0, 0},         {WXK_SHIFT, 0, 0, 0, 0, 0, 0},
        {WXK_CONTROL, 0, 0, 0, 0, 0, 0},   {'C', 'C', 1, 0, 0, 0, 0},           {'S', 'S', 1, 0, 0, 0, 0},
        {WXK_HOME, 0, 1, 0, 0, 0, 0},      {WXK_RETURN, 13, 1, 0, 0, 0, 0},     {'S', 'S', 0, 1, 0, 0, 0},
        {'S', 'S', 0, 0, 1, 0, 0},
    };
    for (const row &r : rows) {
        xirr_key_facts key;
        key.code = r.code;
        key.unicode = r.unicode;
        key.ctrl = r.ctrl;
        key.alt = r.alt;
        key.meta = r.meta;
        EXPECT_EQ(xirr_key_for_input_line(key), r.goes) << "key " << r.code << " ctrl " << r.ctrl << " alt " << r.alt
                                                        << " meta " << r.meta;
        key.shift = 1;
        EXPECT_EQ(xirr_key_for_input_line(key), r.goes_with_shift)
            << "key " << r.code << " ctrl " << r.ctrl << " alt " << r.alt << " meta " << r.meta << " with Shift";
    }
}

// A modifier or lock key on its own is handed to the text control and never takes the default step
// (which unlocks the main window), whatever else is held or set; the keys around it keep their rows.
TEST(KeyDecision, ModifierAndLockKeysAloneArePassedOnNotTheDefaultStep)
{
    struct row {
        int32_t code, unicode;
        int ctrl, shift, alt, meta;
        xirr_key_action action;
    };
    const row rows[] = {
        {WXK_CONTROL, 0, 1, 0, 0, 0, XIRR_KEY_PASS},
        {WXK_SHIFT, 0, 0, 1, 0, 0, XIRR_KEY_PASS},
        {WXK_SHIFT, 0, 1, 1, 0, 0, XIRR_KEY_PASS},       // Shift after Control: not a Control row
        {WXK_ALT, 0, 0, 0, 1, 0, XIRR_KEY_PASS},
        {WXK_ALT, 0, 0, 0, 0, 1, XIRR_KEY_PASS},         // Super and Meta come as Alt's code
        {WXK_WINDOWS_LEFT, 0, 0, 0, 0, 1, XIRR_KEY_PASS},
        {WXK_WINDOWS_RIGHT, 0, 0, 0, 0, 0, XIRR_KEY_PASS},
        {WXK_CAPITAL, 0, 0, 0, 0, 0, XIRR_KEY_PASS},
        {WXK_NUMLOCK, 0, 0, 0, 0, 0, XIRR_KEY_PASS},
        {WXK_SCROLL, 0, 0, 0, 0, 0, XIRR_KEY_PASS},
        {WXK_NONE, 0, 1, 0, 1, 0, XIRR_KEY_PASS},        // AltGr: no code, no character
        {WXK_INSERT, 0, 0, 1, 0, 0, XIRR_KEY_PASS},      // Shift+Insert: the control's paste
        {WXK_NUMPAD_INSERT, 0, 0, 1, 0, 0, XIRR_KEY_PASS},
        // Keys that type or are no modifier still take the default step; the paging rows stay.
        {WXK_NONE, 0x416, 0, 0, 0, 0, XIRR_KEY_DEFAULT},
        {'A', 'A', 0, 0, 0, 0, XIRR_KEY_DEFAULT},
        {'A', 'A', 0, 1, 0, 0, XIRR_KEY_DEFAULT},
        {WXK_INSERT, 0, 0, 0, 0, 0, XIRR_KEY_DEFAULT},
        {WXK_MENU, 0, 0, 0, 0, 0, XIRR_KEY_DEFAULT},
        {WXK_UP, 0, 1, 0, 0, 0, XIRR_KEY_FREEZE_PAGE_UP},
        {WXK_DOWN, 0, 1, 1, 0, 0, XIRR_KEY_FREEZE_PAGE_DOWN},
    };
    // The contexts in which a key-down can come: fresh, just after Control was pressed (held), with
    // keypad walking and push-through on and the whole line selected.
    xirr_key_context contexts[3];
    contexts[1].previous_held = 1;
    contexts[1].previous_ctrl = 1;
    contexts[1].previous_code = WXK_CONTROL;
    contexts[2].keypad_walking = 1;
    contexts[2].cmd_pushthrough = 1;
    contexts[2].whole_text_selected = 1;
    contexts[2].login_state = XIRR_LOGIN_PLAYING;
    for (const row &r : rows)
        for (int c = 0; c < 3; c++) {
            xirr_key_facts key;
            key.code = r.code;
            key.unicode = r.unicode;
            key.ctrl = r.ctrl;
            key.shift = r.shift;
            key.alt = r.alt;
            key.meta = r.meta;
            EXPECT_EQ(xirr_decide_key(key, contexts[c]).action, r.action)
                << "key " << r.code << " ctrl " << r.ctrl << " shift " << r.shift << " alt " << r.alt << " meta "
                << r.meta << " context " << c;
        }
}

// A key handed on from a floating window does in the line what it does typed there: the characters and
// the control's own edits (Backspace, Delete, Left, Right) are made by the line, the rest of the key
// table runs as usual, and the line, which never sees the key's release, does not count it as held.
TEST_F(line_edit_test, keys_handed_on_from_a_floating_window_edit_and_send_the_line)
{
    services.main_unlocked = 0;
    EXPECT_EQ(handed('S', L's'), 0) << "a character follows the key";
    EXPECT_EQ(calls(), "unlock") << "typing returns the main window to the newest text";
    services.main_unlocked = 1;
    EXPECT_EQ(handed('A', L'a'), 0);
    EXPECT_EQ(handed('Y', L'Y', SHIFT), 0);
    EXPECT_EQ(text(), "saY");
    EXPECT_EQ(handed(WXK_BACK), 1);
    EXPECT_EQ(handed(WXK_LEFT), 1);
    EXPECT_EQ(handed('X', L'x'), 0);
    EXPECT_EQ(text(), "sxa");
    EXPECT_EQ(handed(WXK_HOME), 1);
    EXPECT_EQ(handed(WXK_DELETE), 1);
    EXPECT_EQ(handed(WXK_RIGHT), 1);
    EXPECT_EQ(handed(' ', L' '), 0);
    EXPECT_EQ(handed(233, 0xe9), 0);
    EXPECT_EQ(text(), "x \u00e9a");
    // Over a selection, as typed.
    edit->SetSelection(0, 2);
    EXPECT_EQ(handed('L', L'l'), 0);
    EXPECT_EQ(text(), "l\u00e9a");
    // Only characters are typed.
    wxKeyEvent control(wxEVT_CHAR);
    control.m_keyCode = WXK_LEFT;
    edit->take_char(control);
    control.m_uniChar = 8;
    edit->take_char(control);
    EXPECT_EQ(text(), "l\u00e9a");
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(handed(WXK_RETURN), 1);
    EXPECT_EQ(calls(), "line:l.a +echo") << "sent as 8-bit text";
    EXPECT_EQ(text(), "");
    EXPECT_EQ(handed(WXK_UP), 1);
    EXPECT_EQ(text(), "l.a") << "Up recalls the line just sent, as it was stored";

    // Keypad walking: each key handed on walks, though no release reached the line in between.
    type("");
    services.settings[XIRR_INPUT_KEYPAD_WALKING] = 1;
    EXPECT_EQ(handed(WXK_NUMPAD8), 1);
    EXPECT_EQ(handed(WXK_NUMPAD8), 1);
    EXPECT_EQ(calls(), "line:north +echo; line:north +echo");
    services.settings[XIRR_INPUT_KEYPAD_WALKING] = 0;
    EXPECT_EQ(handed(WXK_NUMPAD8, L'8'), 0);
    EXPECT_EQ(text(), "8");
    calls();

    // A function key sends its command as pressed in the line.
    EXPECT_EQ(handed(WXK_F5), 1);
    EXPECT_EQ(calls(), "line:f05 -echo; unlock");
}

// While a paste waits for the program holding the clipboard, every key typed (in the line or handed on
// from a floating window) waits with it and then runs in the order typed, after the pasted text: the
// Enter pressed after Control+V sends the line with the paste in it, whatever the holder did: sent
// text, sent nothing, refused, or never answered (the paste gives up after a second, noted in the log).
// The keys are the toolkit's own presses, which the text control types and edits when they run; none
// reaches it before.
TEST_F(line_edit_test, keys_typed_while_a_paste_waits_run_after_it_in_order)
{
    using namespace qtest;
    ASSERT_TRUE(ready_for_keys(edit));
    struct row {
        const char *what;
        x_clipboard_answer answer;
        const char *held;
        const char *sent;
        const char *logged;
    };
    const row rows[] = {
        {"text", X_CLIPBOARD_SENDS, "north ", "line:say north no up +echo", nullptr},
        {"an empty text", X_CLIPBOARD_SENDS, "", "line:say no up +echo", nullptr},
        {"a refusal", X_CLIPBOARD_REFUSES, "north ", "line:say no up +echo", nullptr},
        {"no answer", X_CLIPBOARD_SILENT, "north ", "line:say no up +echo", "sent no text within 1000 ms"},
        {"listed, never sent", X_CLIPBOARD_WITHHOLDS, "north ", "line:say no up +echo", "sent no text within"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        qtest::clear_log();
        x_clipboard_owner owner;
        x_clipboard_options options;
        options.answer = r.answer;
        ASSERT_TRUE(owner.start(r.held, X_CLIPBOARD_UTF8_STRING | X_CLIPBOARD_STRING, options));
        type("say ");
        calls();
        ASSERT_TRUE(typed_key(edit, "ctrl+v"));
        ASSERT_EQ(edit->paste_pending(), 1);
        typed_text(edit, "nox");
        typed_key(edit, "BackSpace");
        EXPECT_EQ(handed(' ', L' '), 0) << "a key made by the program is held as it came, its character after it";
        EXPECT_EQ(handed('U', L'u'), 0);
        typed_text(edit, "p");
        typed_key(edit, "Return");
        EXPECT_EQ(text(), "say ") << "nothing typed reaches the line before the paste";
        EXPECT_EQ(calls(), "") << "nor the frame";
        ASSERT_TRUE(qtest::settle_paste(edit));
        EXPECT_EQ(calls(), r.sent);
        EXPECT_EQ(text(), "");
        if (r.logged) EXPECT_TRUE(qtest::log_has(r.logged)) << qtest::log_text();
        EXPECT_FALSE(qtest::log_has("given up so that")) << qtest::log_text();
    }
}

// A key typed while a paste waits means what it means in the line: run after the paste, it goes through
// the key table and then the text control's own editing, as when typed with no paste waiting. Each
// sequence runs twice after Control+V, once when the paste is done and once while it waits: the line
// sent and the text left with its insertion point are the same, and the ones typed.
TEST_F(line_edit_test, keys_held_by_a_paste_mean_what_they_mean_typed_in_the_line)
{
    using namespace qtest;
    ASSERT_TRUE(ready_for_keys(edit));
    struct row {
        const char *what;
        const char *before;               // in the line before Control+V
        std::vector<const char *> keys;   // pressed after it: a key's name (a capital or a "+"), or text
        const char *sent;                 // what reaches the frame ("" nothing)
        const char *left;                 // the line after, "|" at the insertion point
    };
    const row rows[] = {
        {"Control+A, then typing", "say one two ", {"ctrl+a", "say new", "Return"}, "line:say new +echo", "|"},
        {"Control+BackSpace", "say one two ", {"ctrl+BackSpace", "x"}, "", "say one two three x|"},
        {"Control+Left and Control+Right", "say one two ", {"ctrl+Left", "ctrl+Left", "x ", "ctrl+Right", "y"}, "",
         "say one two x threey| four"},
        {"Shift+Left selects", "say one two ", {"shift+Left", "shift+Left", "shift+Left", "shift+Left", "five"}, "",
         "say one two three five|"},
        {"Control+Shift+Left selects a word", "say one two ", {"ctrl+shift+Left", "ctrl+shift+Left", "six"}, "",
         "say one two six|"},
        {"Home and End", "xx tell ", {"Home", "Delete", "Delete", "Delete", "say ", "End", " end"}, "",
         "say tell three four end|"},
        {"Home with Shift moves", "say one two ", {"shift+Home", "x"}, "", "x|say one two three four"},
        {"Delete and Control+Delete", "say one two ", {"Left", "Left", "Left", "Left", "Delete", "ctrl+Delete", "x"},
         "", "say one two three x|"},
        {"BackSpace", "say one two ", {"BackSpace", "BackSpace", "BackSpace", "ive"}, "", "say one two three five|"},
        {"Insert types over", "say one two ", {"Left", "Left", "Left", "Left", "Insert", "nine", "Insert"}, "",
         "say one two three nine|"},
        {"Up recalls the command before", "say one two ", {"Up", " again", "Return"}, "line:say mark again +echo", "|"},
        {"Escape clears the line", "say one two ", {"Escape", "fresh"}, "clear_main_selection; clear_channel_selection",
         "fresh|"},
        {"Control+K clears the line", "say one two ", {"ctrl+k", "kept"}, "", "kept|"},
        {"Tab does nothing", "say one two ", {"Tab", "x"}, "", "say one two three fourx|"},
        {"Control+Return starts a second line", "say one two ", {"ctrl+Return", "x", "Left", "Up", "y"}, "",
         "say one two three foury|\\nx"},
    };
    for (const row &r : rows) {
        std::string outcome[2];
        for (int waiting = 0; waiting < 2; waiting++) {
            SCOPED_TRACE(std::string(r.what) + (waiting ? ", typed while the paste waits" : ", typed after it"));
            x_clipboard_owner owner;
            ASSERT_TRUE(owner.start("three four", X_CLIPBOARD_UTF8_STRING));
            type("say mark");
            typed_key(edit, "Return");
            type(r.before);
            calls();
            ASSERT_TRUE(typed_key(edit, "ctrl+v"));
            ASSERT_EQ(edit->paste_pending(), 1);
            if (!waiting) ASSERT_TRUE(settle_paste(edit));
            for (const char *k : r.keys)
                if (isupper((unsigned char)k[0]) || strchr(k, '+'))
                    ASSERT_TRUE(typed_key(edit, k)) << k;
                else
                    typed_text(edit, k);
            if (waiting) {
                EXPECT_EQ(text(), r.before) << "nothing reaches the line before the paste";
                ASSERT_TRUE(settle_paste(edit));
            }
            std::string left = text();
            left.insert((size_t)edit->GetInsertionPoint(), "|");
            for (size_t at = left.find('\n'); at != std::string::npos; at = left.find('\n', at))
                left.replace(at, 1, "\\n");
            outcome[waiting] = calls() + " / " + left;
            EXPECT_EQ(outcome[waiting], std::string(r.sent) + " / " + r.left);
        }
        EXPECT_EQ(outcome[0], outcome[1]) << r.what;
    }
}

// A key pressed in a floating window while a paste waits (the window hands it on, as a popup does) runs
// after the paste as typed in the line too: Shift+Left there selects in the line, and what is typed then
// replaces the selection.
TEST_F(line_edit_test, keys_handed_on_while_a_paste_waits_run_as_typed_in_the_line)
{
    using namespace qtest;
    ASSERT_TRUE(ready_for_keys(edit));
    // The window's keys go to the line as a floating window hands them on: the key, and the character
    // it typed when the line left one to type.
    wxFrame *floating = new wxFrame(nullptr, wxID_ANY, "floating");
    wxTextCtrl *inside = new wxTextCtrl(floating, wxID_ANY);
    int character_due = 0;
    floating->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent &event) {
        character_due = 0;
        if (edit->take_key(event)) return;
        character_due = 1;
        event.Skip();
    });
    inside->Bind(wxEVT_CHAR, [&](wxKeyEvent &event) {
        if (!character_due) {
            event.Skip();
            return;
        }
        character_due = 0;
        edit->take_char(event);
    });
    ASSERT_TRUE(ready_for_keys(inside));
    x_clipboard_owner owner;
    ASSERT_TRUE(owner.start("through ", X_CLIPBOARD_UTF8_STRING));
    type("say ");
    calls();
    edit->manual_clipboard_paste();
    ASSERT_EQ(edit->paste_pending(), 1);
    typed_text(inside, "now");
    typed_key(inside, "shift+Left");
    typed_text(inside, "x");
    typed_key(inside, "Return");
    EXPECT_EQ(text(), "say ");
    EXPECT_EQ(std::string(inside->GetValue().utf8_str()), "") << "nothing typed in the floating window";
    ASSERT_TRUE(settle_paste(edit));
    EXPECT_EQ(calls(), "line:say through nox +echo");
    floating->Destroy();
}

// More keys than are kept while a paste waits: the paste is given up and none is lost. The kept ones
// are typed at once, in order.
TEST_F(line_edit_test, a_paste_waiting_behind_more_keys_than_it_keeps_gives_up_and_loses_none)
{
    ASSERT_TRUE(qtest::ready_for_keys(edit));
    qtest::x_clipboard_owner owner;
    qtest::x_clipboard_options options;
    options.answer = qtest::X_CLIPBOARD_SILENT;
    ASSERT_TRUE(owner.start("north", qtest::X_CLIPBOARD_UTF8_STRING, options));
    ASSERT_TRUE(qtest::typed_key(edit, "ctrl+v"));
    ASSERT_EQ(edit->paste_pending(), 1);
    std::string typed;
    while (edit->paste_pending() && typed.size() < 4 * XIRR_HELD_KEYS_MAX) {
        const char c[] = {(char)('a' + typed.size() % 26), 0};
        typed += c;
        qtest::typed_key(edit, c);
    }
    EXPECT_EQ(typed.size(), (size_t)XIRR_HELD_KEYS_MAX / 2)
        << "each key is held with its release, after the release of Control+V: the last release finds no room";
    EXPECT_EQ(text(), typed);
    EXPECT_TRUE(qtest::log_has("the paste is given up so that no key is lost")) << qtest::log_text();
}

// A holder that floods the reader's window before it answers (with property changes, or with selection
// events that answer nothing) leaves the input line working: the keys typed meanwhile run after the
// paste, with its text, or without it when the flood outlasted the paste's second (noted in the log), and
// the next line goes out as typed.
TEST_F(line_edit_test, a_paste_flooded_with_events_ends_and_the_line_goes_on)
{
    using namespace qtest;
    ASSERT_TRUE(ready_for_keys(edit));
    for (x_clipboard_flood kind : {X_CLIPBOARD_PROPERTY_CHANGES, X_CLIPBOARD_SELECTION_EVENTS}) {
        SCOPED_TRACE(kind == X_CLIPBOARD_PROPERTY_CHANGES ? "property changes" : "selection events");
        qtest::clear_log();
        x_clipboard_owner owner;
        x_clipboard_options options;
        options.flood = 5000;
        options.flood_kind = kind;
        ASSERT_TRUE(owner.start("through ", X_CLIPBOARD_UTF8_STRING, options));
        type("say ");
        calls();
        ASSERT_TRUE(typed_key(edit, "ctrl+v"));
        ASSERT_EQ(edit->paste_pending(), 1);
        typed_text(edit, "now");
        typed_key(edit, "Return");
        ASSERT_TRUE(settle_paste(edit));
        const std::string sent = calls();
        EXPECT_TRUE(sent == "line:say through now +echo" ||
                    (sent == "line:say now +echo" && log_has("sent no text within 1000 ms")))
            << sent << "\n" << log_text();
        typed_text(edit, "again");
        typed_key(edit, "Return");
        EXPECT_EQ(calls(), "line:again +echo");
    }
}

// The middle button pastes the primary selection, not the clipboard, as the other pastes do.
TEST_F(line_edit_test, middle_button_pastes_the_primary_selection)
{
    qtest::x_clipboard_owner clipboard, primary;
    qtest::x_clipboard_options on_primary;
    on_primary.selection = "PRIMARY";
    ASSERT_TRUE(clipboard.start("clip", qtest::X_CLIPBOARD_UTF8_STRING));
    ASSERT_TRUE(primary.start("prime", qtest::X_CLIPBOARD_UTF8_STRING, on_primary));
    wxMouseEvent click(wxEVT_MIDDLE_DOWN);
    click.SetPosition(wxPoint(2000, 2));
    edit->middle_down_handler(click);
    ASSERT_EQ(edit->paste_pending(), 1);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "prime");
    EXPECT_TRUE(clipboard.asked().empty());
}

// Control+V pastes at the insertion point or over the selection, pressed in the line or handed on from a
// floating window, and so does Shift+Insert handed on (in the line itself it is the toolkit's paste,
// which pastes the same way). Nothing else happens: no frame action, no line sent. Pasted in hidden
// entry, a password stays invisible, and out of the history and the log.
TEST_F(line_edit_test, paste_keys_paste_in_the_line_or_handed_on_and_a_hidden_paste_stays_hidden)
{
    set_clipboard_data(wxString("north"));
    type("go ");
    EXPECT_EQ(press('V', CTRL), 0);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "go north");
    set_clipboard_data(wxString("up"));
    edit->SetSelection(0, 2);
    EXPECT_EQ(handed('V', 0, CTRL), 1);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "up north");
    set_clipboard_data(wxString("east"));
    edit->SetInsertionPoint(2);
    EXPECT_EQ(handed(WXK_INSERT, 0, SHIFT), 1);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "upeast north");
    set_clipboard_data(wxString("west"));
    edit->SetSelection(6, 12);
    EXPECT_EQ(handed(WXK_NUMPAD_INSERT, 0, SHIFT), 1);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "upeastwest");
    set_clipboard_data(wxString("down"));
    wxClipboardTextEvent toolkit_paste(wxEVT_TEXT_PASTE, edit->GetId());
    toolkit_paste.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(toolkit_paste);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "upeastwestdown");
    EXPECT_EQ(calls(), "");

    type("");
    edit->set_hidden_entry();
    set_clipboard_data(wxString("hunter2"));
    EXPECT_EQ(handed('V', 0, CTRL), 1);
    ASSERT_TRUE(qtest::settle_paste(edit));
    EXPECT_EQ(text(), "hunter2");
    wxTextAttr style;
    ASSERT_TRUE(edit->GetStyle(3, style));
    EXPECT_EQ(style.GetTextColour(), wxColour(64, 64, 64)) << "drawn in the background colour";
    EXPECT_EQ(handed(WXK_RETURN), 1);
    EXPECT_EQ(calls(), "line:hunter2 +echo");
    edit->set_normal_entry();
    for (int i = 0; i < 3; i++) press(WXK_UP);
    EXPECT_NE(text(), "hunter2");
    EXPECT_FALSE(qtest::log_has("hunter2"));
}
