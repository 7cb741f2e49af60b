// line_edit.cpp - the input line's text control: entry colours and hidden entry, the command history in
// the control, the key table and its actions, Enter, paste and the mouse wheel.
//
// Index:
//   [keys]      the key table (pure) and the names it sends
//   [control]   construction, colours, font
//   [history]   history recall, storing and listing
//   [handlers]  key, wheel, Enter, clipboard
#include "line_edit.h"

#include <wx/defs.h>
#include <wx/event.h>

#include <cstdio>
#include <cstring>

#include "clipboard.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "native_keys.h"
#include "wx_text.h"

// Longest line handed to the frame; longer typed text is cut here.
#define LINE_EDIT_MAX_LINE 4999

// ---- [keys] -------------------------------------------------------------------------------------

struct keypad_word {
    int32_t code;
    const char *word;
};

// clang-format off
static const keypad_word keypad_words[] = {
    {WXK_NUMPAD1, "southwest"}, {WXK_NUMPAD2, "south"},    {WXK_NUMPAD3, "southeast"},
    {WXK_NUMPAD4, "west"},      {WXK_NUMPAD5, "scan -qx"}, {WXK_NUMPAD6, "east"},
    {WXK_NUMPAD7, "northwest"}, {WXK_NUMPAD8, "north"},    {WXK_NUMPAD9, "northeast"},
    {WXK_NUMPAD_ENTER, "down"}, {WXK_NUMPAD_ADD, "up"},    {WXK_NUMPAD_SUBTRACT, "down"},
};

// With Control: the action without and with Shift. Every row is consumed except the PASS rows; a key in
// no row takes the default step.
struct ctrl_key_row {
    int32_t code;
    xirr_key_action plain;
    int32_t plain_number;
    xirr_key_action shifted;
    int32_t shifted_number;
};

static const ctrl_key_row ctrl_key_rows[] = {
    {WXK_RETURN,          XIRR_KEY_PASS,             0,  XIRR_KEY_PASS,             0},
    {WXK_NUMPAD_ENTER,    XIRR_KEY_PASS,             0,  XIRR_KEY_PASS,             0},
    {WXK_ESCAPE,          XIRR_KEY_ESCAPE,           0,  XIRR_KEY_ESCAPE,           0},
    {WXK_HOME,            XIRR_KEY_HOME,             0,  XIRR_KEY_HOME,             0},
    {WXK_NUMPAD_HOME,     XIRR_KEY_HOME,             0,  XIRR_KEY_HOME,             0},
    {WXK_END,             XIRR_KEY_END,              0,  XIRR_KEY_END,              0},
    {WXK_NUMPAD_END,      XIRR_KEY_END,              0,  XIRR_KEY_END,              0},
    {WXK_UP,              XIRR_KEY_FREEZE_PAGE_UP,   0,  XIRR_KEY_FREEZE_PAGE_UP,   0},
    {WXK_PAGEUP,          XIRR_KEY_FREEZE_PAGE_UP,   0,  XIRR_KEY_FREEZE_PAGE_UP,   0},
    {WXK_DOWN,            XIRR_KEY_FREEZE_PAGE_DOWN, 0,  XIRR_KEY_FREEZE_PAGE_DOWN, 0},
    {WXK_PAGEDOWN,        XIRR_KEY_PAGE_DOWN,        0,  XIRR_KEY_PAGE_DOWN,        0},
    {'+',                 XIRR_KEY_FONT_BIGGER,      0,  XIRR_KEY_CHANNEL_TALLER,   0},
    {'=',                 XIRR_KEY_FONT_BIGGER,      0,  XIRR_KEY_CHANNEL_TALLER,   0},
    {WXK_NUMPAD_ADD,      XIRR_KEY_FONT_BIGGER,      0,  XIRR_KEY_CHANNEL_TALLER,   0},
    {'-',                 XIRR_KEY_FONT_SMALLER,     0,  XIRR_KEY_CHANNEL_SHORTER,  0},
    {'_',                 XIRR_KEY_FONT_SMALLER,     0,  XIRR_KEY_CHANNEL_SHORTER,  0},
    {WXK_NUMPAD_SUBTRACT, XIRR_KEY_FONT_SMALLER,     0,  XIRR_KEY_CHANNEL_SHORTER,  0},
    {'0',                 XIRR_KEY_POPUP,            10, XIRR_KEY_NOTHING,          0},
    {'1',                 XIRR_KEY_POPUP,            1,  XIRR_KEY_AUTOMAP,          0},
    {'2',                 XIRR_KEY_POPUP,            2,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_GROUP_STATUS_DISPLAY},
    {'3',                 XIRR_KEY_POPUP,            3,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_HPBAR_ENABLE},
    {'4',                 XIRR_KEY_POPUP,            4,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_ENEMY_HPBAR_ENABLE},
    {'5',                 XIRR_KEY_POPUP,            5,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_EXP_DISPLAY},
    {'6',                 XIRR_KEY_POPUP,            6,  XIRR_KEY_NOTHING,          0},
    {'7',                 XIRR_KEY_POPUP,            7,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_FKEY_BUTTON_DISPLAY},
    {'8',                 XIRR_KEY_POPUP,            8,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_POPUP_DISPLAY},
    {'9',                 XIRR_KEY_POPUP,            9,  XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_MW_SCROLLBAR_ENABLE},
    {'P',                 XIRR_KEY_TOGGLE_SETTING,   XIRR_INPUT_HPBAR_ENABLE, XIRR_KEY_TOGGLE_SETTING, XIRR_INPUT_HPBAR_ENABLE},
    {'C',                 XIRR_KEY_COPY_OR_CLEAR,    0,  XIRR_KEY_COPY_OR_CLEAR,    0},
    {'D',                 XIRR_KEY_CLEAR_BREAK,      0,  XIRR_KEY_CLEAR_BREAK,      0},
    {'K',                 XIRR_KEY_CLEAR,            0,  XIRR_KEY_CLEAR,            0},
    {'M',                 XIRR_KEY_AUTOMAP,          0,  XIRR_KEY_AUTOMAP,          0},
    {'Q',                 XIRR_KEY_UNLOCK,           0,  XIRR_KEY_UNLOCK,           0},
    {'S',                 XIRR_KEY_FREEZE,           0,  XIRR_KEY_FREEZE,           0},
    {'Z',                 XIRR_KEY_FREEZE,           0,  XIRR_KEY_FREEZE,           0},
    {'V',                 XIRR_KEY_PASTE,            0,  XIRR_KEY_PASTE,            0},
    {'[',                 XIRR_KEY_AUTOMAP_SMALLER,  0,  XIRR_KEY_INPUT_SHORTER,    0},
    {'\\',                XIRR_KEY_CLEAR_ABORT,      0,  XIRR_KEY_CLEAR_ABORT,      0},
    {']',                 XIRR_KEY_AUTOMAP_BIGGER,   0,  XIRR_KEY_INPUT_TALLER,     0},
    {WXK_TAB,             XIRR_KEY_NOTHING,          0,  XIRR_KEY_NOTHING,          0},
    {WXK_NUMPAD_TAB,      XIRR_KEY_NOTHING,          0,  XIRR_KEY_NOTHING,          0},
};

