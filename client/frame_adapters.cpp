// frame_adapters.cpp - the main frame as the host of the pure modules that decide for it: the record
// dispatcher, the command processor, the "config" table, the menu table, the input line's services and
// the panels' services. Each adapter only forwards; the decisions stay in their modules, which include
// no frame header and run against fakes in tests. The adapters that print share the main window as a
// text sink (xirr_main_text, frame_adapters.h). The frame makes each adapter on the stack for one call,
// except the input line's and the panels', which live as long as the frame.
//
// Index:
//   [records]         the dispatcher's host and xirr_mw::process_tagged_data
//   [command lines]   the command processor's host and xirr_mw::process_input_line
//   [config records]  the "config" table's host and xirr_mw::config_cmd_process
//   [menus]           the menu table's host, the menu bar and the frame's one menu handler
//   [input line]      the input line's services
//   [panels]          the panels' services and the Popups menu they keep
#include "frame_adapters.h"

#include <wx/menu.h>
#include <wx/strconv.h>
#include <wx/timer.h>

#include "ansi_display.h"
#include "app.h"
#include "char_config.h"
#include "config_record.h"
#include "debug_log.h"
#include "input_services.h"
#include "input_window.h"
#include "menu_bar.h"
#include "outgoing_buffer.h"
#include "panel_services.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "record_dispatch.h"
#include "size_commands.h"
#include "textctrl.h"
#include "threads.h"

// The adapters reach the frame's private operations (main_frame.h names this struct its friend); nothing
// else here is shared.
struct xirr_frame_adapters {
    // ---- [records] ------------------------------------------------------------------------------

    class record_host final : public xirr_record_host {
    public:
        explicit record_host(xirr_mw *frame) : f(frame) {}

        xirr_frame_panels *panels() override { return f; }

        void set_login_state(int32_t state) override { f->login_state = state; }
        void mark_client_status() override { f->client_status_dirty = 1; }
        void set_channel_divert_active(int32_t active) override { f->channel_divert_active = active; }
        void set_saved_scroll_position(int32_t position) override { f->saved_scroll_position = position; }
        int64_t last_ping_time() override { return f->last_ping_time; }
        int64_t now_us() override { return xirr_gettimeofday_useconds(); }

        xirr_ansi_display *main_display() override { return f->main_window; }
        xirr_ansi_display *output_target() override { return f->output_target; }
        void set_output_target(xirr_ansi_display *d) override { f->output_target = d; }

        void display_reset_colors(xirr_ansi_display *d) override { d->reset_colors(); }
        void display_refresh(xirr_ansi_display *d) override { d->refresh_display(); }
        void display_suspend_updates(xirr_ansi_display *d) override { d->suspend_updates(); }
        void display_resume_updates(xirr_ansi_display *d) override { d->resume_updates(); }
        void display_clear(xirr_ansi_display *d) override { d->clear(); }
        int32_t display_scroll_position(xirr_ansi_display *d) override { return d->get_scroll_position(); }
        void display_scroll_to_line(xirr_ansi_display *d, int32_t line) override { d->scroll_to_line(line); }
        void display_scroll_to_end(xirr_ansi_display *d) override { d->scroll_view_to_end(); }
        void display_colorflash(xirr_ansi_display *d, const char *payload) override
        {
            if (d->get_textctrl()) d->get_textctrl()->parse_colorflash(payload);
        }

        void print(const char *text) override { f->print(text); }
        // Server text is 8-bit: the toolkit gets it as ISO-8859-1, never as (possibly invalid) UTF-8.
        void set_title(const char *latin1_title) override { f->SetTitle(wxString(latin1_title, wxConvISO8859_1)); }
        void select_character(const char *name) override { QConfig::get()->select_character(name); }
        void set_uuid(const char *value) override { ::set_uuid(value); }
        void input_history_set(int set) override
        {
            if (f->input_window) f->input_window->history_select_set(set);
        }
        void set_normal_entry() override { f->set_normal_entry(); }
        void show_automap() override { f->show_automap(); }
        void layout_and_repaint() override
        {
            f->layout();
            f->Refresh();
        }
        void config_record(const char *data) override { f->config_cmd_process(data); }
        int32_t setting(xirr_char_config_setting field) override { return QConfig::get()->get_setting(field); }
        int32_t system_audio() override { return QConfig::get()->GetSystemAudio(); }

