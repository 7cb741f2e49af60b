// line_edit.h - xirr_line_edit, the text control the player types into, and the table that turns its
// special keys into client actions.
//
// The line edit keeps the three command histories (xirr_command_history), hides what is typed while the
// server asks for a password, and maps keys: keypad walking, history recall, scrolling of the main
// window, font and panel shortcuts, function-key names for the server, and Enter, which hands the line to
// the frame. It reaches the frame only through the services of input_hooks.h.
//
// Hidden (password) entry: the line is never echoed, stored in the history, logged, left selected or
// copied, and the control is cleared after Enter.
//
// Main thread only.
#pragma once

#include <wx/textctrl.h>

#include <cstdint>

#include "clipboard.h"
#include "command_history.h"
#include "held_keys.h"
#include "input_hooks.h"

class wxFont;

// ---- [the key table] ----------------------------------------------------------------------------

// What a key does. Each consumed action is carried out by the line edit; XIRR_KEY_PASS hands the event
// to the text control unchanged and XIRR_KEY_DEFAULT does the default step (unlock the main window unless
// locking scrollback is on, then hand the event on).
enum xirr_key_action : int32_t {
    XIRR_KEY_DEFAULT,
    XIRR_KEY_PASS,
    XIRR_KEY_NOTHING,            // consumed without effect
    XIRR_KEY_WALK,               // keypad walking: unlock, send text with echo
    XIRR_KEY_WALK_HELD,          // keypad key while the previous key is held: consumed, nothing sent
    XIRR_KEY_PUSH_HOME,          // push-through line: insertion point to the start, selection removed
    XIRR_KEY_PUSH_UP,            // push-through line: to the end, history up twice
    XIRR_KEY_ENTER,              // unlock, process the line
    XIRR_KEY_ESCAPE,
    XIRR_KEY_HOME,
    XIRR_KEY_END,
    XIRR_KEY_HISTORY_UP,
    XIRR_KEY_HISTORY_DOWN,
    XIRR_KEY_FREEZE_PAGE_UP,     // lock, page up
    XIRR_KEY_FREEZE_PAGE_DOWN,   // lock, page down
    XIRR_KEY_PAGE_DOWN,
    XIRR_KEY_FKEY,               // send text without echo, unlock
    XIRR_KEY_FONT_BIGGER,
    XIRR_KEY_FONT_SMALLER,
    XIRR_KEY_CHANNEL_TALLER,
    XIRR_KEY_CHANNEL_SHORTER,
    XIRR_KEY_POPUP,              // toggle popup window number
    XIRR_KEY_AUTOMAP,            // toggle the automap
    XIRR_KEY_TOGGLE_SETTING,     // number is an xirr_input_setting
    XIRR_KEY_COPY_OR_CLEAR,      // Ctrl+C
    XIRR_KEY_CLEAR_BREAK,        // Ctrl+D
    XIRR_KEY_CLEAR,              // Ctrl+K
    XIRR_KEY_UNLOCK,             // Ctrl+Q
    XIRR_KEY_FREEZE,             // Ctrl+S, Ctrl+Z
    XIRR_KEY_PASTE,              // Ctrl+V
    XIRR_KEY_AUTOMAP_SMALLER,
    XIRR_KEY_AUTOMAP_BIGGER,
    XIRR_KEY_INPUT_SHORTER,
    XIRR_KEY_INPUT_TALLER,
    XIRR_KEY_CLEAR_ABORT,        // Ctrl+backslash
};

// One key-down as the table sees it.
struct xirr_key_facts {
    int32_t code = 0;     // toolkit key code (letters upper case)
    int32_t unicode = 0;  // the toolkit's character for the key at key-down (letters upper case); 0 none
    int ctrl = 0, shift = 0, alt = 0, meta = 0;
};

// The facts of a key event (key-down, or the key hook that comes before it).
xirr_key_facts xirr_key_facts_of(const wxKeyEvent &event);

// What the table needs to know besides the key.
struct xirr_key_context {
    int previous_held = 0;        // the previous key-down had no key-up yet
    int previous_ctrl = 0;        // ... and had Control
    int32_t previous_code = -1;   // ... and this key code
    int whole_text_selected = 0;  // the whole, non-empty text is selected (push-through)
    int32_t login_state = XIRR_LOGIN_NONE;
    int32_t keypad_walking = 0;
    int32_t cmd_pushthrough = 0;
};

struct xirr_key_decision {
    xirr_key_action action = XIRR_KEY_DEFAULT;
    int32_t number = 0;          // popup number or setting
    char text[16] = {0};         // walking word or function-key name
};

// The decision for one key-down. Pure: no toolkit calls, no services. A modifier or lock key on its own
// (Shift, Control, Alt, Meta, Super, AltGr, Caps Lock, Num Lock, Scroll Lock) is XIRR_KEY_PASS: it never
// takes the default step, which would unlock the main window before the combination it starts.
xirr_key_decision xirr_decide_key(const xirr_key_facts &key, const xirr_key_context &context);

// Whether a key pressed in a floating window (a popup window, the floating map) belongs to the input
// line: a printable character, Enter, Backspace, one of the line's editing keys (Delete, the arrows,
// Home, End and their keypad forms, the keypad's digits and signs, which walk), a function key, Control
// with a digit (a popup's key), a paging key (PageUp, PageDown, with or without Control, and Control with
// Up or Down: they page the main text) or a paste key (Control+V, Shift+Insert and its keypad form).
// Those windows type, edit and scroll nothing by key, so these keys take the keyboard back to the input
// line. Escape, Tab, every other Control combination and every key with Alt or Meta stay with the
// window. Pure.
int xirr_key_for_input_line(const xirr_key_facts &key);