// Without Control (function keys aside); every row is consumed.
struct plain_key_row {
    int32_t code;
    xirr_key_action action;
};

static const plain_key_row plain_key_rows[] = {
    {WXK_RETURN, XIRR_KEY_ENTER},      {WXK_NUMPAD_ENTER, XIRR_KEY_ENTER},
    {WXK_ESCAPE, XIRR_KEY_ESCAPE},
    {WXK_HOME, XIRR_KEY_HOME},         {WXK_NUMPAD_HOME, XIRR_KEY_HOME},
    {WXK_END, XIRR_KEY_END},           {WXK_NUMPAD_END, XIRR_KEY_END},
    {WXK_UP, XIRR_KEY_HISTORY_UP},     {WXK_DOWN, XIRR_KEY_HISTORY_DOWN},
    {WXK_PAGEUP, XIRR_KEY_FREEZE_PAGE_UP},
    {WXK_PAGEDOWN, XIRR_KEY_PAGE_DOWN},
    // Tab is consumed: handed on, the toolkit moves the keyboard focus out of the line (players press it
    // to complete a word), and what is typed next goes nowhere.
    {WXK_TAB, XIRR_KEY_NOTHING},       {WXK_NUMPAD_TAB, XIRR_KEY_NOTHING},
};
// Keys of the input line besides the printable characters that a floating window hands on to it: Enter,
// the editing keys and the keypad (walking, or typing its digits and signs).
static const int32_t input_line_keys[] = {
    WXK_RETURN,          WXK_NUMPAD_ENTER,   WXK_BACK,            WXK_DELETE,          WXK_NUMPAD_DELETE,
    WXK_LEFT,            WXK_RIGHT,          WXK_UP,              WXK_DOWN,            WXK_HOME,
    WXK_END,             WXK_NUMPAD_LEFT,    WXK_NUMPAD_RIGHT,    WXK_NUMPAD_UP,       WXK_NUMPAD_DOWN,
    WXK_NUMPAD_HOME,     WXK_NUMPAD_END,     WXK_NUMPAD0,         WXK_NUMPAD1,         WXK_NUMPAD2,
    WXK_NUMPAD3,         WXK_NUMPAD4,        WXK_NUMPAD5,         WXK_NUMPAD6,         WXK_NUMPAD7,
    WXK_NUMPAD8,         WXK_NUMPAD9,        WXK_NUMPAD_SPACE,    WXK_NUMPAD_ADD,      WXK_NUMPAD_SUBTRACT,
    WXK_NUMPAD_MULTIPLY, WXK_NUMPAD_DIVIDE,  WXK_NUMPAD_DECIMAL,  WXK_NUMPAD_SEPARATOR, WXK_NUMPAD_EQUAL,
};
// clang-format on