    private:
        xirr_mw *f;
    };

    // ---- [command lines] ------------------------------------------------------------------------

    class command_host final : public xirr_main_text<xirr_command_host> {
    public:
        using xirr_main_text::xirr_main_text;

        int32_t login_state() override { return f->login_state; }
        int connected() override { return f->connection.is_connected(); }
        int entry_visible() override { return f->input_window ? f->input_window->echo_enabled() : 1; }
        int32_t local_echo() override { return QConfig::get()->get_local_echo(); }
        int32_t cmd_separator() override { return QConfig::get()->get_cmd_separator(); }
        void refresh_main() override
        {
            if (f->main_window) f->main_window->refresh_display();
        }
        int send_line(const char *line) override { return append_outgoing_line(line); }
        void client_message(const char *text) override { f->client_message(text); }

        void show_keyboard_help() override { f->show_keyboard_help(); }
        void show_version() override { f->show_version(); }
        void send_break() override { f->send_break(); }
        void show_command_history() override
        {
            if (f->input_window) f->input_window->history_list();
        }
        void shutdown() override { f->system_shutdown_handler(); }
        void disconnect(const char *reason) override { f->connection_closed(reason); }
        void clear_main() override
        {
            if (f->main_window) f->main_window->clear();
        }
        void clear_channels() override
        {
            if (f->channel_window)
                f->channel_window->clear_all();
            else
                XIRR_LOG(2, "xirr_mw::process_input_line() - no channel window to clear.\n");
        }
        void ping() override
        {
            wxTimerEvent tick(f->ping_timer);
            f->ping_timer_handler(tick);
        }
        void debug_fill() override
        {
            if (f->main_window) f->main_window->debug_fill();
        }
        void tagged_record(const char *name, const char *data, int32_t length) override
        {
            f->process_tagged_data(name, data, length);
        }
        void connect(int32_t port) override { f->socket_connect(port); }
    };

    // ---- [config records] -----------------------------------------------------------------------

    class config_host final : public xirr_config_host {
    public:
        explicit config_host(xirr_mw *frame) : f(frame) {}
        void set_automap_display(int32_t on) override { f->set_automap_display(on); }
        int flash(xirr_config_flash which) override
        {
            // The frame's own two windows here; the panels answer from the frame's list.
            if (which == XIRR_CONFIG_FLASH_MAIN_WINDOW) {
                if (!f->main_window) return 0;
                f->main_window->flash();
                return 1;
            }
            if (which == XIRR_CONFIG_FLASH_INPUT_WINDOW) {
                if (!f->input_window) return 0;
                f->input_window->flash();
                return 1;
            }
            return f->panels.flash(which);
        }

    private:
        xirr_mw *f;
    };

    // ---- [menus] --------------------------------------------------------------------------------

