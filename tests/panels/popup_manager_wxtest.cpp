// popup_manager_wxtest.cpp - the popup manager with real windows and buttons against the recording frame
// services: what "window_create" makes and refuses, the Popups entries and their order, the lines the
// server hears on opening and closing, geometry kept through the services, and destruction (also from
// inside a window's own handler, and with text diverted into it).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "ansi_display.h"
#include "bitmap.h"
#include "display_text.h"
#include "font.h"
#include "panel_services_fake.h"
#include "popup_manager.h"
#include "window_placement.h"
#include "popup_window.h"
#include "scroll_thumb.h"
#include "test_env.h"
#include "textctrl.h"
#include "themes.h"
#include "wx_env.h"

namespace {

// Services whose line runner can act like the frame (a line that ends the connection, for one).
struct services_with_hook : qtest::fake_panel_services {
    std::function<void(const std::string &)> on_line;
    void process_input_line(const char *l, int echo, int origin) override
    {
        qtest::fake_panel_services::process_input_line(l, echo, origin);
        if (on_line) on_line(l ? l : "");
    }
};

// A key pressed while window holds the keyboard, as the toolkit reports it: first the key hook, which
// goes on up to the window's frame; true when a handler took it.
bool hook_taken(wxWindow *window, int code, bool ctrl = false)
{
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = code;
    hook.m_uniChar = code;
    hook.SetControlDown(ctrl);
    hook.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(hook);
}
// Then, for a hook let go on, the character the key typed; true when a handler took it.
bool character_taken(wxWindow *window, wchar_t typed)
{
    wxKeyEvent ch(wxEVT_CHAR);
    ch.m_keyCode = typed;
    ch.m_uniChar = typed;
    ch.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(ch);
}

class PopupManager : public testing::Test {
protected:
    services_with_hook services;
    xirr_popup_manager *manager = nullptr;

    void SetUp() override
    {
        build_themes();
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        manager = new xirr_popup_manager(qtest::parent_frame(), &services);
        manager->set_geometry(0, 500, 400, 27);
        qtest::set_log_level(2);
        qtest::clear_log();
    }
    void TearDown() override
    {
        delete manager;
        wxTheApp->ProcessIdle();
    }

