// config_record_test.cpp - the server's "config" record: every section and command mapped to the
// settings it stores (with the setters' effects), the panels it shows and flashes, and the exact log
// line of every bad record.
#include <gtest/gtest.h>

#include <string>

#include "config_record.h"
#include "qconfig.h"
#include "qconfig_fake_effects.h"
#include "test_env.h"

namespace {

struct fake_host : xirr_config_host {
    std::string calls;
    int panels_present = 1;
    void note(const std::string &s) { calls += (calls.empty() ? "" : ", ") + s; }
    void set_automap_display(int32_t on) override
    {
        note("automap " + std::to_string(on));
        QConfig::get()->set_automap_display(on);
    }
    int flash(xirr_config_flash which) override
    {
        static const char *const names[] = {"none", "automap", "hints", "status", "popups", "main", "input"};
        if (!panels_present) return 0;
        note(std::string("flash ") + names[which]);
        return 1;
    }
};

class ConfigRecord : public testing::Test {
protected:
    qtest::fake_effects fx;
    fake_host host;
    char_config record;

    void SetUp() override
    {
        qtest::set_log_level(2);
        xirr_qconfig_set_effects(&fx);
        // A mix of on and off, so that both directions show in the effects.
        record.hint_button_enable = 0;
        record.fkey_button_display = 1;
        record.hpbar_enable = 1;
        record.popup_display = 0;
        record.direction_button_enable = 1;
        record.exp_display = 0;
        record.status_bar = 1;
        QConfig::get()->current_char_cfg = &record;
    }
    void TearDown() override
    {
        QConfig::get()->current_char_cfg = nullptr;
        xirr_qconfig_set_effects(nullptr);
    }
};

struct record_case {
    const char *data;
    int32_t automap_shown;
    const char *host;     // calls on the frame, in order
    const char *effects;  // the setters' effects, in order
    int32_t char_config::*field;  // a setting to read back afterwards (NULL: none)
    int32_t value;
    const char *log;      // the one log line expected; "" for none
};

const record_case record_cases[] = {
    // automap: shown and hidden through the frame, and only when it changes
    {"automap enable", 0, "automap 1", "mark", &char_config::automap_display, 1, ""},
    {"automap enable", 1, "", "", &char_config::automap_display, 1, ""},
    {"automap disable", 1, "automap 0", "mark", &char_config::automap_display, 0, ""},
    {"automap disable", 0, "", "", &char_config::automap_display, 0, ""},
    {"automap flash", 0, "automap 1, flash automap", "mark", &char_config::automap_display, 1, ""},
    {"automap flash", 1, "flash automap", "", &char_config::automap_display, 1, ""},
    {"AutoMap FLASH", 1, "flash automap", "", nullptr, 0, ""},
    {"automap spin", 1, "", "", nullptr, 0, "Error in xirr_mw::parse_cmd_automap(), bad command 'spin'.\n"},
    // sections with a setting: every command calls the setter, changed or not
    {"hint_buttons enable", 0, "", "tick 11 1, relayout, mark", &char_config::hint_button_enable, 1, ""},
    {"hint_buttons flash", 0, "flash hints", "tick 11 1, relayout, mark", &char_config::hint_button_enable, 1, ""},
    {"hint_buttons wibble extra", 0, "", "", &char_config::hint_button_enable, 0,
     "Error in xirr_mw::parse_cmd_hint_buttons(), bad command 'wibble extra'.\n"},
    {"fkey_buttons disable", 0, "", "tick 13 0, relayout, mark", &char_config::fkey_button_display, 0, ""},
    {"fkey_buttons flash", 0, "", "", &char_config::fkey_button_display, 1,
     "Error in xirr_mw::parse_cmd_fkey_buttons(), bad command 'flash'.\n"},
    // status_bar is the health bar of the status display, never the "&Status Bar" item (14)
    {"status_bar disable", 0, "", "tick 16 0, flag 1 0, relayout, mark", &char_config::status_bar, 1, ""},
    {"status_bar flash", 0, "flash status", "", &char_config::hpbar_enable, 1, ""},
    {"popup_buttons flash", 0, "flash popups", "tick 10 1, relayout, mark", &char_config::popup_display, 1, ""},
    {"popup_buttons disable", 0, "", "", &char_config::popup_display, 0, ""},
    {"main_window flash", 0, "flash main", "", nullptr, 0, ""},
    {"main_window enable", 0, "", "", nullptr, 0, "Error in xirr_mw::parse_cmd_main_display(), bad command 'enable'.\n"},
    {"input_window flash", 0, "flash input", "", nullptr, 0, ""},
    {"input_window disable", 0, "", "", nullptr, 0,
     "Error in xirr_mw::parse_cmd_input_window(), bad command 'disable'.\n"},
    {"direction_buttons disable", 0, "", "tick 12 0, relayout, mark", &char_config::direction_button_enable, 0, ""},
    {"direction_buttons flash", 0, "", "", &char_config::direction_button_enable, 1,
     "Error in xirr_mw::parse_cmd_direction_buttons(), bad command 'flash'.\n"},
    // words: case, tabs and line feeds as blanks, a lone section, words after the command
    {"EXP_BAR Enable", 0, "", "tick 17 1, flag 2 1, relayout, mark", &char_config::exp_display, 1, ""},
    {"exp_bar\tenable", 0, "", "tick 17 1, flag 2 1, relayout, mark", &char_config::exp_display, 1, ""},
    {"exp_bar\nenable", 0, "", "tick 17 1, flag 2 1, relayout, mark", &char_config::exp_display, 1, ""},
    {"exp_bar enable and more words", 0, "", "tick 17 1, flag 2 1, relayout, mark", &char_config::exp_display, 1, ""},
    {"exp_bar", 0, "", "", &char_config::exp_display, 0, ""},
    {"exp_bar ", 0, "", "", &char_config::exp_display, 0, ""},
    {"exp_bar flash", 0, "", "", &char_config::exp_display, 0, "Error in xirr_mw::parse_cmd_exp_bar(), bad command 'flash'.\n"},
    // sections that no row has, and whole-word matching
    {"sky_bar enable", 0, "", "", &char_config::status_bar, 1,
     "Warning in xirr_mw::config_cmd_process() - got unknown command 'sky_bar enable'.\n"},
    {"automaps flash", 0, "", "", &char_config::automap_display, 0,
     "Warning in xirr_mw::config_cmd_process() - got unknown command 'automaps flash'.\n"},
    {"", 0, "", "", nullptr, 0, "Warning in xirr_mw::config_cmd_process() - got null string?\n"},
};

TEST_F(ConfigRecord, EverySectionAndCommandDoesWhatItsRowSays)
{
    for (const record_case &c : record_cases) {
        SCOPED_TRACE(std::string("'") + c.data + "' with the automap " + (c.automap_shown ? "shown" : "hidden"));
        SetUp();
        record.automap_display = c.automap_shown;
        host.calls.clear();
        fx.calls.clear();
        qtest::clear_log();

        xirr_config_record(&host, c.data);

        EXPECT_EQ(host.calls, c.host);
        EXPECT_EQ(fx.joined(), c.effects);
        if (c.field) {
            EXPECT_EQ(record.*c.field, c.value);
        }
        EXPECT_EQ(qtest::log_text(), c.log);
    }
}

TEST_F(ConfigRecord, NullDataIsLoggedAndChangesNothing)
{
    qtest::clear_log();
    xirr_config_record(&host, nullptr);
    EXPECT_EQ(qtest::log_text(), "Warning in xirr_mw::config_cmd_process() - got null string?\n");
    EXPECT_EQ(host.calls, "");
    EXPECT_EQ(fx.joined(), "");
}

TEST_F(ConfigRecord, FlashWithoutThePanelStoresTheSettingAndSaysItIsNotAvailable)
{
    host.panels_present = 0;
    qtest::clear_log();
    xirr_config_record(&host, "hint_buttons flash");
    EXPECT_EQ(record.hint_button_enable, 1);
    EXPECT_EQ(fx.joined(), "tick 11 1, relayout, mark");
    EXPECT_EQ(qtest::log_text(), "xirr_mw::parse_cmd_hint_buttons() - no hint buttons to flash: not available.\n");
}

TEST_F(ConfigRecord, BadRecordsAreQuietBelowDebugLevelTwo)
{
    qtest::set_log_level(1);
    qtest::clear_log();
    xirr_config_record(&host, "sky_bar enable");
    xirr_config_record(&host, "main_window enable");
    EXPECT_EQ(qtest::log_text(), "");
}

}  // namespace