    class menu_host final : public xirr_menu_host {
    public:
        explicit menu_host(xirr_mw *frame) : f(frame) {}
        void check_item(int id, int32_t on) override { xirr_menu_bar_check_item(f->menu_bar, id, on); }
        int run(xirr_menu_op op, int32_t value) override
        {
            switch (op) {
            case XIRR_MENU_OP_NONE: return 0;
            case XIRR_MENU_OP_CONNECT: f->menu_file_connect(); return 1;
            case XIRR_MENU_OP_VERIFY_DISCONNECT: f->verify_disconnect(); return 1;
            case XIRR_MENU_OP_SAVE_LOGFILE: f->save_logfile(); return 1;
            case XIRR_MENU_OP_SAVE_AND_QUIT: f->menu_file_save_and_quit(); return 1;
            case XIRR_MENU_OP_EXIT: f->menu_file_exit(); return 1;
            case XIRR_MENU_OP_CLEAR_SCROLLBACK: f->clear_scrollback(); return 1;
            case XIRR_MENU_OP_SYSTEM_AUDIO: {
                // The system sound switch is not a character setting, so it flips through its own pair.
                QConfig *q = QConfig::get();
                q->SetSystemAudio(q->GetSystemAudio() ? 0 : 1);
                check_item(XIRR_MENU_ENABLE_SOUNDS, q->GetSystemAudio());
                return 1;
            }
            case XIRR_MENU_OP_DEFAULT_PREFERENCES: QConfig::get()->apply_char_config(); return 1;
            case XIRR_MENU_OP_DEFAULT_COLORS: f->menu_default_colors(); return 1;
            case XIRR_MENU_OP_DEFAULT_PALETTE: f->select_default_colors(); return 1;
            case XIRR_MENU_OP_BRIGHT_PALETTE: f->select_bright_colors(); return 1;
            case XIRR_MENU_OP_ZMUD_PALETTE: f->select_zmud_colors(); return 1;
            case XIRR_MENU_OP_GMUD_PALETTE: f->select_gmud_colors(); return 1;
            case XIRR_MENU_OP_BIGGER_FONT: f->increase_font_size(); return 1;
            case XIRR_MENU_OP_SMALLER_FONT: f->decrease_font_size(); return 1;
            case XIRR_MENU_OP_CHOOSE_FONT: f->choose_main_font(); return 1;
            case XIRR_MENU_OP_CHOOSE_BUTTON_FONT: f->choose_button_font(); return 1;
            case XIRR_MENU_OP_TOGGLE_AUTOMAP: f->toggle_automap(); return 1;
            case XIRR_MENU_OP_TOGGLE_DOCKED_MAP: f->toggle_docked_map(); return 1;
            case XIRR_MENU_OP_BIG_MAP: f->set_big_map(); return 1;
            case XIRR_MENU_OP_MEDIUM_MAP: f->set_medium_map(); return 1;
            case XIRR_MENU_OP_SMALL_MAP: f->set_small_map(); return 1;
            case XIRR_MENU_OP_INCREASE_MAP_SIZE: f->increase_automap_size(); return 1;
            case XIRR_MENU_OP_DECREASE_MAP_SIZE: f->decrease_automap_size(); return 1;
            case XIRR_MENU_OP_KEYBOARD_HELP: f->show_keyboard_help(); return 1;
            case XIRR_MENU_OP_BASIC_HELP: f->show_basic_help(); return 1;
            case XIRR_MENU_OP_MORE_HELP: f->show_more_help(); return 1;
            case XIRR_MENU_OP_WEB_PAGE: f->open_web_page_id(value); return 1;
            case XIRR_MENU_OP_VERSION: f->show_version(); return 1;
            // A Popups entry: the popup manager knows which window each identifier (the value) stands for.
            case XIRR_MENU_OP_POPUP_ENTRY:
                if (!f->popup_manager) return 0;
                f->popup_manager->menu_selected(value);
                return 1;
            case XIRR_MENU_OP_POPUP_RESET:
                if (!f->popup_manager) return 0;
                f->popup_manager->reset_window_positions();
                return 1;
            }
            return 0;
        }

    private:
        xirr_mw *f;
    };

    // ---- [input line] ---------------------------------------------------------------------------

    class input_services final : public xirr_input_frame_services {
    public:
        explicit input_services(xirr_mw *frame) : f(frame) {}

        void process_input_line(const char *line, int echo) override
        {
            f->process_input_line(line, echo, XIRR_INPUT_FROM_PLAYER);
        }
        int32_t login_state() override { return f->login_state; }
        void begin_client_message() override { f->begin_client_message(); }
        void print(const char *text) override { f->print(text); }
        int is_scroll_unlocked() override { return f->is_scroll_unlocked(); }
        void lock_scroll() override { f->lock_scroll(); }
        void unlock_scroll() override { f->unlock_scroll(); }
        void scroll_up(int32_t lines) override { f->scroll_up(lines); }
        void scroll_down(int32_t lines) override { f->scroll_down(lines); }
        void page_up() override { f->page_up(); }
        void page_down() override { f->page_down(); }
        int main_window_has_selection() override { return f->main_window_has_selection(); }
        void clear_main_window_selection() override { f->clear_main_window_selection(); }
        int is_channel_window_scroll_unlocked() override { return f->is_channel_window_scroll_unlocked(); }
        void set_channel_window_scroll_unlocked(int unlocked) override
        {
            f->set_channel_window_scroll_unlocked(unlocked);
        }
        void clear_channel_window_selection() override { f->clear_channel_window_selection(); }
        void send_break() override { f->send_break(); }
        void send_abort() override { f->send_abort(); }
        void toggle_popup_window(int n) override { f->toggle_popup_window(n); }
        void toggle_automap() override { f->toggle_automap(); }
        void size_action(xirr_input_size_action action) override { xirr_run_size_action(f, action); }

