// input_services.cpp - the adapter through which the input line reaches the main frame: lines, scrolling,
// selections, breaks, popups and the settings its keys read and toggle. The frame hands itself to the
// adapter when it installs it, and uninstalls it before it goes.
#include "input_services.h"

#include "ansi_display.h"
#include "client_hooks.h"
#include "debug_log.h"
#include "input_hooks.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"

static const char *const size_action_names[XIRR_SIZE_ACTION_COUNT] = {
    "increase_font_size",     "decrease_font_size",     "increase_channel_window_height",
    "decrease_channel_window_height", "increase_automap_size", "decrease_automap_size",
    "increase_input_height",  "decrease_input_height",
};

static void size_action(xirr_input_size_action action)
{
    if (xirr_get_client_hooks()->input_size) {
        xirr_get_client_hooks()->input_size(action);
        return;
    }
    XIRR_LOG(2, "xirr_line_edit - no handler installed for %s.\n", size_action_names[action]);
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
    void toggle_automap() override
    {
        QConfig *c = QConfig::get();
        c->set_automap_display(c->get_automap_display() ? 0 : 1);
        f->show_automap();
        f->layout();
    }
    void increase_font_size() override { size_action(XIRR_SIZE_FONT_BIGGER); }
    void decrease_font_size() override { size_action(XIRR_SIZE_FONT_SMALLER); }
    void increase_channel_window_height() override { size_action(XIRR_SIZE_CHANNEL_TALLER); }
    void decrease_channel_window_height() override { size_action(XIRR_SIZE_CHANNEL_SHORTER); }
    void increase_automap_size() override { size_action(XIRR_SIZE_AUTOMAP_BIGGER); }
    void decrease_automap_size() override { size_action(XIRR_SIZE_AUTOMAP_SMALLER); }
    void increase_input_height() override { size_action(XIRR_SIZE_INPUT_TALLER); }
    void decrease_input_height() override { size_action(XIRR_SIZE_INPUT_SHORTER); }

    int32_t get_setting(xirr_input_setting which) override
    {
        QConfig *c = QConfig::get();
        switch (which) {
        case XIRR_INPUT_KEYPAD_WALKING: return c->get_keypad_walking();
        case XIRR_INPUT_CMD_PUSHTHROUGH: return c->get_cmd_pushthrough();
        case XIRR_INPUT_LOCKING_SCROLLBACK: return c->get_locking_scrollback_enable();
        case XIRR_INPUT_GROUP_STATUS_DISPLAY: return c->get_group_status_display();
        case XIRR_INPUT_HPBAR_ENABLE: return c->get_hpbar_enable();
        case XIRR_INPUT_ENEMY_HPBAR_ENABLE: return c->get_enemy_hpbar_enable();
        case XIRR_INPUT_EXP_DISPLAY: return c->get_exp_display();
        case XIRR_INPUT_FKEY_BUTTON_DISPLAY: return c->get_fkey_button_display();
        case XIRR_INPUT_POPUP_DISPLAY: return c->get_popup_display();
        case XIRR_INPUT_MW_SCROLLBAR_ENABLE: return c->get_mw_scrollbar_enable();
        default: return 0;
        }
    }
    void set_setting(xirr_input_setting which, int32_t value) override
    {
        QConfig *c = QConfig::get();
        switch (which) {
        case XIRR_INPUT_KEYPAD_WALKING: c->set_keypad_walking(value); break;
        case XIRR_INPUT_CMD_PUSHTHROUGH: c->set_cmd_pushthrough(value); break;
        case XIRR_INPUT_LOCKING_SCROLLBACK: c->set_locking_scrollback_enable(value); break;
        case XIRR_INPUT_GROUP_STATUS_DISPLAY: c->set_group_status_display(value); break;
        case XIRR_INPUT_HPBAR_ENABLE: c->set_hpbar_enable(value); break;
        case XIRR_INPUT_ENEMY_HPBAR_ENABLE: c->set_enemy_hpbar_enable(value); break;
        case XIRR_INPUT_EXP_DISPLAY: c->set_exp_display(value); break;
        case XIRR_INPUT_FKEY_BUTTON_DISPLAY: c->set_fkey_button_display(value); break;
        case XIRR_INPUT_POPUP_DISPLAY: c->set_popup_display(value); break;
        case XIRR_INPUT_MW_SCROLLBAR_ENABLE: c->set_mw_scrollbar_enable(value); break;
        default: break;
        }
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
