// old_prefs_test.cpp - the old key/value preference store: its accessors and the import that reads and
// deletes the old entries, over a wxFileConfig built from a small fixture.
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <set>
#include <string>

#include "old_prefs.h"
#include "qconfig.h"
#include "test_env.h"

namespace {

// A store read from INI text; keys are flat ("<prefix>_<name>") in the root group.
struct fixture_store {
    // The stream is declared before the config so that it is built first: members are initialised
    // in declaration order, and the wxFileConfig constructor reads the INI text from the stream.
    wxStringInputStream in;
    wxFileConfig store;
    explicit fixture_store(const char *text) : in(wxString::FromUTF8(text)), store(in) {}
    bool has(const char *key) { return store.HasEntry(key); }
    // Every key left, sorted, each followed by ";".
    std::string all()
    {
        // A set sorts the keys, so the comparison does not depend on the order the config lists
        // them in.
        std::set<std::string> keys;
        wxString key;
        // The cookie carries the enumeration's place between GetFirstEntry and GetNextEntry; with
        // no entries the first call returns false and the result is the empty string.
        long cookie = 0;
        for (bool more = store.GetFirstEntry(key, cookie); more; more = store.GetNextEntry(key, cookie))
            keys.insert(key.ToStdString());
        std::string out;
        for (const std::string &k : keys) out += k + ";";
        return out;
    }
};

}  // namespace

TEST(OldPrefs, AccessorsReadWriteAndDelete)
{
    fixture_store f("main_count=12\nmain_word=abc\nmain_bad=12x\n");
    int32_t v = -1;
    EXPECT_EQ(config_read_int(&f.store, "main", "count", &v), 1);
    EXPECT_EQ(v, 12);
    v = -1;
    // Neither "abc" nor "12x" is a whole integer, so both reads return 0; v is not reset in
    // between, and staying -1 after the missing key shows that no failed read wrote to it.
    EXPECT_EQ(config_read_int(&f.store, "main", "word", &v), 0);
    EXPECT_EQ(config_read_int(&f.store, "main", "bad", &v), 0);
    EXPECT_EQ(config_read_int(&f.store, "main", "missing", &v), 0);
    EXPECT_EQ(v, -1);
    wxString s;
    EXPECT_EQ(config_read_string(&f.store, "main", "word", &s), 1);
    EXPECT_EQ(s, "abc");

    qtest::set_log_level(1);
    // With a null prefix the write logs an error but still stores the value, so the matching
    // null-prefix read finds it.
    config_write_int(&f.store, nullptr, "n", -5);
    EXPECT_TRUE(qtest::log_has("Error in config_write_int(), NULL prefix?"));
    EXPECT_EQ(config_read_int(&f.store, nullptr, "n", &v), 1);  // written all the same, under "(null)_n"
    EXPECT_EQ(v, -5);
    EXPECT_TRUE(f.has("(null)_n"));
    // A null name is logged on both write and read, yet the read still returns 1 because it looks
    // under the same key the write used.
    config_write_int(&f.store, "main", nullptr, 1);
    EXPECT_TRUE(qtest::log_has("Error in config_write_int(), NULL name?"));
    EXPECT_EQ(config_read_int(&f.store, "main", nullptr, &v), 1);
    EXPECT_TRUE(qtest::log_has("Error in config_read_int(), NULL name?"));
    config_write_string(&f.store, "pf001", "font", "Serif 9");
    EXPECT_EQ(config_read_string(&f.store, "pf001", "font", &s), 1);
    EXPECT_EQ(s, "Serif 9");
    config_delete_entry(&f.store, "pf001", "font");
    EXPECT_FALSE(f.has("pf001_font"));
}

