// record_dispatch_test.cpp - the tagged-record dispatcher against fake panels and a fake frame: every
// record kind, by a name with a sample payload, reaches exactly its target with the exact data (the
// records the frame does not parse through the frame's own list of panel entries, xirr_add_panel_entries,
// over the fakes); records for missing panels are logged, never claimed to work; the three warnings;
// login, ping replies and diversion.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client_hooks.h"
#include "frame_panel.h"
#include "panel_fakes.h"
#include "record_dispatch.h"
#include "record_parsers.h"
#include "test_env.h"

namespace {

using namespace qtest;  // the panel fakes and their call list

// Displays are opaque to the dispatcher: tokens stand for them.
int main_token, chat_token;
xirr_ansi_display *const MAIN = reinterpret_cast<xirr_ansi_display *>(&main_token);
xirr_ansi_display *const CHAT = reinterpret_cast<xirr_ansi_display *>(&chat_token);
std::string display_name(xirr_ansi_display *d) { return d == MAIN ? "main" : d == CHAT ? "chat" : d ? "?" : "null"; }

struct fake_frame : xirr_record_host {
    fake_status_bar bar;
    fake_status_display status;
    fake_group group;
    fake_automap map;
    fake_popups popups;
    fake_fkeys fkeys;
    fake_hints hints;
    fake_directions dirs;
    fake_channels channels;
    // The frame's slots over the fakes and its list with the real entries, made as the frame makes it.
    xirr_frame_panels slots;
    char_config settings;  // the current character's record, read by member
    int32_t audio = 1;
    int64_t ping_sent = 0, now = 0;
    int32_t scroll_position = 7;
    xirr_ansi_display *target = MAIN;

    fake_frame()
    {
        // Status bar, hp bar, enemy bar and colour flash on; sky bar and experience bar off.
        settings.sky_bar = 0;
        settings.exp_display = 0;
        slots.group_display = &group;
        slots.status_display = &status;
        slots.status_bar_panel = &bar;
        slots.automap = &map;
        slots.direction_buttons = &dirs;
        slots.hint_buttons = &hints;
        slots.fkey_manager = &fkeys;
        slots.popup_manager = &popups;
        slots.channel_window = &channels;
        xirr_add_panel_entries(&slots);
    }
    // The panels gone as the frame sees it: every slot NULL, the entries still listed.
    void drop_panels()
    {
        slots.group_display = nullptr;
        slots.status_display = nullptr;
        slots.status_bar_panel = nullptr;
        slots.automap = nullptr;
        slots.direction_buttons = nullptr;
        slots.hint_buttons = nullptr;
        slots.fkey_manager = nullptr;
        slots.popup_manager = nullptr;
        slots.channel_window = nullptr;
    }

    xirr_frame_panels *panels() override { return &slots; }

