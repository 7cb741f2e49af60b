// command_button.h - xirr_button, the text button that renders its five state bitmaps from its label and
// the current button theme, and xirr_command_button, a text button that runs a command line when clicked.
//
// xirr_button re-renders whenever its size, label, highlight or the theme changes (the theme through its
// panel's change_theme, which calls render_states). Labels keep at most 400 bytes; TAB and other control
// characters are dropped when a label is set, since the label fonts have no glyph for them and a label
// is one line.
//
// A command button hands its command to an xirr_button_command_sink: the widget layer cannot see the
// frame, so the panel that owns the button passes one in (the frame's input-line processor behind it).
// Commands come from the server or from the client's own tables, so the sink runs them as server-defined
// lines: they go to the server and never run the client's local file and memory commands. Without a sink
// a click sends nothing (logged at level 2).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "image_button.h"

class wxWindow;

// Longest label and command a button keeps, in bytes.
#define XIRR_BUTTON_TEXT_MAX 400

// What a command button's click asks of the frame. Not owned by the buttons; it must outlive them.
class xirr_button_command_sink {
public:
    virtual ~xirr_button_command_sink() = default;
    // Runs line as a typed line would (echo 1 echoes it when local echo is on), as a line the server
    // defined: never the local debug commands that touch files or memory.
    virtual void run_button_command(const char *line, int echo) = 0;
    // Gives the keyboard focus back to the input line after a click in window.
    virtual void transfer_focus_main(wxWindow *window) = 0;
    // The main window leaves scroll lock and jumps to its newest line.
    virtual void unlock_scroll() = 0;
};

// Copies at most XIRR_BUTTON_TEXT_MAX bytes of text (NULL is empty) into out, which holds
// XIRR_BUTTON_TEXT_MAX + 1 bytes, dropping TAB and control characters (codes below 32 and 127); always
// terminated. Returns the length kept. Cannot fail.
int32_t xirr_button_copy_label(char *out, const char *text);

// The button theme in force, or the Blue table before the first switch; NULL only before build_themes.
const struct xirr_button_theme *xirr_current_button_theme(void);

class xirr_button : public xirr_image_button {
public:
    // An image button with an empty label and highlight 1; the state bitmaps stay at their 16 x 16
    // defaults until the first size change renders them.
    xirr_button(wxWindow *parent, wxWindowID id);
    virtual ~xirr_button();

    // Copies the label (xirr_button_copy_label; NULL is empty), then render_states.
    void set_label(const char *text);
    // 1: the theme's lit colours for the normal looks, 0: the unlit ones. Then render_states.
    void set_highlight(int flag);

    // Renders the five state bitmaps at the current window size from the label and the current theme
    // (nothing before the themes are built). Channel tabs override it.
    virtual void render_states();
    // Draws the leading characters of text that fit in the button's width less 2, centred over the
    // button (never at negative coordinates), in label_font and colour. Nothing without label_font.
    void draw_centered_label(xirr_bitmap *target, const char *text, const xirr_rgb *colour);

    // render_states when the size changed.
    void resized(int size_changed) override;

    char label[XIRR_BUTTON_TEXT_MAX + 4];  // NUL-terminated; empty at first
    int32_t highlight;                     // 1 lit (default), 0 unlit
};

class xirr_command_button : public xirr_button {
public:
    // A button with a toolkit-chosen id, empty label and command, disabled. sink may be NULL (set it
    // later with set_sink); not owned.
    explicit xirr_command_button(wxWindow *parent, xirr_button_command_sink *sink = nullptr);
    virtual ~xirr_command_button();

    void set_sink(xirr_button_command_sink *new_sink) { sink = new_sink; }
    // Empty label, empty command, disabled.
    void blank();
    // set_label(text), then the command (at most 400 bytes; NULL is empty), then set_enabled(enabled).
    void set_label_and_command(const char *text, const char *new_command, int enabled);

    // The click: unless disabled, the command goes to the sink with echo on (an empty command as an
    // empty line); then, in every case, the focus goes back to the input line and the main window
    // leaves scroll lock.
    void button_handler(wxCommandEvent &event);

    char command[XIRR_BUTTON_TEXT_MAX + 4];  // NUL-terminated; empty at first
    xirr_button_command_sink *sink;          // not owned; NULL sends nothing

private:
    wxDECLARE_EVENT_TABLE();
};