TEST(OldPrefs, ImportReadsAndDeletesWhatItKnows)
{
    fixture_store f(
        "main_curr_config=1\n"
        "main_last_voting_time=100\n"
        "main_last_voting_reminder_time=200\n"
        "main_voting_reminders=0\n"
        "pf001_name=Vell\n"
        "pf001_font=Serif 9\n"
        "pf001_font_size=12\n"
        "pf001_button_display=0\n"
        "pf001_automap_size=0\n"
        "pf001_use_new_layout=1\n"
        "pf001_bright_color_display=1\n"
        "pf001_zmud_color_display=1\n"
        "pf001_gmud_color_display=1\n"
        "pf001_mini_hp_display=1\n"
        "pf001_unknown=1\n"
        "pf002_name=Tarn\n");
    // Log level 2 is raised enough for the import's "Loading and deleting" message to be recorded.
    qtest::set_log_level(2);
    char_config r;
    // The import returns 1 only when a curr_config key is present; here it selects profile prefix
    // pf001.
    ASSERT_EQ(xirr_old_prefs_import(&f.store, &r), 1);
    EXPECT_STREQ(r.name, "Vell");
    EXPECT_STREQ(r.font, "Serif 9");
    EXPECT_EQ(r.font_size, 12);
    EXPECT_EQ(r.hint_button_enable, 0);
    // A stored automap size of 0 is replaced by 11, the value a fresh record has.
    EXPECT_EQ(r.automap_size, 11);  // 0 repaired
    // The older layout and colour keys change nothing.
    EXPECT_EQ(r.current_layout, 2);
    EXPECT_EQ(r.font_colors_setting, 0);
    // The three voting values go to globals, not to the record.
    EXPECT_EQ(last_voting_time, 100);
    EXPECT_EQ(last_voting_reminder_time, 200);
    EXPECT_EQ(voting_reminders, 0);
    EXPECT_TRUE(qtest::log_has("Loading and deleting old style system config 1 'Vell'."));
    // Only what the import knows is gone; the second profile and unknown keys stay.
    EXPECT_EQ(f.all(), "pf001_unknown;pf002_name;");

    // Through the store: the record is not put into it.
    fixture_store again("main_curr_config=1\npf001_name=Vell\n");
    // import_old_config runs the same import on a second store and then deletes the keys it read,
    // yet adds no record to QConfig: config_count stays 0.
    QConfig::get()->import_old_config(&again.store);
    EXPECT_EQ(again.all(), "");
    EXPECT_EQ(QConfig::get()->config_count, 0);
}

TEST(OldPrefs, CurrConfigUnderTheMissingPrefixCounts)
{
    // A curr_config key under the "(null)" prefix, which a null-prefix write produces, is honoured
    // like the "main" one.
    fixture_store f("(null)_curr_config=1\npf001_name=Vell\n");
    qtest::set_log_level(2);
    char_config r;
    EXPECT_EQ(xirr_old_prefs_import(&f.store, &r), 1);
    EXPECT_STREQ(r.name, "Vell");
    EXPECT_EQ(r.automap_size, 11);
    EXPECT_TRUE(qtest::log_has("Loading and deleting old style system config 1 'Vell'."));
    // Both known keys are deleted, leaving nothing.
    EXPECT_EQ(f.all(), "");
}

TEST(OldPrefs, WithoutCurrConfigOnlyVotingValuesAreTaken)
{
    fixture_store f("main_voting_reminders=3\nmain_other=1\npf001_name=Vell\npf001_font_size=12\n");
    qtest::set_log_level(2);
    char_config r;
    // Without curr_config the import returns 0 and leaves the record's name null. Only
    // main_voting_reminders is read and deleted; the profile keys and main_other stay.
    EXPECT_EQ(xirr_old_prefs_import(&f.store, &r), 0);
    EXPECT_EQ(r.name, nullptr);
    EXPECT_EQ(voting_reminders, 3);
    EXPECT_EQ(f.all(), "main_other;pf001_font_size;pf001_name;");
    EXPECT_FALSE(qtest::log_has("Loading and deleting"));
    // A null store is accepted without effect.
    QConfig::get()->import_old_config(nullptr);  // nothing happens
}