    void set_login_state(int32_t s) override { note("login_state " + std::to_string(s)); }
    void mark_client_status() override { note("client_status_dirty"); }
    void set_channel_divert_active(int32_t a) override { note("channel_divert_active " + std::to_string(a)); }
    void set_saved_scroll_position(int32_t p) override { note("saved_scroll_position " + std::to_string(p)); }
    int64_t last_ping_time() override { return ping_sent; }
    int64_t now_us() override { return now; }
    xirr_ansi_display *main_display() override { return MAIN; }
    xirr_ansi_display *output_target() override { return target; }
    void set_output_target(xirr_ansi_display *d) override
    {
        target = d;
        note("target " + display_name(d));
    }
    void display_reset_colors(xirr_ansi_display *d) override { note("reset_colors " + display_name(d)); }
    void display_refresh(xirr_ansi_display *d) override { note("refresh " + display_name(d)); }
    void display_suspend_updates(xirr_ansi_display *d) override { note("suspend " + display_name(d)); }
    void display_resume_updates(xirr_ansi_display *d) override { note("resume " + display_name(d)); }
    void display_clear(xirr_ansi_display *d) override { note("clear " + display_name(d)); }
    int32_t display_scroll_position(xirr_ansi_display *d) override
    {
        note("scroll_position " + display_name(d));
        return scroll_position;
    }
    void display_scroll_to_line(xirr_ansi_display *d, int32_t l) override
    {
        note("scroll_to " + display_name(d) + " " + std::to_string(l));
    }
    void display_scroll_to_end(xirr_ansi_display *d) override { note("scroll_end " + display_name(d)); }
    void display_colorflash(xirr_ansi_display *d, const char *p) override
    {
        note("colorflash " + display_name(d) + " " + str(p));
    }
    void print(const char *text) override { note("print " + str(text)); }
    void set_title(const char *t) override { note("title " + str(t)); }
    void select_character(const char *n) override { note("character " + str(n)); }
    void set_uuid(const char *u) override { note("uuid " + str(u)); }
    void input_history_set(int s) override { note("history " + std::to_string(s)); }
    void set_normal_entry() override { note("normal_entry"); }
    void show_automap() override { note("show_automap"); }
    void layout_and_repaint() override { note("layout"); }
    void config_record(const char *d) override { note("config " + str(d)); }
    int32_t setting(xirr_char_config_setting field) override { return settings.*field; }
    int32_t system_audio() override { return audio; }
};

void fake_sound(const char *d) { note("sound " + str(d)); }

class record_dispatch : public testing::Test {
protected:
    fake_frame frame;
    void SetUp() override
    {
        panel_calls().clear();
        frame.popups.chat = CHAT;
        qtest::set_log_level(2);
        qtest::clear_log();
        xirr_client_hooks hooks = {};
        hooks.record_sound = fake_sound;
        xirr_set_client_hooks(&hooks);
    }
    void TearDown() override { xirr_set_client_hooks(nullptr); }
    std::string dispatch(const char *name, const char *data, int32_t length = -1)
    {
        xirr_dispatch_record(&frame, name, data, length < 0 ? (int32_t)(data ? strlen(data) : 0) : length);
        return take_panel_calls();
    }
};

TEST_F(record_dispatch, every_record_reaches_exactly_its_target)
{
    struct row {
        const char *name;
        const char *data;
        std::string reached;
    };
    const row rows[] = {
        {"login", "Kestrel Two\nmore text",
         "title Morvane - Player Kestrel Two; character Kestrel Two; login_state 2; history 2; show_automap; "
         "fkeys.active 1; status_bar.visible 1; status_bar.sky_visible 0; status.visible 1; status.flags 1 0 1; "
         "normal_entry; layout; client_status_dirty"},
        {"map", "8 3 abc;def", "automap.map 8 3 abc;def 11"},
        {"walkfail", "north", "automap.walkfail north 5"},
        {"dirs", "on BA", "dirs.enable_all; dirs.exits 32; automap.exits 32"},
        {"dirs", "off BB", "dirs.disable_all; dirs.exits 33; automap.exits 33"},
        {"areaname", "The Dark Wood", "automap.area The Dark Wood"},
        {"combat", "", "automap.combat"},
        {"ncombat", "", "automap.clear_combat; status.enemy -1 (no enemy); status.repaint"},
        {"uuid", "0123456789abcdef", "uuid 0123456789abcdef"},
        {"enemyhp", "40 a rat", "status.enemy 40 a rat; status.repaint; status.visible 1"},
        {"group", "Kestrel 10 20 30 40 50 60", "group.update Kestrel 10 20 30 40 50 60"},
        {"xpp", "10 20", "status.xp 10 20 0 0 0 0 0 0"},  // experience bar off: no repaint
        {"event", "newcreate", "login_state 1"},
        {"event", "logoff", "login_state 3"},
        {"event", "ColorFlash ff0000 00ff00 5", "colorflash main ff0000 00ff00 5"},
        {"hp", "1 2 3 4 5 6", "status.health 1 2 3 4 5 6; status.repaint"},
        {"sound", "rain 50", "sound rain 50"},
        {"bclear", "", "hints.clear_all"},
        {"window_create", "chat 10 10 200 100", "popups.create chat 10 10 200 100"},
        {"append", "chat", "popups.find chat; target chat"},
        {"unappend", "", "refresh chat; scroll_end chat; target main"},
        {"chdiv", "ooc", "channels.divert ooc; channel_divert_active 1"},
        {"chudiv", "", "channels.undivert; channel_divert_active 0"},
        {"divert", "chat", "popups.find chat; target chat; suspend chat; clear chat"},
        {"undivert", "",
         "refresh chat; scroll_position chat; saved_scroll_position 7; resume chat; scroll_to chat 7; target main"},
        {"config", "main flash", "config main flash"},
        {"skystate", "12", "status_bar.sky 12"},
        {"icons", "ab", "status_bar.icons ab"},
        {"bf3", "Cast", "fkeys.setup bf3 Cast"},
        {"b12", "Look look", "hints.setup b12 Look look"},
    };
    for (const row &r : rows) EXPECT_EQ(dispatch(r.name, r.data), r.reached) << "record " << r.name << " '" << r.data << "'";
    EXPECT_EQ(qtest::log_text().find("Warning"), std::string::npos) << qtest::log_text();
    // Every record kind has its row here: a kind added to the table fails by its number until it has one.
    std::set<int> covered;
    for (const row &r : rows) covered.insert(xirr_record_kind_for_name(r.name, nullptr));
    for (int kind = 0; kind < XIRR_RECORD_UNKNOWN; kind++) EXPECT_EQ(covered.count(kind), 1u) << "record kind " << kind;
}

TEST_F(record_dispatch, records_for_missing_panels_are_logged_not_claimed)
{
    frame.drop_panels();
    struct row {
        const char *name;
        const char *data;
        std::string reached;  // what still happens in the frame itself
    };
    const row rows[] = {
        {"map", "x", ""},          {"walkfail", "x", ""},  {"dirs", "on AB", ""},     {"areaname", "x", ""},
        {"combat", "", ""},        {"ncombat", "", ""},    {"enemyhp", "5 rat", ""},  {"group", "x", ""},
        {"xpp", "1", ""},          {"hp", "1 2 3 4 5 6", ""}, {"bclear", "", ""},   {"window_create", "x", ""},
        {"chdiv", "ooc", ""},      {"chudiv", "", "channel_divert_active 0"},
        {"skystate", "1", ""},     {"icons", "a", ""},     {"bf1", "x", ""},          {"b1", "x", ""},
        {"event", "qxpong", ""},
    };
    // Gone panels whose entries are still listed, then a frame whose list never had them.
    for (int listed = 1; listed >= 0; listed--) {
        if (!listed) frame.slots.panels.clear();
        for (const row &r : rows) {
            qtest::clear_log();
            if (std::string(r.name) == "event") frame.ping_sent = 5 + listed;  // a new ping each pass
            EXPECT_EQ(dispatch(r.name, r.data), r.reached) << r.name << (listed ? "" : " (no entries)");
            std::string expected_panel = std::string(r.name) == "event" ? "event qxpong" : r.name;
            EXPECT_TRUE(qtest::log_has("xirr_mw::process_tagged_data() - no panel or handler for record '" +
                                       expected_panel + "'."))
                << r.name << ": " << qtest::log_text();
        }
    }
    // A diversion to a popup when there is no popup manager goes to the main window, with the message.
    qtest::clear_log();
    EXPECT_EQ(dispatch("divert", "chat"),
              "target main; reset_colors main; print \n; print Sorry, no popup window by that name has been defined.\n; "
              "print \n; refresh main");
    EXPECT_TRUE(qtest::log_has("no panel or handler for record 'divert'"));
    // No sound hook installed: "sound" says so too.
    xirr_set_client_hooks(nullptr);
    qtest::clear_log();
    EXPECT_EQ(dispatch("sound", "rain"), "");
    EXPECT_TRUE(qtest::log_has("no panel or handler for record 'sound'"));
}

TEST_F(record_dispatch, the_three_warnings)
{
    struct row {
        const char *name;
        const char *data;
        const char *logged;
        std::string reached;
    };
    const row rows[] = {
        {"zzz", "data", "Warning in xirr_mw::process_tagged_data(), no handler for tag 'zzz'.", ""},
        {"bf0", "x", "Warning in xirr_mw::process_tagged_data(), no handler for tag 'bf0'.", ""},
        {"bx", "x", "Warning in xirr_mw::process_tagged_data(), no handler for tag 'bx'.", ""},
        {"Login", "x", "Warning in xirr_mw::process_tagged_data(), no handler for tag 'Login'.", ""},
        {"dirs", "up BA", "Warning in xirr_mw::process_tagged_data(), bad dirs string 'up BA'.",
         "dirs.exits 32; automap.exits 32"},
        {"dirs", "on zz", "Warning in xirr_mw::process_tagged_data(), bad dirs string 'on zz'.",
         "dirs.enable_all; dirs.exits 0; automap.exits 0"},
        {"event", "qxpong ", "Warning in xirr_mw::process_tagged_data(), got unhandled event 'qxpong '.", ""},
        {"event", "dance", "Warning in xirr_mw::process_tagged_data(), got unhandled event 'dance'.", ""},
    };
    for (const row &r : rows) {
        qtest::clear_log();
        EXPECT_EQ(dispatch(r.name, r.data), r.reached) << r.name << " " << r.data;
        EXPECT_TRUE(qtest::log_has(r.logged)) << qtest::log_text();
    }
    // Below level 2 the warnings are not written.
    qtest::set_log_level(1);
    qtest::clear_log();
    dispatch("zzz", "");
    EXPECT_FALSE(qtest::log_has("zzz"));
}

TEST_F(record_dispatch, login_without_a_name_changes_neither_title_nor_character)
{
    EXPECT_EQ(dispatch("login", ""),
              "login_state 2; history 2; show_automap; fkeys.active 1; status_bar.visible 1; status_bar.sky_visible 0; "
              "status.visible 1; status.flags 1 0 1; normal_entry; layout; client_status_dirty");
    // All bars off: the status display is hidden.
    frame.settings.hpbar_enable = 0;
    frame.settings.enemy_hpbar_enable = 0;
    std::string s = dispatch("login", "\xC6lfric");
    EXPECT_EQ(s.substr(0, s.find(';')), "title Morvane - Player \xC6lfric");
    EXPECT_NE(s.find("character \xC6lfric; "), std::string::npos);
    EXPECT_NE(s.find("status.visible 0; status.flags 0 0 0"), std::string::npos);
}

TEST_F(record_dispatch, figures_that_stop_early_or_do_not_change)
{
    EXPECT_EQ(dispatch("hp", "1 2 3"), "status.health 1 2 3");  // short: stored, no repaint
    EXPECT_EQ(dispatch("hp", ""), "");
    EXPECT_EQ(dispatch("hp", nullptr), "");
    EXPECT_EQ(dispatch("enemyhp", "50"), "status.enemy 50 (keep)");
    frame.status.changed = 0;
    EXPECT_EQ(dispatch("hp", "1 2 3 4 5 6"), "status.health 1 2 3 4 5 6");
    EXPECT_EQ(dispatch("enemyhp", "40 a rat"), "status.enemy 40 a rat; status.visible 1");
    frame.status.changed = 1;
    frame.settings.exp_display = 1;
    EXPECT_EQ(dispatch("xpp", "5 6 7 8 9 10 11 12 13"), "status.xp 5 6 7 8 9 10 11 12; status.repaint");
    // No enemy with the enemy bar off: its flag is cleared instead of a repaint.
    frame.settings.enemy_hpbar_enable = 0;
    EXPECT_EQ(dispatch("enemyhp", ""), "status.enemy -1 (no enemy); status.flags 1 1 0");
    // Sound only with system audio on; colour flashes only when enabled, into the current target.
    frame.audio = 0;
    EXPECT_EQ(dispatch("sound", "rain"), "");
    frame.settings.colorflash_enable = 0;
    EXPECT_EQ(dispatch("event", "colorflash ff0000 00ff00 5"), "");
    frame.settings.colorflash_enable = 1;
    frame.target = CHAT;
    EXPECT_EQ(dispatch("event", "colorflash"), "colorflash chat ");
}

TEST_F(record_dispatch, ping_replies_are_measured_once_and_clamped)
{
    // No ping sent yet: ignored.
    EXPECT_EQ(dispatch("event", "qxpong"), "");
    EXPECT_TRUE(qtest::log_has("qxpong without a ping, ignored"));
    frame.ping_sent = 1000000;
    frame.now = 1050999;
    EXPECT_EQ(dispatch("event", "qxpong"), "status_bar.ping 50; status_bar.repaint");
    // The same ping answered twice: the second reply is ignored.
    frame.now = 9000000;
    EXPECT_EQ(dispatch("event", "qxpong"), "");
    // A very late reply is clamped; a clock that went back gives 0.
    frame.ping_sent = 2000000;
    frame.now = 2000000 + 500000000000LL;
    EXPECT_EQ(dispatch("event", "qxpong"), "status_bar.ping 99999; status_bar.repaint");
    frame.ping_sent = 3000000;
    frame.now = 1000;
    EXPECT_EQ(dispatch("event", "qxpong"), "status_bar.ping 0; status_bar.repaint");
}

TEST_F(record_dispatch, diversion_of_game_text)
{
    // Unknown popup: the main window stays the target and says so.
    EXPECT_EQ(dispatch("divert", "nosuch"),
              "popups.find nosuch; target main; reset_colors main; print \n; print Sorry, no popup window by that "
              "name has been defined.\n; print \n; refresh main");
    EXPECT_EQ(dispatch("append", "nosuch").find("popups.find nosuch; target main; reset_colors main"), 0u);
    // "undivert" without a "divert" works on the main window.
    EXPECT_EQ(dispatch("undivert", ""),
              "refresh main; scroll_position main; saved_scroll_position 7; resume main; scroll_to main 7; target main");
    EXPECT_EQ(dispatch("unappend", ""), "refresh main; scroll_end main; target main");
    // A diversion into a popup that then names a missing one goes back to the main window.
    dispatch("divert", "chat");
    EXPECT_EQ(frame.target, CHAT);
    dispatch("divert", "gone");
    EXPECT_EQ(frame.target, MAIN);
}

}  // namespace
