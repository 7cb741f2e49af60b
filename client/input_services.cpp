// input_services.cpp - the adapter through which the input line reaches the main frame: lines, scrolling,
// selections, breaks, popups and the settings its keys read and toggle. The frame hands itself to the
// adapter when it installs it, and uninstalls it before it goes.
#include "input_services.h"

#include "ansi_display.h"
#include "debug_log.h"
#include "input_hooks.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "size_commands.h"

// The record's member behind each setting the input line names.
static const char_config_setting input_setting_fields[XIRR_INPUT_SETTING_COUNT] = {
    &char_config::keypad_walking,       &char_config::cmd_pushthrough,
    &char_config::locking_scrollback_enable, &char_config::group_status_display,
    &char_config::hpbar_enable,         &char_config::enemy_hpbar_enable,
    &char_config::exp_display,          &char_config::fkey_button_display,
    &char_config::popup_display,        &char_config::mw_scrollbar_enable,
};

char_config_setting xirr_input_setting_field(xirr_input_setting which)
{
    return which >= 0 && which < XIRR_INPUT_SETTING_COUNT ? input_setting_fields[which] : nullptr;
}

class frame_input_services : public xirr_input_frame_services {
public:
    explicit frame_input_services(xirr_mw *frame) : f(frame) {}

    void process_input_line(const char *line, int echo) override
    {
        f->process_input_line(line, echo, INPUT_FROM_PLAYER);
    }
    int32_t login_state() override { return f->login_state; }
    void begin_client_message() override { f->begin_client_message(); }
    void print(const char *text) override { f->print(text); }
    int is_scroll_unlocked() override { return f->is_scroll_unlocked(); }
    void freeze_scrolling() override { f->freeze_scrolling(); }
    void unfreeze_scrolling() override { f->unfreeze_scrolling(); }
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
        char_config_setting field = xirr_input_setting_field(which);
        if (field) QConfig::get()->set_setting(field, value);
    }

private:
    xirr_mw *f;  // not owned; the frame uninstalls the adapter before it goes
};

static frame_input_services *installed_adapter;

void xirr_install_input_services(xirr_mw *frame)
{
    if (xirr_get_input_services() == installed_adapter) xirr_set_input_services(nullptr);
    delete installed_adapter;
    installed_adapter = frame ? new frame_input_services(frame) : nullptr;
    if (installed_adapter) xirr_set_input_services(installed_adapter);
}
