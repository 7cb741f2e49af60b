// client_hooks.cpp - the client's side of the narrow interfaces the widgets library and the configuration
// store declare: each forwards to the main frame (when it exists) or to QConfig.
#include "client_hooks.h"

#include "ansi_parser.h"
#include "attach_audio.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "text_hooks.h"
#include "themes.h"
#include "theme_settings.h"

// ---- [text displays] ----------------------------------------------------------------------------

// The context of the text and main-window hooks is the frame while one exists (xirr_install_frame_effects).
static void hook_open_url(void *, const char *url) { open_url(url); }
static int hook_transfer_focus_main(void *context, wxWindow *window)
{
    // Forwards the window together with the frame the hooks were handed as context.
    return transfer_focus_main(static_cast<xirr_mw *>(context), window);
}
static void hook_refresh_status_bar(void *context)
{
    // Without a frame there is no status bar to refresh, so nothing happens.
    if (context) static_cast<xirr_mw *>(context)->refresh_status_bar();
}
// These setting hooks ignore the context and read the configuration store, so they answer even
// before a frame is installed.
static int hook_url_hotlinking(void *) { return QConfig::get()->get_url_hotlinking(); }
static int hook_compact_mode(void *) { return QConfig::get()->get_compact_mode(); }

// ---- [main window] ------------------------------------------------------------------------------

static int hook_mw_scrollbar(void *) { return QConfig::get()->get_mw_scrollbar_enable(); }
static int hook_automap_display(void *) { return QConfig::get()->get_automap_display(); }
static int hook_group_status_display(void *) { return QConfig::get()->get_group_status_display(); }
// Without a frame, or while the frame's login state is anything but XIRR_LOGIN_PLAYING, the player
// counts as not in play.
static int hook_in_play(void *context)
{
    return context && static_cast<xirr_mw *>(context)->login_state == XIRR_LOGIN_PLAYING;
}

// ---- [themes] -----------------------------------------------------------------------------------

class client_theme_settings : public xirr_theme_settings {
public:
    // Both theme numbers come straight from the configuration store on every call, so they follow
    // any change at once.
    int32_t get_current_theme() override { return QConfig::get()->get_current_theme(); }
    int32_t get_current_background_theme() override { return QConfig::get()->get_current_background_theme(); }
};

// ---- [effects of the configuration store on the frame] ------------------------------------------

class frame_effects : public xirr_qconfig_effects {
public:
    // The frame is not owned; this object is deleted and replaced through
    // xirr_install_frame_effects.
    explicit frame_effects(xirr_mw *f) : frame(f) {}
    void check_menu_item(int id, int32_t on) override { xirr_menu_bar_check_item(frame->menu_bar, id, on); }
    void select_menu_item(int id) override { xirr_menu_bar_select_item(frame->menu_bar, id); }
    void relayout() override
    {
        frame->layout();
        frame->Refresh();
    }
    void repaint() override { frame->Refresh(); }
    // Only marks the client status as needing an update; nothing is sent or drawn here.
    void mark_status() override { frame->client_status_dirty = 1; }
    int32_t login_state() override { return frame->login_state; }
    void set_panel_visible(int which, int32_t on) override
    {
        frame->panels.each([which, on](xirr_frame_panel *p) { p->show_for_setting(which, on); });
    }
    void set_status_display_flag(int which, int32_t on) override
    {
        // With no status display the setting has nothing to show on.
        if (!frame->status_display) return;
        QConfig *c = QConfig::get();
        // The three bar flags go to the display together, so the two not named by which are read
        // from the store and only the named one takes on; e.g. which XIRR_QCFG_BAR_EXP and on 0,
        // with the hp and enemy bars on in the store, gives set_bar_flags(1, 0, 1).
        int hp = c->get_hpbar_enable(), exp = c->get_exp_display(), enemy = c->get_enemy_hpbar_enable();
        if (which == XIRR_QCFG_BAR_HP) hp = on;
        if (which == XIRR_QCFG_BAR_EXP) exp = on;
        if (which == XIRR_QCFG_BAR_ENEMY) enemy = on;
        frame->status_display->set_bar_flags(hp, exp, enemy);
    }
    void apply_main_font() override { frame->apply_main_font(); }
    void apply_button_font() override { frame->apply_button_font(); }
    void apply_scrollbar_setting() override
    {
        frame->apply_scrollbar_setting();
        frame->Refresh();
    }
    void show_automap() override { frame->show_automap(); }
    void set_automap_map_size(int32_t size) override
    {
        // A frame without an automap ignores the size.
        if (frame->automap) frame->automap->set_map_size(size);
    }
    void apply_layout() override { frame->apply_layout(); }
    void enable_map_size_menu_items() override { frame->enable_map_size_menu_items(); }
    void apply_theme(int rebuild_background) override
    {
        // The themes are switched first so the background rebuild and each panel's apply_theme see
        // the new theme; layout and repaint come last.
        switch_themes();
        if (rebuild_background) frame->build_background(1);
        frame->panels.each([](xirr_frame_panel *p) { p->apply_theme(); });
        frame->layout();
        frame->Refresh();
    }
    void apply_font_colors(int32_t setting) override { xirr_select_ansi_palette(setting); }
    int start_audio() override { return xirr_frame_start_audio(frame); }
    void stop_audio() override { xirr_frame_stop_audio(); }

private:
    xirr_mw *frame;
};