    void define(const std::string &name, const std::string &rest = "Title\n10 5\n\n")
    {
        manager->create_window((name + "\n" + rest).c_str());
    }
    std::string menu_labels()
    {
        std::string out;
        for (auto &e : services.menu) out += e.label + "(" + std::to_string(e.id) + (e.checked ? ",x" : "") + ") ";
        return out;
    }
    // The services' screen (what the opening's edge checks use) becomes the test display's work area.
    xirr_place_rect use_work_area()
    {
        const xirr_place_rect area = xirr_work_area_of(qtest::parent_frame());
        services.screen_w = area.x + area.w;
        services.screen_h = area.y + area.h;
        return area;
    }
    // Shows w with its button, as a player does; the button, to close it again, goes to *button.
    static void show_with_button(xirr_popup_window *w, xirr_popup_button **button)
    {
        ASSERT_NE(w, nullptr);
        *button = dynamic_cast<xirr_popup_button *>(w->controller);
        ASSERT_NE(*button, nullptr);
        (*button)->toggle_state();
        ASSERT_TRUE(w->IsShown());
    }
    // Paints of a text view so far: into its bitmap or straight into its own window.
    static int64_t paints_of(xirr_textctrl *text) { return text->paints.whole + text->paints.partial; }
    // Pumps the toolkit (at most two seconds) until a shown window's text view has painted.
    static void paint_until_drawn(xirr_popup_window *w, xirr_textctrl *text)
    {
        for (int i = 0; i < 200 && paints_of(text) == 0; i++) {
            w->Update();
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
    std::string lines()
    {
        std::string out;
        for (auto &l : services.lines)
            out += "[" + l.text + "|echo " + std::to_string(l.echo) + "|" +
                   (l.origin == XIRR_INPUT_FROM_SERVER ? "server" : "player") + "]";
        return out;
    }
};

TEST_F(PopupManager, RefusedDefinitionsMakeNothingAndSayWhy)
{
    const struct {
        std::string payload, logged;
    } cases[] = {
        {"inv", "no name."},
        {"inv\nInventory", "no title."},
        {"inv\nInventory\n40 20", "no size."},
        {"inv\nInventory\n40 20\ninventory", "no command."},
        {std::string(100, 'n') + "\nT\n1 1\n\n", "name of 100 characters is longer than 99"},
    };
    for (const auto &c : cases) {
        qtest::clear_log();
        manager->create_window(c.payload.c_str());
        EXPECT_TRUE(qtest::log_has(c.logged)) << c.logged << "\n" << qtest::log_text();
    }
    EXPECT_EQ(manager->window_count(), 0);
    EXPECT_TRUE(services.menu.empty());
    EXPECT_TRUE(services.geometry_writes.empty());

    // 99 characters is the longest name, and it is stored whole.
    std::string longest(99, 'n');
    define(longest);
    EXPECT_NE(manager->find_window(longest.c_str()), nullptr);
    EXPECT_EQ(services.geometry_writes.back(), longest);
}

TEST_F(PopupManager, NewWindowIsHiddenWithAPopupDisplayAndItsButtonInTheRow)
{
    define("inv", "Inventory\n40 20\ninventory\nnoscroll nowrap\n");
    xirr_popup_window *w = manager->find_window("inv");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(w->GetTitle(), "Inventory");
    EXPECT_EQ(w->GetName(), "popup window Inventory");
    EXPECT_EQ(w->display->GetName(), "popup window Inventory display");
    EXPECT_STREQ(w->get_command(), "inventory");
    EXPECT_EQ(manager->find_display("inv"), w->display);
    EXPECT_EQ(manager->find_display("INV"), nullptr);  // names keep their case
    // The three settings only popup displays have, and the two options.
    EXPECT_EQ(w->display->framed, 0);
    EXPECT_EQ(w->display->scroll_lock_disabled, 1);
    EXPECT_EQ(w->display->get_textctrl()->top_down, 1);
    EXPECT_EQ(w->display->scrollbar_shown, 0);
    // Sized from cells: 40 x cw + 4 by 20 x lh + lh / 2 + 2.
    int32_t cw = 0, lh = 0;
    w->display->get_textctrl()->get_max_char_size(&cw, &lh);
    EXPECT_EQ(w->GetClientSize(), wxSize(40 * cw + 4, 20 * lh + lh / 2 + 2));
    // Stored at once with the cells.
    xirr_popup_geometry g = services.geometries["inv"];
    EXPECT_EQ(g.columns, 40);
    EXPECT_EQ(g.rows, 20);
    ASSERT_NE(manager->visible_list, nullptr);
    EXPECT_STREQ(manager->visible_list->name, "inv");
    EXPECT_STREQ(manager->visible_list->label, "inv");
    EXPECT_EQ(manager->visible_list->toggle_mode, 1);
    // The row: squares of height - 7 from (x + 4, y + 4).
    EXPECT_EQ(manager->visible_list->GetPosition(), wxPoint(4, 504));
    EXPECT_EQ(manager->visible_list->GetSize(), wxSize(20, 20));
}

// A popup keeps the keyboard after a click, but types nothing: a key that types or edits a line goes to
// the input line from whichever of its windows holds the keyboard, and so does the character it types,
// and so do the paging and paste keys; the other Control combinations stay with the popup.
TEST_F(PopupManager, KeysThePopupDoesNotUseGoToTheInputLineWithTheirCharacters)
{
    define("who", "Who is on\n36 10\nwho\n");
    xirr_popup_window *w = manager->find_window("who");
    ASSERT_NE(w, nullptr);
    for (wxWindow *holder : {(wxWindow *)w->display->get_textctrl(), (wxWindow *)w->display}) {
        SCOPED_TRACE(std::string(wxString(holder->GetClassInfo()->GetClassName()).utf8_str()));
        services.input_line_keys.clear();
        services.input_line_chars.clear();
        // A letter: the input line runs the key and leaves the character to its text control.
        services.input_line_key_done = 0;
        EXPECT_FALSE(hook_taken(holder, 'S')) << "let go on, so that its character comes";
        EXPECT_TRUE(character_taken(holder, L's'));
        // Enter is done in the input line: nothing more is due.
        services.input_line_key_done = 1;
        EXPECT_TRUE(hook_taken(holder, WXK_RETURN));
        EXPECT_FALSE(character_taken(holder, 13));
        // Paging and paste are done in the input line too.
        EXPECT_TRUE(hook_taken(holder, WXK_PAGEDOWN));
        EXPECT_TRUE(hook_taken(holder, 'V', true));
        EXPECT_FALSE(character_taken(holder, 22));
        // The popup's own: no key, no character handed on.
        EXPECT_FALSE(hook_taken(holder, 'C', true));
        EXPECT_FALSE(character_taken(holder, 3));
        EXPECT_EQ(services.input_line_keys, (std::vector<int32_t>{'S', WXK_RETURN, WXK_PAGEDOWN, 'V'}));
        EXPECT_EQ(services.input_line_chars, (std::vector<int32_t>{'s'}));
    }
}

TEST_F(PopupManager, NameWithATabIsFoundByItsWholeNameThoughTheLabelDropsTheTab)
{
    define("Bag\tof holding");
    ASSERT_NE(manager->find_window("Bag\tof holding"), nullptr);
    EXPECT_EQ(manager->find_window("Bagof holding"), nullptr);
    EXPECT_STREQ(manager->visible_list->label, "Bagof holding");
    define("Bag\tof holding");  // still a duplicate
    EXPECT_EQ(manager->window_count(), 1);
    manager->toggle_window(1);
    EXPECT_EQ(services.lines.front().text, "qxlwindow open Bag\tof holding");
    EXPECT_EQ(services.menu.front().label, "Bagof holding");
}

TEST_F(PopupManager, DuplicateNameChangesNothing)
{
    define("inv", "Inventory\n40 20\ninventory\n");
    size_t writes = services.geometry_writes.size();
    define("inv", "Other\n1 1\nother\nmenuonly\n");
    EXPECT_EQ(manager->window_count(), 1);
    EXPECT_EQ(manager->find_window("inv")->GetTitle(), "Inventory");
    EXPECT_EQ(services.menu.size(), 1u);
    EXPECT_EQ(services.geometry_writes.size(), writes);
}

TEST_F(PopupManager, MenuShowsTheNewestFirstAndEntriesToggleTheirOwnWindow)
{
    define("A");
    define("B", "B\n1 1\n\nmenuonly\n");
    define("Salt & Pepper");
    EXPECT_EQ(menu_labels(), "Salt && Pepper(96) B(95) A(94) ");
    EXPECT_EQ(services.menu_count, 3);
    EXPECT_FALSE(manager->find_window("B") == nullptr);
    EXPECT_FALSE(manager->menu_only_list->IsShown());

    manager->menu_selected(94);  // the entry labelled A
    EXPECT_TRUE(manager->find_window("A")->IsShown());
    EXPECT_FALSE(manager->find_window("Salt & Pepper")->IsShown());
    EXPECT_EQ(menu_labels(), "Salt && Pepper(96) B(95) A(94,x) ");
    manager->menu_selected(96);
    EXPECT_TRUE(manager->find_window("Salt & Pepper")->IsShown());
    manager->menu_selected(94);
    EXPECT_FALSE(manager->find_window("A")->IsShown());
    EXPECT_EQ(menu_labels(), "Salt && Pepper(96,x) B(95) A(94) ");
    manager->menu_selected(97);  // no such entry
    manager->menu_selected(93);
    EXPECT_EQ(services.lines.size(), 5u);  // two openings (the line and the command each) and one closing
}

TEST_F(PopupManager, CtrlDigitCountsTheRowNewestFirstThenTheMenuOnlyWindows)
{
    define("A");
    define("B", "B\n1 1\n\nmenuonly\n");
    define("C");
    manager->toggle_window(1);
    EXPECT_TRUE(manager->find_window("C")->IsShown());
    manager->toggle_window(3);
    EXPECT_TRUE(manager->find_window("B")->IsShown());
    manager->toggle_window(0);
    manager->toggle_window(4);
    EXPECT_FALSE(manager->find_window("A")->IsShown());
}

TEST_F(PopupManager, OpeningAndClosingTellTheServerAsServerLinesWithoutEcho)
{
    define("m", "Menu Only\n10 10\n\nmenuonly\n");
    define("inv", "Inventory\n40 20\ninventory\n");
    manager->find_window("m")->display->append_plain_text("kept\n");
    manager->toggle_window(2);
    EXPECT_EQ(lines(), "[qxlwindow open m|echo 0|server][|echo 0|server]");
    EXPECT_EQ(services.focus_transfers, 1);
    services.lines.clear();
    manager->toggle_window(1);
    EXPECT_EQ(lines(), "[qxlwindow open inv|echo 0|server][inventory|echo 0|server]");
    EXPECT_EQ(manager->visible_list->state, XIRR_BUTTON_PRESSED);

    // The close box only hides, through the button, and the server hears it.
    services.lines.clear();
    xirr_popup_window *m = manager->find_window("m");
    m->Close();
    EXPECT_EQ(lines(), "[qxlwindow close m|echo 0|server]");
    EXPECT_FALSE(m->IsShown());
    EXPECT_EQ(manager->find_window("m"), m);
    manager->toggle_window(2);
    EXPECT_TRUE(m->IsShown());
    EXPECT_NE(qtest::display_text(m->display).find("kept"), std::string::npos);

    // Closing from the button.
    services.lines.clear();
    manager->toggle_window(1);
    EXPECT_EQ(lines(), "[qxlwindow close inv|echo 0|server]");
    EXPECT_EQ(manager->visible_list->state, XIRR_BUTTON_NORMAL);
}

TEST_F(PopupManager, SeventeenthWindowHasNoMenuEntryAndTheSixtyFifthIsRefused)
{
    for (int i = 1; i <= 17; i++) define("w" + std::to_string(i));
    EXPECT_EQ(services.menu.size(), 16u);
    EXPECT_EQ(services.menu_count, 16);
    EXPECT_EQ(services.menu.front().label, "w16");
    EXPECT_EQ(services.menu.front().id, 109);
    EXPECT_TRUE(qtest::log_has("xirr_mw::add_popup_menu_item : too many popup windows!\n"));
    // The seventeenth is complete otherwise: a button in the row that opens it.
    ASSERT_NE(manager->find_window("w17"), nullptr);
    manager->toggle_window(1);
    EXPECT_TRUE(manager->find_window("w17")->IsShown());

    for (int i = 18; i <= 64; i++) define("w" + std::to_string(i));
    EXPECT_EQ(manager->window_count(), 64);
    qtest::clear_log();
    define("w65");
    EXPECT_EQ(manager->window_count(), 64);
    EXPECT_EQ(manager->find_window("w65"), nullptr);
    EXPECT_TRUE(qtest::log_has("too many popup windows (64), 'w65' refused")) << qtest::log_text();
}

TEST_F(PopupManager, StoredGeometryPlacesTheWindowAndIsKeptEveryWayItChanges)
{
    xirr_popup_geometry stored;
    stored.x = 120;
    stored.y = 130;
    stored.width = 300;
    stored.height = 200;
    services.geometries["inv"] = stored;
    define("inv", "Inventory\n40 20\ninventory\n");
    xirr_popup_window *w = manager->find_window("inv");
    EXPECT_EQ(w->GetSize(), wxSize(300, 200));
    EXPECT_EQ(services.geometries["inv"].x, 120);
    EXPECT_EQ(services.geometries["inv"].columns, 40);

    w->SetSize(210, 220, 310, 240);
    manager->save_window_geometry();
    xirr_popup_geometry saved = services.geometries["inv"];
    EXPECT_EQ(saved.x, w->GetPosition().x);
    EXPECT_EQ(saved.y, w->GetPosition().y);
    EXPECT_EQ(saved.width, 310);
    EXPECT_EQ(saved.height, 240);
    EXPECT_EQ(saved.columns, 40);
    EXPECT_EQ(saved.rows, 20);

    manager->menu_selected(XIRR_POPUP_MENU_RESET);
    xirr_popup_geometry reset = services.geometries["inv"];
    EXPECT_EQ(reset.x, 0);
    EXPECT_EQ(reset.y, 0);
    EXPECT_EQ(reset.width, 0);
    EXPECT_EQ(reset.height, 0);
    EXPECT_EQ(reset.columns, 40);
    int32_t cw = 0, lh = 0;
    w->display->get_textctrl()->get_max_char_size(&cw, &lh);
    EXPECT_EQ(w->GetClientSize(), wxSize(40 * cw + 4, 20 * lh + lh / 2 + 2));
}

TEST_F(PopupManager, OpeningBringsAFrameNearlyOffTheDisplayBackTo48)
{
    xirr_popup_geometry stored;
    stored.x = 700;
    stored.y = -5;
    services.geometries["inv"] = stored;
    services.screen_w = 800;
    services.screen_h = 600;
    define("inv");
    manager->toggle_window(1);
    EXPECT_TRUE(qtest::log_has("Y value -5 too near display edge 600, resetting.")) << qtest::log_text();
    EXPECT_FALSE(qtest::log_has("X value"));
}

// A saved place and size that the edge check lets stand but that leave part of the window off the screen
// (from a larger screen, or a window grown past the edge) open fully inside the work area, moved only as
// far as needed, and no larger than it.
TEST_F(PopupManager, OpeningPutsTheWholeWindowInsideTheWorkArea)
{
    const xirr_place_rect area = use_work_area();
    ASSERT_GT(area.w, 200);
    ASSERT_GT(area.h, 200);
    struct row {
        const char *name;
        int32_t x, y, width, height;
    } rows[] = {
        {"hanging over the right and bottom edges", area.x + area.w - 200, area.y + area.h - 60, 300, 200},
        {"larger than the screen", area.x + 10, area.y + 10, area.w + 400, area.h + 300},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        xirr_popup_geometry stored;
        stored.x = r.x;
        stored.y = r.y;
        stored.width = r.width;
        stored.height = r.height;
        std::string name = r.width > area.w ? "big" : "edge";
        services.geometries[name] = stored;
        define(name);
        xirr_popup_window *w = manager->find_window(name.c_str());
        xirr_popup_button *b = nullptr;
        ASSERT_NO_FATAL_FAILURE(show_with_button(w, &b));
        wxRect got = w->GetScreenRect();
        EXPECT_GE(got.x, area.x);
        EXPECT_GE(got.y, area.y);
        EXPECT_LE(got.x + got.width, area.x + area.w);
        EXPECT_LE(got.y + got.height, area.y + area.h);
        if (name == "edge") {
            EXPECT_EQ(got.x + got.width, area.x + area.w) << "moved only as far as needed";
            EXPECT_EQ(got.width, 300);
        } else {
            EXPECT_EQ(got.width, area.w);
            EXPECT_EQ(got.height, area.h);
        }
    }
}

// A window asking for as many cells as a record may (500 x 500, some 4000 x 9500 pixels) is made no
// larger than the work area before it is ever shown, holds no pixels while hidden, holds only its text
// view's (no larger than the screen) once shown and painted, and gives them back when closed. The
// character's record keeps the cells and "sized from the cells".
TEST_F(PopupManager, AWindowLargerThanTheScreenIsBoundedFromTheStartAndHoldsPixelsOnlyWhileShown)
{
    const xirr_place_rect area = use_work_area();
    ASSERT_GT(area.w, 200);
    ASSERT_GT(area.h, 200);
    define("huge", "Huge\n500 500\nlook\n");
    xirr_popup_window *w = manager->find_window("huge");
    ASSERT_NE(w, nullptr);
    const wxSize client = w->GetClientSize();
    EXPECT_LE(client.x, area.w);
    EXPECT_LE(client.y, area.h);
    EXPECT_GT(client.x, 200);  // still as large as the screen allows
    const xirr_popup_geometry stored = services.geometries["huge"];
    EXPECT_EQ(stored.columns, 500);
    EXPECT_EQ(stored.rows, 500);
    EXPECT_EQ(stored.width, 0);

    xirr_bitmap *display_pixels = w->display->bitmap;
    xirr_bitmap *text_pixels = w->display->get_textctrl()->bitmap;
    w->display->append_plain_text("a line of the listing\n");
    EXPECT_EQ(display_pixels->screen_bytes(), 0);
    EXPECT_EQ(text_pixels->screen_bytes(), 0);

    xirr_popup_button *b = nullptr;
    ASSERT_NO_FATAL_FAILURE(show_with_button(w, &b));
    paint_until_drawn(w, w->display->get_textctrl());
    EXPECT_GT(paints_of(w->display->get_textctrl()), 0) << "the text view never painted";
    const int64_t text_bytes = text_pixels->screen_bytes();
    // A view drawn straight into its own window holds no pixels; through its bitmap, a row of the buffer
    // holds at most the work area's width (and cairo's padding of 4-byte pixels).
    EXPECT_LE(text_bytes, ((int64_t)area.w * 4 + 64) * area.h);
    // The display's own area lies wholly under its text view and scroll bar: it never paints.
    EXPECT_EQ(display_pixels->screen_bytes(), 0);

    b->toggle_state();
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(text_pixels->screen_bytes(), 0);
}

// The X window titled `title` (a child of the root, as there is no window manager), or 0.
static Window x_window_titled(Display *d, const char *title)
{
    Window root, parent, *children = nullptr, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char *name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// A shown window made larger than the screen from outside (a window manager, a player's drag: any size no
// record asked for) is held to the work area as a record's size is: it is sized back, and neither its
// display nor its text view ever holds more than a screen's pixels on the way.
TEST_F(PopupManager, AWindowResizedFromOutsideBeyondTheScreenIsHeldToTheWorkArea)
{
    const xirr_place_rect area = use_work_area();
    ASSERT_GT(area.w, 200);
    ASSERT_GT(area.h, 200);
    define("who", "Who is on now\n40 10\nwho\n");
    xirr_popup_window *w = manager->find_window("who");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 40; i++) w->display->append_plain_text("a line of the listing, long enough to show\n");
    xirr_popup_button *b = nullptr;
    ASSERT_NO_FATAL_FAILURE(show_with_button(w, &b));
    xirr_bitmap *text_pixels = w->display->get_textctrl()->bitmap;
    paint_until_drawn(w, w->display->get_textctrl());
    ASSERT_GT(paints_of(w->display->get_textctrl()), 0) << "the text view never painted";

    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window xid = 0;
    for (int i = 0; i < 100 && !xid; i++) {
        xid = x_window_titled(d, "Who is on now");
        if (!xid) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
    ASSERT_NE(xid, 0u);
    XResizeWindow(d, xid, 8000, 8000);
    XFlush(d);
    // The size comes back to the toolkit, is held and asked back; every paint on the way is drawn. The
    // largest the text view held is what counts.
    int64_t most_bytes = 0;
    wxSize largest_display;
    for (int i = 0; i < 150; i++) {
        wxTheApp->Yield(true);
        w->Update();
        most_bytes = std::max(most_bytes, text_pixels->screen_bytes());
        const wxSize shown = w->display->GetSize();
        if (shown.x * (int64_t)shown.y > largest_display.x * (int64_t)largest_display.y) largest_display = shown;
        if (i > 20 && qtest::log_has("held to the work area") && w->GetClientSize().x <= area.w) break;
        wxMilliSleep(20);
    }
    XCloseDisplay(d);
    const wxSize client = w->GetClientSize();
    EXPECT_LE(client.x, area.w);
    EXPECT_LE(client.y, area.h);
    EXPECT_LE(largest_display.x, area.w);
    EXPECT_LE(largest_display.y, area.h);
    // A row of the buffer holds at most the work area's width (and cairo's padding of 4-byte pixels).
    EXPECT_LE(most_bytes, ((int64_t)area.w * 4 + 64) * area.h);
    EXPECT_LE(text_pixels->screen_bytes(), ((int64_t)area.w * 4 + 64) * area.h);
    EXPECT_EQ(w->display->bitmap->screen_bytes(), 0);
    EXPECT_TRUE(qtest::log_has("8000 x 8000 held to the work area")) << qtest::log_text();

    b->toggle_state();
    EXPECT_EQ(text_pixels->screen_bytes(), 0);
}

// A popup's scroll bar tells the truth after every size change, one step or many, made by the toolkit or
// from outside (a window manager's maximise and restore, or a size set by another program, is one step
// from outside): the thumb drawn is the share of the text the view shows, the whole track while all of
// it fits.
TEST_F(PopupManager, ScrollBarThumbIsTheShareOfTheTextShownAfterEverySizeChange)
{
    define("who", "Who is on now\n40 10\nwho\n");
    xirr_popup_window *w = manager->find_window("who");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 50; i++) w->display->append_plain_text(("player " + std::to_string(i) + "\n").c_str());
    w->display->refresh_display();
    xirr_popup_button *b = nullptr;
    ASSERT_NO_FATAL_FAILURE(show_with_button(w, &b));
    xirr_textctrl *text = w->display->get_textctrl();
    xirr_ansi_scrollbar *bar = w->display->get_scrollbar();
    const int lines = text->current_line + 1;

    struct row {
        const char *what;
        int outside;  // 1 from outside, 0 by the toolkit
        int steps;
        int width, height;
    };
    // Grown, everything fits (the thumb fills the track); shrunk, some 17 rows of 51 show.
    const row rows[] = {
        {"grown from outside in one step", 1, 1, 700, 1100},
        {"shrunk from outside in one step", 1, 1, 400, 300},
        {"grown from outside in one step again", 1, 1, 700, 1100},
        {"shrunk from outside in many steps", 1, 8, 400, 300},
        {"grown from outside in many steps", 1, 8, 700, 1100},
        {"shrunk by the toolkit in one step", 0, 1, 400, 300},
        {"grown by the toolkit in one step", 0, 1, 700, 1100},
        {"shrunk from outside in one step, last", 1, 1, 400, 300},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const wxSize from = w->GetSize();
        for (int k = 1; k <= r.steps; k++) {
            const int sw = from.x + (r.width - from.x) * k / r.steps, sh = from.y + (r.height - from.y) * k / r.steps;
            ASSERT_TRUE(r.outside ? qtest::resize_from_outside(w, sw, sh) : qtest::resize_by_toolkit(w, sw, sh))
                << "the window never took the size " << sw << " x " << sh;
        }
        int start = 0, end = 0, track = 0;
        ASSERT_TRUE(qtest::scroll_thumb(bar, &start, &end, &track));
        ASSERT_GT(track, 100);
        const int shown = text->get_visible_line_count();
        const double share = shown >= lines ? 1.0 : (double)shown / lines;
        EXPECT_NEAR(end - start, share * track, 3)
            << shown << " rows of " << lines << " lines shown; the thumb drawn is " << start << ".." << end
            << " of a track of " << track;
        EXPECT_EQ(start, 0) << "the view shows the first line";
    }
    b->toggle_state();
}

TEST_F(PopupManager, DestroyingSavesReportsTheDisplaysAndLeavesOnlyNotConnected)
{
    define("A");
    define("B", "B\n1 1\n\nmenuonly\n");
    xirr_ansi_display *a = manager->find_display("A"), *b = manager->find_display("B");
    services.geometry_writes.clear();
    manager->destroy_all_windows();
    EXPECT_EQ(services.geometry_writes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(services.closing_displays, (std::vector<xirr_ansi_display *>{a, b}));
    EXPECT_EQ(manager->window_count(), 0);
    EXPECT_EQ(manager->find_display("A"), nullptr);
    EXPECT_EQ(services.menu_resets, 1);
    EXPECT_TRUE(services.menu.empty());
    EXPECT_EQ(manager->popup_menu_count, 0);
    wxTheApp->ProcessIdle();

    // A new definition of a known name gets its saved place back and menu identifiers start again.
    define("A");
    EXPECT_EQ(menu_labels(), "A(94) ");
}

TEST_F(PopupManager, ALineThatEndsTheConnectionWhileOpeningDestroysTheWindowsAfterwards)
{
    define("inv", "Inventory\n40 20\n//disconnect\n");
    define("who");
    xirr_ansi_display *inv = manager->find_display("inv");
    // The window's own command ends the connection, which destroys every popup while the opening runs.
    services.on_line = [&](const std::string &line) {
        if (line == "//disconnect") manager->destroy_all_windows();
    };
    manager->toggle_window(2);
    EXPECT_EQ(manager->window_count(), 0);
    EXPECT_EQ(manager->find_display("inv"), nullptr);
    EXPECT_NE(std::find(services.closing_displays.begin(), services.closing_displays.end(), inv),
              services.closing_displays.end());
    wxTheApp->ProcessIdle();
    // And from a close box: the window whose close handler runs goes after the handler.
    define("bag");
    services.on_line = [&](const std::string &line) {
        if (line == "qxlwindow close bag") manager->destroy_all_windows();
    };
    manager->toggle_window(1);
    services.on_line = [&](const std::string &line) {
        if (line == "qxlwindow close bag") manager->destroy_all_windows();
    };
    manager->find_window("bag")->Close();
    EXPECT_EQ(manager->window_count(), 0);
    wxTheApp->ProcessIdle();
}

TEST_F(PopupManager, ButtonWithoutAWindowOnlyLogs)
{
    define("inv");
    xirr_popup_button *b = manager->visible_list;
    xirr_popup_window *w = b->window;
    b->unlink_window(nullptr);
    EXPECT_TRUE(qtest::log_has("Error in xirr_popup_button::unlink_window(), bad target?\n"));
    EXPECT_EQ(b->window, w);
    b->unlink_window(w);
    b->toggle_state();
    b->change_theme();
    EXPECT_TRUE(qtest::log_has("Error in xirr_popup_button::toggle_state(), no target?\n"));
    EXPECT_TRUE(qtest::log_has("Error in xirr_popup_button::change_theme(), no target?\n"));
    EXPECT_TRUE(services.lines.empty());
    w->controller = nullptr;
    w->Close();  // without a controller it only hides
    EXPECT_TRUE(qtest::log_has("Error in xirr_popup_window::close_handler(), no controller?\n"));
    w->release();
    w->Destroy();
}

}  // namespace

namespace {

TEST(PopupWindowEdges, TwoLinesLeftRightAndBottomInTheButtonThemeColours)
{
    build_themes();
    const xirr_button_theme *saved = active_button_theme;
    active_button_theme = xirr_button_theme_table(XIRR_THEME_RED);
    const xirr_rgb inner = active_button_theme->colours[XIRR_BTN_LIT_FACE];
    const xirr_rgb outer = active_button_theme->colours[XIRR_BTN_FRAME_EDGE];
    const int w = 20, h = 30;
    xirr_bitmap b(w, h);
    const xirr_rgb black = {0, 0, 0};
    b.Clear(&black);
    xirr_popup_draw_edges(&b, w, h);
    active_button_theme = saved;

    xirr_bitmap_pixels px(b);
    ASSERT_TRUE(px.ok());
    auto at = [&](int x, int y) {
        const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
        return std::to_string(p[px.view.red_offset]) + "," + std::to_string(p[px.view.green_offset]) + "," +
               std::to_string(p[px.view.blue_offset]);
    };
    auto rgb = [](const xirr_rgb &c) {
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    };
    const struct {
        int x, y;
        std::string want;
    } probes[] = {
        {0, 0, rgb(outer)},      {0, 15, rgb(outer)},     {w - 1, 15, rgb(outer)}, {8, h - 1, rgb(outer)},
        {1, 0, rgb(inner)},      {1, 15, rgb(inner)},     {w - 2, 15, rgb(inner)}, {8, h - 2, rgb(inner)},
        {8, 0, "0,0,0"},         {8, 15, "0,0,0"},        {2, 15, "0,0,0"},        {w - 3, 15, "0,0,0"},
    };
    for (const auto &p : probes) EXPECT_EQ(at(p.x, p.y), p.want) << p.x << "," << p.y;
}

}  // namespace