xirr_key_facts xirr_key_facts_of(const wxKeyEvent &event)
{
    xirr_key_facts key;
    key.code = event.GetKeyCode();
    key.unicode = (int32_t)event.GetUnicodeKey();
    key.ctrl = event.ControlDown();
    key.shift = event.ShiftDown();
    key.alt = event.AltDown();
    key.meta = event.MetaDown();
    return key;
}

int xirr_key_for_input_line(const xirr_key_facts &key)
{
    if (key.alt || key.meta) return 0;
    const int32_t k = key.code;
    // The function keys send their commands and Control with a digit opens or closes a popup: keys pressed
    // for the game, not for the window that happens to hold the keyboard. The paging keys page the main
    // text (with Control too, and Control with Up or Down pages it as well), and the paste keys paste into
    // the line: the floating windows neither scroll nor take text from the keyboard. Every other Control
    // combination stays (Control C there would clear the line and send a break for text the player meant
    // to copy).
    if (k >= WXK_F1 && k <= WXK_F12) return 1;
    if (k == WXK_PAGEUP || k == WXK_PAGEDOWN) return 1;
    if (k == WXK_INSERT || k == WXK_NUMPAD_INSERT) return key.shift && !key.ctrl;
    if (key.ctrl) return (k >= '0' && k <= '9') || k == 'V' || k == WXK_UP || k == WXK_DOWN;
    // The toolkit's codes of printable keys are their characters (letters upper case); a character beyond
    // Latin-1 has no code of its own, only its character.
    if ((k >= ' ' && k < 127) || (k >= 160 && k <= 255)) return 1;
    if (k == WXK_NONE) return key.unicode >= 160;
    for (int32_t c : input_line_keys)
        if (c == k) return 1;
    return 0;
}

const char *keypad_direction_command(int32_t code)
{
    for (const keypad_word &k : keypad_words)
        if (k.code == code) return k.word;
    return nullptr;
}

int fkey_name_for_event(const xirr_key_facts &key, char *name, int name_size)
{
    if (!name || name_size < 5) return 0;
    if (key.code < WXK_F1 || key.code > WXK_F12) return 0;
    const char *prefix;
    if (key.ctrl || key.meta)
        prefix = "c";
    else if (key.alt)
        return 0;
    else if (key.shift)
        prefix = "s";
    else
        prefix = "";
    snprintf(name, (size_t)name_size, "%sf%02d", prefix, (int)(key.code - WXK_F1 + 1));
    return 1;
}

static void set_text(xirr_key_decision *d, const char *text)
{
    snprintf(d->text, sizeof d->text, "%s", text);
}

// A modifier or lock key pressed on its own: it types nothing, it only starts a combination (or changes
// what the next key types). Handed to the default step it unlocked the main window, so a player reading
// back who pressed Control for Control+Up, or Shift for Shift+Insert, was thrown to the newest text
// first. AltGr has no key code and no character of its own.
static int modifier_alone(const xirr_key_facts &key)
{
    switch (key.code) {
    case WXK_SHIFT:
    case WXK_CONTROL:  // also the raw Control and Command codes
    case WXK_ALT:      // the toolkit gives Alt, Meta and Super this code
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
        return 1;
    case WXK_NONE:
        return key.unicode == 0;
    default:
        return 0;
    }
}

