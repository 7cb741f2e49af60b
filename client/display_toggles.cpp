// display_toggles.cpp - the frame operations behind the automap items of the Maps menu (showing and
// hiding the map, docking it, its sizes), the layout change, and "Default Color/Background". The plain
// toggles and value items of the Preferences and Themes menus are their settings' rows in the menu tree
// (menu_bar.cpp) and go straight to the QConfig setters, which keep the marks and panels in step.
#include <wx/menu.h>

#include "debug_log.h"
#include "main_frame.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "size_commands.h"

void xirr_mw::toggle_automap() { set_automap_display(QConfig::get()->get_automap_display() ? 0 : 1); }

void xirr_mw::toggle_docked_map()
{
    QConfig *c = QConfig::get();
    // Docking or undocking always leaves the map shown.
    if (!c->get_automap_display()) {
        c->set_automap_display(1);
        set_automap_display(1);
    }
    c->set_automap_docked(c->get_automap_docked() ? 0 : 1);
    xirr_menu_bar_check_item(menu_bar, XIRR_MENU_DOCKED_MAP, c->get_automap_docked());
    place_automap();
    layout();
    Refresh();
}

void xirr_mw::enable_map_size_menu_items()
{
    if (!menu_bar) return;
    int on = QConfig::get()->get_automap_display() != 0;
    for (int id = XIRR_MENU_MAP_SIZE_FIRST; id <= XIRR_MENU_MAP_SIZE_LAST; id++) {
        wxMenuItem *item = menu_bar->FindItem(id);
        if (item) item->Enable(on);
    }
}

void xirr_mw::apply_layout()
{
    place_automap();
    place_group_display();
    build_background(0);  // only when the size or the style asks for it
    layout();
    Refresh();
}

void xirr_mw::menu_default_colors()
{
    QConfig *c = QConfig::get();
    c->set_current_theme(1);             // blue buttons
    c->set_current_background_theme(2);  // red background
    c->set_theme_bg_setting(3);          // Maze2
}

// ---- [showing the automap and its sizes] --------------------------------------------------------

void xirr_mw::set_automap_display(int on)
{
    QConfig *c = QConfig::get();
    c->set_automap_display(on ? 1 : 0);
    xirr_qconfig_get_effects()->check_menu_item(XIRR_MENU_AUTOMAP, c->get_automap_display());
    xirr_qconfig_get_effects()->enable_map_size_menu_items();
    if (automap) {
        wxWindow *floating = automap->floating_frame();
        if (on) {
            if (floating && !c->get_automap_docked()) show_floating_map();
            automap->set_visible(1);
        } else {
            automap->set_visible(0);
            if (floating) floating->Hide();
        }
    }
    layout();
}

// The size operations: the panel resizes itself and stores the size; then the frame is laid out again.
void xirr_mw::set_automap_size(int32_t cells)
{
    if (!automap) return;
    automap->set_map_size(cells);
    layout();
    Refresh();
}

void xirr_mw::set_big_map() { set_automap_size(15); }
void xirr_mw::set_medium_map() { set_automap_size(11); }
void xirr_mw::set_small_map() { set_automap_size(7); }

void xirr_mw::increase_automap_size()
{
    if (!automap) return;
    // A character file holds at most XIRR_AUTOMAP_SIZE_MAX: a larger map would be lost at the next load.
    if (automap->cell_size() + 2 > XIRR_AUTOMAP_SIZE_MAX) {
        XIRR_LOG(2, "xirr_mw::increase_automap_size() - already at the largest map size.\n");
        return;
    }
    automap->increase_map_size();
    layout();
    Refresh();
}

void xirr_mw::decrease_automap_size()
{
    if (!automap) return;
    automap->decrease_map_size();
    layout();
    Refresh();
}
