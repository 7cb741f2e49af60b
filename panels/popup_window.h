// popup_window.h - xirr_popup_window, one server-defined text window: a floating frame around an ANSI
// display that the server diverts text into, sized in character cells.
//
// The popup manager (popup_manager.h) makes the window for a "window_create" record, and the window's
// popup button (its controller) owns it, opens it and closes it. Closing the frame with its close box only
// hides it, through the controller, so the server hears of it. A click in the window leaves the keyboard
// there, and the keys that type, edit, page or paste go on to the input line (floating_keys.h). The sizes are
// decided by the pure functions below; the frame only applies them. Main thread only.
#pragma once

#include <cstdint>

#include "floating_keys.h"
#include "frame_base.h"

class wxCloseEvent;
class wxEraseEvent;
class wxIconizeEvent;
class wxPaintEvent;
class wxSizeEvent;
class xirr_ansi_display;
class xirr_bitmap;
class xirr_font;
class xirr_panel_services;
class xirr_popup_window;
struct xirr_place_rect;

// The cell counts a popup may ask for are clamped to 1 .. XIRR_POPUP_MAX_CELLS, so a hostile size can
// neither overflow the pixel arithmetic nor ask the toolkit for a giant frame.
#define XIRR_POPUP_MAX_CELLS 500
// The command sent on opening keeps at most this many characters.
#define XIRR_POPUP_COMMAND_MAX 400

// What a popup window needs of the button that owns it.
class xirr_popup_controller {
public:
    virtual ~xirr_popup_controller() = default;
    // Tells the server, clears the button and the menu check, hides the frame.
    virtual void close_window() = 0;
    // The window is going: forget it when it is this controller's window.
    virtual void unlink_window(xirr_popup_window *window) = 0;
};

// Client size in pixels of a window of columns x rows cells for a font of cell width cw and line height
// lh: max(columns, 1) x cw + 4 wide, max(rows, 1) x lh + lh/2 + 2 high. Cell counts are clamped to
// 1 .. XIRR_POPUP_MAX_CELLS; the arithmetic is done in 64 bits and the results kept within int32.
void xirr_popup_client_size(int32_t columns, int32_t rows, int32_t cw, int32_t lh, int32_t *width, int32_t *height);
// The display's rectangle in a client area of width x height: at (2, 0), width - 4 (at least 1) wide,
// height - 2 high (22 below a height of 24).
void xirr_popup_display_rect(int32_t width, int32_t height, int32_t *x, int32_t *y, int32_t *dw, int32_t *dh);
// The two-line edge of the client area into bitmap (width x height): the inner lines x = 1, x = width - 2
// and y = height - 2 in button theme colour 3, the outer x = 0, x = width - 1, y = height - 1 in colour 0.
void xirr_popup_draw_edges(xirr_bitmap *bitmap, int32_t width, int32_t height);
// The same for the part of the client area whose top-left corner is (left, top): bitmap holds that part,
// and the lines are drawn where they cross it.
void xirr_popup_draw_edges_part(xirr_bitmap *bitmap, int32_t width, int32_t height, int32_t left, int32_t top);
// The client size a popup may have on a work area of area_w x area_h (0: unknown, no bound): the wanted
// size, each side no larger than the area's, so the window and its bitmaps never outgrow the screen
// whatever size the server asks for.
void xirr_popup_bound_client_size(int32_t *width, int32_t *height, int32_t area_w, int32_t area_h);

class xirr_popup_window : public xirr_frame {
public:
    // A hidden floating tool frame titled title above parent, named "popup window " + title, holding a
    // display with the same identifier named "popup window " + title + " display" in main_font. services
    // runs the open command and hears when the display goes; not owned, must outlive the window.
    xirr_popup_window(wxWindow *parent, wxWindowID id, const wxString &title, xirr_panel_services *services);
    // Runs release() when it has not run yet, so the controller and the frame forget the display.
    ~xirr_popup_window() override;

    // Before the window is destroyed: the controller forgets it (unlink_window) and the frame is told
    // that the display is going (services->display_closing). Runs once; later calls do nothing.
    void release();

    void change_font(xirr_font *font);
    // Stores at most XIRR_POPUP_COMMAND_MAX characters of text (NULL as empty).
    void set_command(const char *text);
    const char *get_command() const { return command; }
    // Runs the stored command as a server-defined line without echo, also when it is empty.
    void send_open_command();
    // Sizes the client area from cells (xirr_popup_client_size over the display's widest character and
    // line height), no larger than the screen's work area (xirr_popup_bound_client_size).
    void set_size_in_cells(int32_t columns, int32_t rows);
    // Sizes the frame to a stored outer size, no larger than the screen's work area.
    void set_outer_size(int32_t width, int32_t height);
    // Tells the toolkit (and through it the window manager) that the client area is at most the work area
    // of the screen that shows the window (of its parent's while hidden). The size handler holds the window
    // to that area whatever size comes; this only spares the player a drag that springs back.
    void hold_to_work_area();

    // A minimised frame is restored before it is shown. A hidden frame gives its bitmaps' pixels back
    // (its display's and text view's, and the edge pieces): what a popup holds follows what is shown.
    bool Show(bool show = true) override;

    // Places the display in the client area, held to the largest size hold_to_work_area set: a size made
    // from outside that is larger sizes the frame back, and the display never takes more.
    void size_handler(wxSizeEvent &event);
    void close_handler(wxCloseEvent &event);
    void iconize_handler(wxIconizeEvent &event);
    void paint_handler(wxPaintEvent &event);
    void erase_handler(wxEraseEvent &event);

    xirr_ansi_display *display;                 // child window, destroyed with the frame
    xirr_popup_controller *controller = nullptr;  // the owning button; not owned; NULL when unlinked
    xirr_panel_services *services;              // not owned

private:
    // hold_to_work_area with the area already known.
    void hold_to(const xirr_place_rect &area);
    char command[XIRR_POPUP_COMMAND_MAX + 1];
    int32_t released = 0;
    // The keys the window does not use go to the input line.
    xirr_floating_keys keys;
    // The edges are drawn piece by piece (the strips beside and below the display) into this bitmap,
    // resized to each piece: a few kilobytes, never a bitmap of the whole client area. Owned; made on
    // the first paint.
    xirr_bitmap *edge_piece = nullptr;
    wxDECLARE_EVENT_TABLE();
};