xirr_key_decision xirr_decide_key(const xirr_key_facts &key, const xirr_key_context &context)
{
    xirr_key_decision d;
    const int32_t k = key.code;

    if (modifier_alone(key)) {
        d.action = XIRR_KEY_PASS;
        return d;
    }

    // Keypad walking: one step per press; auto-repeat and chords send nothing.
    if (context.keypad_walking && !key.ctrl && !key.shift) {
        const char *word = keypad_direction_command(k);
        if (word) {
            if (context.previous_held) {
                d.action = XIRR_KEY_WALK_HELD;
            } else {
                d.action = XIRR_KEY_WALK;
                set_text(&d, word);
            }
            return d;
        }
    }

    // A pushed-through line (selected whole after Enter).
    if (context.whole_text_selected) {
        if ((k == WXK_HOME || k == WXK_LEFT || k == WXK_NUMPAD_HOME) && context.cmd_pushthrough) {
            d.action = XIRR_KEY_PUSH_HOME;
            return d;
        }
        if (k == WXK_UP && !key.ctrl && !key.shift) {
            d.action = XIRR_KEY_PUSH_UP;
            return d;
        }
    }

    const int is_fkey = k >= WXK_F1 && k <= WXK_F12;
    if (key.ctrl) {
        // Control combinations do not auto-repeat (Backspace does).
        if (context.previous_held && context.previous_ctrl && context.previous_code == k && k != WXK_BACK) {
            d.action = XIRR_KEY_NOTHING;
            return d;
        }
        if (is_fkey && context.login_state == XIRR_LOGIN_PLAYING) {
            if (fkey_name_for_event(key, d.text, (int)sizeof d.text)) d.action = XIRR_KEY_FKEY;
            return d;
        }
        for (const ctrl_key_row &r : ctrl_key_rows) {
            if (r.code != k) continue;
            d.action = key.shift ? r.shifted : r.plain;
            d.number = key.shift ? r.shifted_number : r.plain_number;
            return d;
        }
        return d;
    }

    // Shift+Insert is the control's own paste (its paste event pastes as Control+V does): like Control+V
    // it leaves the main window where the player is reading.
    if ((k == WXK_INSERT || k == WXK_NUMPAD_INSERT) && key.shift) {
        d.action = XIRR_KEY_PASS;
        return d;
    }
    for (const plain_key_row &r : plain_key_rows) {
        if (r.code != k) continue;
        d.action = r.action;
        return d;
    }
    if (is_fkey && context.login_state == XIRR_LOGIN_PLAYING && fkey_name_for_event(key, d.text, (int)sizeof d.text))
        d.action = XIRR_KEY_FKEY;
    return d;
}

// ---- [control] ----------------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_line_edit, wxTextCtrl)
    EVT_KEY_DOWN(xirr_line_edit::key_down_handler)
    EVT_KEY_UP(xirr_line_edit::key_up_handler)
    EVT_CHAR(xirr_line_edit::char_handler)
    EVT_MOUSEWHEEL(xirr_line_edit::mouse_wheel_handler)
    EVT_MIDDLE_DOWN(xirr_line_edit::middle_down_handler)
    EVT_TEXT_PASTE(wxID_ANY, xirr_line_edit::paste_event)
    EVT_TEXT_COPY(wxID_ANY, xirr_line_edit::copy_event)
    EVT_TEXT_CUT(wxID_ANY, xirr_line_edit::copy_event)
wxEND_EVENT_TABLE()
// clang-format on

static const wxColour entry_background(64, 64, 64);
static const wxColour entry_text(255, 255, 255);

xirr_line_edit::xirr_line_edit(wxWindow *parent, wxWindowID id, const wxString &name)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxNO_BORDER, wxDefaultValidator,
                 name)
{
    change_font(nullptr);
}

void xirr_line_edit::apply_entry_colors()
{
    SetBackgroundColour(entry_background);
    SetForegroundColour(entry_text);
    if (font && font->IsOk())
        SetDefaultStyle(wxTextAttr(entry_text, entry_background, *font));
    else
        SetDefaultStyle(wxTextAttr(entry_text, entry_background));
}

// The colours of the current mode: a password stays invisible however the control is repainted.
void xirr_line_edit::apply_current_colors()
{
    if (!hidden_entry) {
        apply_entry_colors();
        return;
    }
    SetBackgroundColour(entry_background);
    SetForegroundColour(entry_background);
    if (font && font->IsOk())
        SetDefaultStyle(wxTextAttr(entry_background, entry_background, *font));
    else
        SetDefaultStyle(wxTextAttr(entry_background, entry_background));
}

void xirr_line_edit::set_normal_entry()
{
    hidden_entry = 0;
    apply_entry_colors();
}

void xirr_line_edit::set_hidden_entry()
{
    hidden_entry = 1;
    // Whatever was typed before the server asked for the password may not stay selected for copying.
    long ip = GetInsertionPoint();
    SetSelection(ip, ip);
    apply_current_colors();
}