        int32_t get_setting(xirr_input_setting which) override
        {
            return QConfig::get()->get_setting(xirr_input_setting_field(which));
        }
        void set_setting(xirr_input_setting which, int32_t value) override
        {
            xirr_char_config_setting field = xirr_input_setting_field(which);
            if (field) QConfig::get()->set_setting(field, value);
        }

    private:
        xirr_mw *f;  // not owned; the frame uninstalls the adapter before it goes
    };

    // ---- [panels] -------------------------------------------------------------------------------

    // The Popups menu of whatever menu bar the frame has installed: the menu titled "&Popups" (entries
    // 94 to 109 for windows, 110 the disabled placeholder, 111 the reset). The frame's menu events for
    // those identifiers go to the manager by identifier, never by label.
    static wxMenu *popups_menu(wxMenuBar *bar, int *index)
    {
        if (!bar) return nullptr;
        int i = bar->FindMenu("&Popups");
        if (i == wxNOT_FOUND) i = bar->FindMenu("Popups");
        if (i == wxNOT_FOUND) return nullptr;
        if (index) *index = i;
        return bar->GetMenu((size_t)i);
    }

    class panel_services final : public xirr_panel_services {
    public:
        explicit panel_services(xirr_mw *frame) : f(frame) {}

        void process_input_line(const char *line, int echo, int origin) override
        {
            f->process_input_line(line, echo, origin);
        }
        int transfer_focus_main(wxWindow *window) override { return ::transfer_focus_main(f, window); }
        int input_line_key(wxKeyEvent &event) override
        {
            if (!f->input_window) return 1;
            ::transfer_focus_main(f, f);
            return f->input_window->line_edit->take_key(event);
        }
        void input_line_char(wxKeyEvent &event) override
        {
            if (f->input_window) f->input_window->line_edit->take_char(event);
        }
        int32_t login_state() override { return f->login_state; }
        int32_t setting(const char *key) override
        {
            char_config *c = QConfig::get()->current_char_cfg;
            const xirr_char_config_key *row = key ? xirr_char_config_find_key(key) : nullptr;
            if (!c || !row || !row->value) return 0;
            return c->*(row->value);
        }
        int is_scroll_unlocked() override { return f->is_scroll_unlocked(); }
        void unlock_scroll() override { f->unlock_scroll(); }
        void store_automap_size(int32_t size) override { QConfig::get()->set_automap_size(size); }
        void set_automap_display(int on) override { f->set_automap_display(on); }