// Owned here and replaced only through xirr_install_frame_effects.
static frame_effects *installed_effects;  // owned

void xirr_install_frame_effects(xirr_mw *frame)
{
    // The store lets go of the old effects before they are deleted, so it never holds a pointer to
    // a deleted object; a NULL frame leaves it with none.
    xirr_qconfig_set_effects(nullptr);
    delete installed_effects;
    installed_effects = frame ? new frame_effects(frame) : nullptr;
    xirr_qconfig_set_effects(installed_effects);
    // The text and main-window hooks are handed the frame (whatever hooks are installed).
    xirr_text_hooks text = *xirr_get_text_hooks();
    text.context = frame;
    xirr_set_text_hooks(&text);
    xirr_main_window_hooks mw = *xirr_get_main_window_hooks();
    mw.context = frame;
    xirr_set_main_window_hooks(&mw);
}

// Zero-initialised as a static, so every hook is null until one is set.
static xirr_client_hooks client_hooks;

// A copy is kept, so the caller's struct may go away after the call.
void xirr_set_client_hooks(const xirr_client_hooks *hooks) { client_hooks = hooks ? *hooks : xirr_client_hooks{}; }

const xirr_client_hooks *xirr_get_client_hooks() { return &client_hooks; }

void xirr_install_client_hooks()
{
    // A frame made before keeps its place as the hooks' context.
    const xirr_text_hooks text_hooks = {hook_open_url,       hook_transfer_focus_main, hook_refresh_status_bar,
                                        hook_url_hotlinking, hook_compact_mode,        nullptr,
                                        xirr_get_text_hooks()->context};
    // Each table keeps the context already installed, so a frame installed before this call stays
    // the hooks' context; the sixth text hook is left null.
    xirr_set_text_hooks(&text_hooks);
    const xirr_main_window_hooks mw_hooks = {hook_mw_scrollbar, hook_automap_display, hook_group_status_display,
                                             hook_in_play, xirr_get_main_window_hooks()->context};
    xirr_set_main_window_hooks(&mw_hooks);
    // Static so the pointer handed to xirr_set_theme_settings stays valid for the life of the
    // program.
    static client_theme_settings theme_settings;
    xirr_set_theme_settings(&theme_settings);
    // The store's own toolkit font hooks: the main font through xirr_change_main_font.
    xirr_qconfig_set_font_hooks(nullptr);
}