void xirr_line_edit::change_font(const wxFont *f)
{
    apply_current_colors();
    font = f;
    if (font && font->IsOk()) SetFont(*font);
    apply_current_colors();
}

void xirr_line_edit::show_text(const std::string &utf8)
{
    Clear();
    apply_current_colors();
    AppendText(wxString::FromUTF8(utf8.c_str()));
    SetInsertionPointEnd();
    apply_current_colors();
}

void xirr_line_edit::clear_line()
{
    Clear();
    apply_current_colors();
}

void xirr_line_edit::insert_text(const wxString &text)
{
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from != to)
        Replace(from, to, text);
    else
        WriteText(text);
}

int xirr_line_edit::edit_like_the_control(int32_t code, int shift)
{
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const long ip = GetInsertionPoint(), last = GetLastPosition();
    switch (code) {
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
        // Shift+Insert is the control's paste, which in the line itself comes as its paste event.
        if (!shift) return 0;
        manual_clipboard_paste();
        return 1;
    case WXK_BACK:
        if (from != to)
            Remove(from, to);
        else if (ip > 0)
            Remove(ip - 1, ip);
        return 1;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        if (from != to)
            Remove(from, to);
        else if (ip < last)
            Remove(ip, ip + 1);
        return 1;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        // A selection collapses to its start, as the control does.
        SetInsertionPoint(from != to ? from : (ip > 0 ? ip - 1 : 0));
        return 1;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        SetInsertionPoint(from != to ? to : (ip < last ? ip + 1 : last));
        return 1;
    default:
        return 0;
    }
}

int xirr_line_edit::whole_text_selected()
{
    long from = 0, to = 0;
    GetSelection(&from, &to);
    long last = GetLastPosition();
    return last > 0 && from == 0 && to == last;
}

// ---- [history] ----------------------------------------------------------------------------------

void xirr_line_edit::history_select_set(int set) { commands.select_set(set); }

void xirr_line_edit::history_up()
{
    long ip = GetInsertionPoint(), last = GetLastPosition();
    if (ip < last) {
        // Inside a multi-line entry Up walks to the previous line end instead.
        wxString text = GetValue();
        long pos = ip - 1;
        while (pos >= 0 && pos < (long)text.length() && text[(size_t)pos] != '\n') pos--;
        SetInsertionPoint(pos < 0 ? 0 : pos);
        return;
    }
    std::string shown;
    if (commands.up(std::string(GetValue().utf8_str()), &shown)) show_text(shown);
}

void xirr_line_edit::history_down()
{
    long ip = GetInsertionPoint(), last = GetLastPosition();
    if (ip < last) {
        wxString text = GetValue();
        long pos = ip + 1;
        while (pos < (long)text.length() && text[(size_t)pos] != '\n') pos++;
        if (pos >= last)
            SetInsertionPointEnd();
        else
            SetInsertionPoint(pos);
        return;
    }
    std::string shown;
    if (commands.down(std::string(GetValue().utf8_str()), &shown)) show_text(shown);
}

void xirr_line_edit::history_store(const wxString &line)
{
    // The history itself refuses lines in hidden entry; passwords never get this far anyway.
    if (hidden_entry) return;
    commands.store(std::string(line.utf8_str()), hidden_entry);
}

void xirr_line_edit::history_list()
{
    xirr_input_frame_services *s = xirr_get_input_services();
    if (!s) return;
    s->begin_client_message();
    // The history holds the toolkit's UTF-8; the display takes the client's 8-bit text.
    commands.list(
        [](void *context, const char *utf8) {
            xirr_fixed_string text;
            xirr_wxstring_to_text(wxString::FromUTF8(utf8), &text);
            static_cast<xirr_input_frame_services *>(context)->print(text.text);
        },
        s);
}

// ---- [handlers] ---------------------------------------------------------------------------------

void xirr_line_edit::manual_clipboard_paste()
{
    XIRR_LOG(2, "xirr_line_edit::manual_clipboard_paste()\n");
    begin_paste(0);
}

void xirr_line_edit::begin_paste(int primary)
{
    // Only a menu's paste or a middle click can ask while a paste waits (keys are held): the first goes
    // on, the second is dropped.
    if (paste.pending()) {
        XIRR_LOG(2, "xirr_line_edit: a paste is already waiting; this one is dropped.\n");
        return;
    }
    paste.begin(primary, paste_arrived, this);
}