// The keypad-walking word of a key code ("southwest" for the keypad's 1 ...), or NULL.
const char *keypad_direction_command(int32_t code);
// The function-key name of F1..F12 with the modifiers ("f01", "cf05", "sf12"): Control or Meta give
// "c", else Alt gives no name, else Shift gives "s". 1 with name (at least 5 bytes) filled; 0 when the
// key has no name.
int fkey_name_for_event(const xirr_key_facts &key, char *name, int name_size);

// ---- [the control] ------------------------------------------------------------------------------

class xirr_line_edit : public wxTextCtrl {
public:
    // Multi-line, rich, process Enter, selection kept visible, no border; empty.
    xirr_line_edit(wxWindow *parent, wxWindowID id, const wxString &name);

    // Entry colours: white on (64,64,64) in the main font; hidden entry paints the text like the
    // background.
    void apply_entry_colors();
    void set_normal_entry();
    void set_hidden_entry();
    // 1 unless in hidden entry.
    int echo_enabled() const { return hidden_entry ? 0 : 1; }
    // The main font (not owned; NULL keeps the toolkit's font).
    void change_font(const wxFont *font);

    // History sets: 0 connection closed, 1 connecting, 2 logged in.
    void history_select_set(int set);
    void history_up();
    void history_down();
    void history_store(const wxString &line);
    // "//history": the current set's recent commands printed as a client message.
    void history_list();

    // Pastes the clipboard at the insertion point, or over the selection. The text comes later, from the
    // main loop (clipboard.h): until it has come, or the paste has given up, every key that reaches the
    // line waits with it (held_keys.h), and then runs in the order typed, after the pasted text, as a key
    // typed then runs: the key table, then the text control's own editing.
    void manual_clipboard_paste();
    // 1 while a paste waits for its text.
    int paste_pending() const { return paste.pending(); }

    // A key pressed in a floating window that belongs to the input line (xirr_key_for_input_line), as
    // its key-down or key hook: runs through the key table as if typed here, and the text control's own
    // edit of Backspace, Delete, Left and Right, and its paste (Shift+Insert), is done here too (through
    // manual_clipboard_paste, as the control's paste event is). 1 when the key is done; 0 when it types
    // a character, which the toolkit reports next as that window's character event: take_char types it.
    // The key's release goes to the window it was pressed in, so the line counts it as released. While
    // a paste waits, the key is held (manual_clipboard_paste) and runs later as typed in the line: 1,
    // unless the toolkit has no record of the press (an event the program made), which is held as it
    // came: 0 when it may type a character (which is then held too), else 1.
    int take_key(const wxKeyEvent &event);
    // A character event from a floating window (see take_key): its character is typed at the insertion
    // point, over the selection (held while a paste waits). Anything that is not a printable character
    // is ignored.
    void take_char(const wxKeyEvent &event);
    // Sends a command as keypad walking does (unlock, echo).
    void send_keypad_command(const char *command);

    // Event handlers, public so tests can drive them with synthetic events.
    void key_down_handler(wxKeyEvent &event);
    void key_up_handler(wxKeyEvent &event);
    void char_handler(wxKeyEvent &event);
    void mouse_wheel_handler(wxMouseEvent &event);
    // The middle button pastes the primary selection where it was pressed.
    void middle_down_handler(wxMouseEvent &event);
    void process_enter();

    // For tests and diagnostics.
    const xirr_command_history &history() const { return commands; }
    int is_hidden_entry() const { return hidden_entry; }

private:
    void apply_current_colors();
    void show_text(const std::string &utf8);
    void clear_line();
    // Inserts text at the insertion point, or in place of the selection.
    void insert_text(const wxString &text);
    // The text control's own edit of Backspace, Delete, Left and Right (and their keypad forms), and its
    // paste, Shift+Insert; 0 for any other key.
    int edit_like_the_control(int32_t code, int shift);
    int whole_text_selected();
    void escape_action();
    void run_decision(const xirr_key_decision &d, wxKeyEvent &event);
    void paste_event(wxClipboardTextEvent &event);
    void copy_event(wxClipboardTextEvent &event);
    // take_key's work: the key through the table, then the text control's own edit.
    int run_key(const wxKeyEvent &event);
    // A printable character at the insertion point, over the selection (take_char's work).
    void type_char(const wxKeyEvent &event);
    void begin_paste(int primary);
    static void paste_arrived(void *context, int got, const wxString &text);
    // Keeps a key event while a paste waits, with the toolkit's record of the press for a key-down or a
    // key handed on (native_keys.h). 1: kept (*native set to whether the record was, when native is not
    // NULL). 0: no paste waits, or it waited with the queue full and was given up (logged) with the keys
    // kept so far run: the caller runs this one at once.
    int hold_key(const wxKeyEvent &event, xirr_held_kind kind, int *native = nullptr);
    // Runs the held keys in order, until none is left or one of them begins a paste of its own: a press
    // with its toolkit record is delivered to the line again, as typed there now; one without runs
    // through the handler it came to.
    void run_held_keys();

    xirr_command_history commands;
    int32_t hidden_entry = 0;
    int32_t key_held = 0;
    int32_t last_key_ctrl = -1;
    int32_t last_key_code = -1;
    int32_t wheel_rotation = 0;  // rotation not yet worth a whole step, -delta < it < delta
    const wxFont *font = nullptr;
    xirr_clipboard_paste paste;
    xirr_held_keys held;

    wxDECLARE_EVENT_TABLE();
};