        // The stored entry is the geometry under a name: the name goes on the way in and off on the way out.
        xirr_popup_geometry get_popup_geometry(const char *name) override
        {
            return QConfig::get()->get_popup_window_geometry(name);
        }
        void set_popup_geometry(const char *name, const xirr_popup_geometry &g) override
        {
            popup_window_geometry stored;
            stored.set_name(name);
            static_cast<xirr_popup_geometry &>(stored) = g;
            QConfig::get()->set_popup_window_geometry(stored);
        }
        void screen_size(int32_t *width, int32_t *height) override
        {
            *width = screen_width > 0 ? screen_width : 640;
            *height = screen_height > 0 ? screen_height : 480;
        }
        // A popup display closing while game text is diverted or appended into it: the main window
        // becomes the target again.
        void display_closing(xirr_ansi_display *display) override
        {
            if (display && f->output_target == display) f->output_target = f->main_window;
        }
        // Back to the disabled "Not Connected" alone.
        void popup_menu_reset() override
        {
            f->popup_menu_count = 0;
            int index = 0;
            wxMenu *old = popups_menu(f->menu_bar, &index);
            if (!old) return;
            wxString title = f->menu_bar->GetMenuLabel((size_t)index);
            wxMenu *fresh = new wxMenu;
            fresh->Append(XIRR_POPUP_MENU_NOT_CONNECTED, "Not Connected");
            fresh->Enable(XIRR_POPUP_MENU_NOT_CONNECTED, false);
            wxMenu *removed = f->menu_bar->Replace((size_t)index, fresh, title);
            delete removed;
        }
        // One check entry at the top: the placeholder goes, the reset entry comes after a separator.
        void popup_menu_add(int32_t id, const char *label, int32_t count) override
        {
            wxMenu *menu = popups_menu(f->menu_bar, nullptr);
            if (!menu) return;
            if (menu->FindItem(XIRR_POPUP_MENU_NOT_CONNECTED)) menu->Destroy(XIRR_POPUP_MENU_NOT_CONNECTED);
            if (!menu->FindItem(XIRR_POPUP_MENU_RESET)) {
                menu->AppendSeparator();
                menu->Append(XIRR_POPUP_MENU_RESET, "&Reset Window Positions");
            }
            // A server may name a window "" (or only control bytes, which the label drops); the toolkit
            // refuses an empty label with an assertion dialog that stops the client, so the entry shows a blank.
            menu->Insert(0, id, wxString::From8BitData(label && *label ? label : " "), "", wxITEM_CHECK);
            f->popup_menu_count = count;
        }
        void popup_menu_check(int32_t id, int on) override
        {
            wxMenu *menu = popups_menu(f->menu_bar, nullptr);
            if (!menu) return;
            if (wxMenuItem *item = menu->FindItem(id)) {
                if (item->IsCheckable()) item->Check(on != 0);
            }
        }

    private:
        xirr_mw *f;
    };
};

// ---- [records] ----------------------------------------------------------------------------------

void xirr_mw::process_tagged_data(const char *name, const char *data, int32_t length)
{
    xirr_frame_adapters::record_host host(this);
    xirr_dispatch_record(&host, name, data, length);
}

// ---- [command lines] ----------------------------------------------------------------------------

void xirr_mw::process_input_line(const char *line, int echo, int origin)
{
    xirr_frame_adapters::command_host host(this);
    xirr_run_input_line(&host, line, echo, origin);
}

// ---- [config records] ---------------------------------------------------------------------------

void xirr_mw::config_cmd_process(const char *data)
{
    xirr_frame_adapters::config_host host(this);
    xirr_config_record(&host, data);
}

// ---- [menus] ------------------------------------------------------------------------------------

int xirr_run_menu_command(xirr_mw *frame, int id)
{
    xirr_frame_adapters::menu_host host(frame);
    return xirr_run_menu_binding(&host, id);
}

void xirr_mw::build_menu_bar()
{
    if (!menu_bar) menu_bar = new wxMenuBar;
    xirr_fill_menu_bar(menu_bar);
    SetMenuBar(menu_bar);
    xirr_menu_set_check_marks(menu_bar);
}

void xirr_mw::menu_handler(wxCommandEvent &event) { xirr_run_menu_command(this, event.GetId()); }

// ---- [input line] -------------------------------------------------------------------------------

static xirr_frame_adapters::input_services *installed_input_services;  // owned

void xirr_install_input_services(xirr_mw *frame)
{
    if (xirr_get_input_services() == installed_input_services) xirr_set_input_services(nullptr);
    delete installed_input_services;
    installed_input_services = frame ? new xirr_frame_adapters::input_services(frame) : nullptr;
    if (installed_input_services) xirr_set_input_services(installed_input_services);
}

// ---- [panels] -----------------------------------------------------------------------------------

xirr_panel_services *xirr_mw::panel_services()
{
    if (!panel_services_adapter) panel_services_adapter = new xirr_frame_adapters::panel_services(this);
    return panel_services_adapter;
}

void xirr_mw::release_panel_services()
{
    delete panel_services_adapter;
    panel_services_adapter = nullptr;
}