void xirr_line_edit::paste_arrived(void *context, int got, const wxString &text)
{
    xirr_line_edit *edit = (xirr_line_edit *)context;
    if (got && !text.empty()) edit->insert_text(text);
    edit->run_held_keys();
}

void xirr_line_edit::middle_down_handler(wxMouseEvent &event)
{
    // The text control's own paste of the primary selection reads all of it, however big, into the line:
    // the press places the insertion point and the paste goes the way of the others.
    long at = 0;
    if (HitTest(event.GetPosition(), &at) != wxTE_HT_UNKNOWN) SetInsertionPoint(at);
    begin_paste(1);
}

int xirr_line_edit::hold_key(const wxKeyEvent &event, xirr_held_kind kind, int *native)
{
    while (paste.pending()) {
        xirr_native_key *record = nullptr;
        if (kind == XIRR_HELD_LINE_DOWN || kind == XIRR_HELD_FLOATING_KEY) record = xirr_native_key_now(event);
        if (held.push(event, kind, record)) {
            if (native) *native = record ? 1 : 0;
            return 1;
        }
        xirr_native_key_free(record);
        XIRR_LOG(1, "Paste: %d key events came while the paste waited; the paste is given up so that no key is "
                    "lost.\n", (int)held.count());
        paste.cancel();
        run_held_keys();  // may begin a paste again, with room left behind it
    }
    return 0;
}

void xirr_line_edit::run_held_keys()
{
    // A key handed on without the toolkit's record runs as it did from its window: the table and the
    // line's few edits, then the character held after it when the key left one to type.
    int char_due = 0;
    xirr_held_key key;
    while (!paste.pending() && held.take(&key)) {
        const int delivered = key.native && xirr_native_key_deliver(this, key.native);
        xirr_native_key_free(key.native);
        key.native = nullptr;
        switch (key.kind) {
        case XIRR_HELD_LINE_DOWN:
            if (!delivered) {
                wxKeyEvent again(key.event);
                key_down_handler(again);
            }
            char_due = 0;
            break;
        case XIRR_HELD_LINE_UP:
            key_held = 0;
            char_due = 0;
            break;
        case XIRR_HELD_FLOATING_KEY:
            // Its release went to the window it was pressed in.
            if (delivered) {
                key_held = 0;
                char_due = 0;
            } else {
                char_due = !run_key(key.event);
            }
            break;
        case XIRR_HELD_FLOATING_CHAR:
            if (char_due) type_char(key.event);
            char_due = 0;
            break;
        }
    }
}

void xirr_line_edit::char_handler(wxKeyEvent &event)
{
    // While a paste waits no character reaches here from the keys: their key-downs are held whole, and
    // the toolkit types their characters when they run.
    event.Skip();
}

void xirr_line_edit::paste_event(wxClipboardTextEvent &)
{
    XIRR_LOG(2, "xirr_line_edit::pasteEvent()\n");
    manual_clipboard_paste();
}

void xirr_line_edit::copy_event(wxClipboardTextEvent &event)
{
    // A hidden line never reaches the clipboard, whichever way the copy was asked for.
    if (!hidden_entry) event.Skip();
}

void xirr_line_edit::send_keypad_command(const char *command)
{
    xirr_input_frame_services *s = xirr_get_input_services();
    if (!s || !command) return;
    if (!s->is_scroll_unlocked()) s->unlock_scroll();
    s->process_input_line(command, 1);
}

void xirr_line_edit::escape_action()
{
    xirr_input_frame_services *s = xirr_get_input_services();
    if (s && !s->is_scroll_unlocked()) {
        s->unlock_scroll();
        return;
    }
    if (s && !s->is_channel_window_scroll_unlocked()) {
        s->set_channel_window_scroll_unlocked(1);
        return;
    }
    clear_line();
    if (s) {
        s->clear_main_window_selection();
        s->clear_channel_window_selection();
    }
}

void xirr_line_edit::run_decision(const xirr_key_decision &d, wxKeyEvent &event)
{
    xirr_input_frame_services *s = xirr_get_input_services();
    switch (d.action) {
    case XIRR_KEY_PASS:
        event.Skip();
        return;
    case XIRR_KEY_DEFAULT:
        if (s && !s->get_setting(XIRR_INPUT_LOCKING_SCROLLBACK) && !s->is_scroll_unlocked()) s->unlock_scroll();
        event.Skip();
        return;
    case XIRR_KEY_NOTHING:
    case XIRR_KEY_WALK_HELD:
        return;
    case XIRR_KEY_WALK:
        send_keypad_command(d.text);
        return;
    case XIRR_KEY_PUSH_HOME:
        SetInsertionPoint(0);
        SetSelection(0, 0);
        return;
    case XIRR_KEY_PUSH_UP:
        SetInsertionPointEnd();
        history_up();
        history_up();
        return;
    case XIRR_KEY_ENTER:
        if (s && !s->is_scroll_unlocked()) s->unlock_scroll();
        process_enter();
        return;
    case XIRR_KEY_ESCAPE:
        escape_action();
        return;
    case XIRR_KEY_HOME:
        SetInsertionPoint(0);
        return;
    case XIRR_KEY_END:
        SetInsertionPointEnd();
        return;
    case XIRR_KEY_HISTORY_UP:
        history_up();
        return;
    case XIRR_KEY_HISTORY_DOWN:
        history_down();
        return;
    case XIRR_KEY_COPY_OR_CLEAR: {
        long from = 0, to = 0;
        GetSelection(&from, &to);
        if (from != to) {
            if (!hidden_entry) set_clipboard_data(GetRange(from, to));
            long ip = GetInsertionPoint();
            SetSelection(ip, ip);
            return;
        }
        clear_line();
        if (s && s->main_window_has_selection())
            s->clear_main_window_selection();
        else if (s)
            s->send_break();
        return;
    }
    case XIRR_KEY_CLEAR_BREAK:
        clear_line();
        if (s) s->send_break();
        return;
    case XIRR_KEY_CLEAR:
        clear_line();
        return;
    case XIRR_KEY_CLEAR_ABORT:
        clear_line();
        if (s) s->send_abort();
        return;
    case XIRR_KEY_PASTE:
        manual_clipboard_paste();
        return;
    default:
        break;
    }
    if (!s) return;  // the remaining actions are all the frame's
    switch (d.action) {
    case XIRR_KEY_FREEZE_PAGE_UP:
        s->lock_scroll();
        s->page_up();
        break;
    case XIRR_KEY_FREEZE_PAGE_DOWN:
        s->lock_scroll();
        s->page_down();
        break;
    case XIRR_KEY_PAGE_DOWN:
        s->page_down();
        break;
    case XIRR_KEY_FKEY:
        s->process_input_line(d.text, 0);
        s->unlock_scroll();
        break;
    case XIRR_KEY_FONT_BIGGER:
        s->size_action(XIRR_SIZE_FONT_BIGGER);
        break;
    case XIRR_KEY_FONT_SMALLER:
        s->size_action(XIRR_SIZE_FONT_SMALLER);
        break;
    case XIRR_KEY_CHANNEL_TALLER:
        s->size_action(XIRR_SIZE_CHANNEL_TALLER);
        break;
    case XIRR_KEY_CHANNEL_SHORTER:
        s->size_action(XIRR_SIZE_CHANNEL_SHORTER);
        break;
    case XIRR_KEY_POPUP:
        s->toggle_popup_window(d.number);
        break;
    case XIRR_KEY_AUTOMAP:
        s->toggle_automap();
        break;
    case XIRR_KEY_TOGGLE_SETTING: {
        xirr_input_setting which = (xirr_input_setting)d.number;
        s->set_setting(which, s->get_setting(which) == 0 ? 1 : 0);
        break;
    }
    case XIRR_KEY_UNLOCK:
        if (!s->is_scroll_unlocked())
            s->unlock_scroll();
        else if (!s->is_channel_window_scroll_unlocked())
            s->set_channel_window_scroll_unlocked(1);
        break;
    case XIRR_KEY_FREEZE:
        s->lock_scroll();
        break;
    case XIRR_KEY_AUTOMAP_SMALLER:
        s->size_action(XIRR_SIZE_AUTOMAP_SMALLER);
        break;
    case XIRR_KEY_AUTOMAP_BIGGER:
        s->size_action(XIRR_SIZE_AUTOMAP_BIGGER);
        break;
    case XIRR_KEY_INPUT_SHORTER:
        s->size_action(XIRR_SIZE_INPUT_SHORTER);
        break;
    case XIRR_KEY_INPUT_TALLER:
        s->size_action(XIRR_SIZE_INPUT_TALLER);
        break;
    default:
        break;
    }
}

void xirr_line_edit::key_down_handler(wxKeyEvent &event)
{
    // Held while a paste waits, and kept from the text control (no character comes of it now): it runs
    // later as typed then (run_held_keys).
    if (hold_key(event, XIRR_HELD_LINE_DOWN)) return;
    xirr_input_frame_services *s = xirr_get_input_services();
    xirr_key_context context;
    context.previous_held = key_held;
    context.previous_ctrl = last_key_ctrl == 1;
    context.previous_code = last_key_code;

    const xirr_key_facts key = xirr_key_facts_of(event);

    key_held = 1;
    last_key_ctrl = key.ctrl ? 1 : 0;
    last_key_code = key.code;

    context.whole_text_selected = whole_text_selected();
    if (s) {
        context.login_state = s->login_state();
        context.keypad_walking = s->get_setting(XIRR_INPUT_KEYPAD_WALKING);
        context.cmd_pushthrough = s->get_setting(XIRR_INPUT_CMD_PUSHTHROUGH);
    }
    run_decision(xirr_decide_key(key, context), event);
}

// A key from a floating window that may type a character, so that its character event is to come.
static int key_may_type(const xirr_key_facts &key)
{
    if (key.ctrl || key.alt || key.meta) return 0;
    const int32_t k = key.code;
    if ((k >= ' ' && k < 127) || (k >= 160 && k <= 255)) return 1;
    if (k == WXK_NONE) return key.unicode >= 160;
    return (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) || k == WXK_NUMPAD_SPACE ||
           (k >= WXK_NUMPAD_EQUAL && k <= WXK_NUMPAD_DIVIDE);
}

int xirr_line_edit::take_key(const wxKeyEvent &event)
{
    int native = 0;
    if (hold_key(event, XIRR_HELD_FLOATING_KEY, &native))
        return !native && key_may_type(xirr_key_facts_of(event)) ? 0 : 1;
    return run_key(event);
}

int xirr_line_edit::run_key(const wxKeyEvent &event)
{
    wxKeyEvent key(wxEVT_KEY_DOWN, event);
    key.Skip(false);
    key_down_handler(key);
    // The release goes to the floating window: counted as held, the next keypad key would not walk.
    key_held = 0;
    if (!key.GetSkipped()) return 1;
    return edit_like_the_control(key.GetKeyCode(), key.ShiftDown());
}

void xirr_line_edit::take_char(const wxKeyEvent &event)
{
    if (!hold_key(event, XIRR_HELD_FLOATING_CHAR)) type_char(event);
}

void xirr_line_edit::type_char(const wxKeyEvent &event)
{
    const wxChar c = event.GetUnicodeKey();
    if (c == WXK_NONE || c < ' ' || c == 127) return;
    insert_text(wxString(c));
}

void xirr_line_edit::key_up_handler(wxKeyEvent &event)
{
    // The release of a key held while a paste waits counts when the key has run.
    if (!hold_key(event, XIRR_HELD_LINE_UP)) key_held = 0;
    event.Skip();
}

void xirr_line_edit::process_enter()
{
    xirr_input_frame_services *s = xirr_get_input_services();
    wxString clean = xirr_sanitize_wxstring(GetValue());
    xirr_fixed_string line;
    xirr_wxstring_to_text(clean, &line);
    if (line.size() > LINE_EDIT_MAX_LINE) {
        line.text[LINE_EDIT_MAX_LINE] = 0;
        line.length = LINE_EDIT_MAX_LINE;
    }

    // Push-through keeps the line selected so the next key replaces it; a password is never kept.
    int push_through = s && !hidden_entry && s->login_state() == XIRR_LOGIN_PLAYING && s->get_setting(XIRR_INPUT_CMD_PUSHTHROUGH);
    if (push_through)
        SetSelection(-1, -1);
    else
        clear_line();

    if (!clean.empty()) history_store(clean);
    if (s) s->process_input_line(line.text, 1);
    apply_current_colors();
}

void xirr_line_edit::mouse_wheel_handler(wxMouseEvent &event)
{
    int32_t rotation = event.GetWheelRotation();
    if (rotation == 0) return;
    int32_t delta = event.GetWheelDelta();
    if (delta < 1) delta = 1;
    // Only whole steps scroll, in the direction the wheel turned; what is left of a step waits for the
    // next event (fine-grained wheels and touchpads send many small rotations).
    int64_t sum = (int64_t)wheel_rotation + rotation;
    int64_t steps = sum / delta;  // truncates toward zero: the sign of the rotation decides
    wheel_rotation = (int32_t)(sum - steps * delta);
    xirr_input_frame_services *s = xirr_get_input_services();
    if (!s || steps == 0) return;
    // A fast spin scrolls as far as it turned, within reason.
    if (steps > 10) steps = 10;
    if (steps < -10) steps = -10;
    s->lock_scroll();
    for (int64_t i = 0; i < steps; i++) s->scroll_up(3);
    for (int64_t i = 0; i > steps; i--) s->scroll_down(3);
}
