// qconfig_store_test.cpp - the configuration store with a private configuration directory: start-up
// with and without a system file, first and later logins, old-style files, records of one name, bad
// names, hostile character names, the exact system file, and a system file save that fails half way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <set>
#include <string>

#include "config_dir.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "qconfig_fake_effects.h"
#include "test_env.h"

namespace {

// Collects the entry names of a directory, leaving out "." and "..", into a std::set so listings
// compare equal whatever order readdir returns them in. A directory that cannot be opened yields
// an empty set, so the comparisons below fail with a visible difference instead of crashing.
std::set<std::string> list_dir(const std::string &path)
{
    std::set<std::string> names;
    DIR *d = opendir(path.c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
}

// Fixture for every store test. Before any store call it installs fonts of a fixed description and
// the recording fake effects, and sets up the "Morvane" configuration directory. It keeps that
// directory's path in dir and the store from QConfig::get() in q. Each test then drives the store
// and reads back files, listings, log lines and recorded effects.
class Store : public ::testing::Test {
protected:
    std::string dir;
    qtest::fake_effects fx;
    QConfig *q = nullptr;
    void SetUp() override
    {
        // Both font hooks write fixed descriptions, so any recorded font output is the same on
        // every machine. The third hook is left null.
        xirr_qconfig_font_hooks hooks{qtest::test_main_font, qtest::test_button_font, nullptr};
        xirr_qconfig_set_font_hooks(&hooks);
        // The effects must be installed before load_system_config or select_character run, so that
        // every menu tick, selection and font call made by the store lands in fx.calls.
        xirr_qconfig_set_effects(&fx);
        // Set-up returns 1 on success. The test stops here otherwise, because every path checked
        // below is built from the directory it makes.
        ASSERT_EQ(xirr_client_set_up_config_directory("Morvane"), 1);
        dir = xirr_client_get_config_directory();
        q = QConfig::get();
        qtest::set_log_level(3);
    }
    // fx is a member of the fixture and dies with it, so the store is unhooked here and keeps no
    // pointer to a destroyed object between tests.
    void TearDown() override { xirr_qconfig_set_effects(nullptr); }
    // System-wide files such as morvane.cfg sit at the top of the configuration directory.
    std::string file(const std::string &name) { return dir + "/" + name; }
    // Per-character files are kept in the char_configs subdirectory.
    std::string char_file(const std::string &name) { return dir + "/char_configs/" + name; }
    // Builds one <single_config> record whose name and body are pasted in verbatim. The caller
    // must escape the name and supply the body's own indentation and line feeds; record("Vell")
    // gives "<single_config>\n  <name>Vell</name>\n</single_config>\n".
    static std::string record(const std::string &name, const std::string &body = "")
    {
        return "<single_config>\n  <name>" + name + "</name>\n" + body + "</single_config>\n";
    }
};

// The XML declaration that every saved system file starts with. A system file lacking it is
// refused whole at load.
const char system_header[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

}  // namespace

// With no system file present, load makes a default uuid and a nameless blank record with default
// settings, and removes stale files left in the directory.
TEST_F(Store, StartUpWithoutSystemFileMakesDefaultUuidAndBlankRecord)
{
    // Both files are planted with content. read_file returns "" for them after load, and the final
    // listing holds only morvane.cfg, which shows that load removed them rather than emptying
    // them.
    ASSERT_TRUE(qtest::write_file(file("sound_version.cfg"), "old"));
    ASSERT_TRUE(qtest::write_file(file("bootname.txt"), "old"));
    load_system_config();
    EXPECT_EQ(strlen(uuid), 32u);
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
    // Because strlen is 32, uuid[i] is never the terminator, which strchr would also match. So
    // each of the 28 characters after "DFLT" must be a lower-case hex digit.
    for (int i = 4; i < 32; i++) EXPECT_NE(strchr("0123456789abcdef", uuid[i]), nullptr) << uuid;
    ASSERT_NE(q->current_char_cfg, nullptr);
    EXPECT_EQ(q->current_char_cfg->name, nullptr);
    EXPECT_EQ(q->GetSystemAudio(), 1);
    EXPECT_EQ(voting_reminders, 1);
    EXPECT_EQ(q->get_automap_size(), 11);
    EXPECT_EQ(qtest::read_file(file("sound_version.cfg")), "");
    EXPECT_EQ(qtest::read_file(file("bootname.txt")), "");
    EXPECT_TRUE(qtest::log_has("Unable to load system config - cannot open config file '"));
    EXPECT_TRUE(qtest::log_has("QConfig::setup_default_config() - no previous config specified, using default."));
    EXPECT_TRUE(qtest::log_has("load_system_config() - finished"));

    // With the blank record current nothing but the system file is written, without "curr_config".
    save_system_config();
    // With nothing loaded the create time is 0 and no vote menu entries exist, so only the fixed
    // keys appear, in this order, followed by one trailing blank line.
    std::string saved = qtest::read_file(file("morvane.cfg"));
    EXPECT_EQ(saved, std::string(system_header) + "<system_config_list>\n  <uuid>" + uuid +
                         "</uuid>\n  <uuid_create_time>0</uuid_create_time>\n"
                         "  <system_audio_enable>1</system_audio_enable>\n"
                         "  <last_voting_time>0</last_voting_time>\n"
                         "  <last_voting_reminder_time>0</last_voting_reminder_time>\n"
                         "  <voting_reminders>1</voting_reminders>\n</system_config_list>\n\n");
    // No char_configs directory appears, because a nameless record has no file to go to.
    EXPECT_EQ(list_dir(dir), (std::set<std::string>{"morvane.cfg"}));
}

// A complete system file must survive a load followed by two saves unchanged, byte for byte, and
// the second save must also leave the character's file as the first save wrote it.
TEST_F(Store, GoldenSystemFileLoadsAndSavesBackByteForByte)
{
    // "&amp;" decodes to "&" on load and is escaped again on save. The empty vote_menu3_url must
    // load as an empty string, not as null. Only menu slots 0 and 3 are given.
    const std::string golden = std::string(system_header) +
                               "<system_config_list>\n"
                               "  <uuid>0123456789abcdef0123456789abcdef</uuid>\n"
                               "  <uuid_create_time>1700000000</uuid_create_time>\n"
                               "  <curr_config>Vell</curr_config>\n"
                               "  <system_audio_enable>0</system_audio_enable>\n"
                               "  <last_voting_time>1700000100</last_voting_time>\n"
                               "  <last_voting_reminder_time>1700000200</last_voting_reminder_time>\n"
                               "  <voting_reminders>0</voting_reminders>\n"
                               "  <vote_menu0_name>Top &amp; Best</vote_menu0_name>\n"
                               "  <vote_menu0_url>http://vote.example/a?b=1&amp;c=2</vote_menu0_url>\n"
                               "  <vote_menu3_name>Other</vote_menu3_name>\n"
                               "  <vote_menu3_url></vote_menu3_url>\n"
                               "</system_config_list>\n"
                               "\n";
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), golden));
    // mkdir must succeed here, which also shows that set-up did not create char_configs itself.
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    // Vell's own value of 15, rather than the default 11, proves that curr_config selected her and
    // that her file was read.
    ASSERT_TRUE(qtest::write_file(char_file("Vell.cfg"), record("Vell", "  <automap_size>15</automap_size>\n")));
    load_system_config();
    EXPECT_STREQ(uuid, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(uuid_create_time, 1700000000);
    EXPECT_EQ(q->GetSystemAudio(), 0);
    EXPECT_EQ(voting_reminders, 0);
    ASSERT_NE(xirr_vote_menu_name[0], nullptr);
    EXPECT_STREQ(xirr_vote_menu_name[0], "Top & Best");
    ASSERT_NE(xirr_vote_menu_url[3], nullptr);
    EXPECT_STREQ(xirr_vote_menu_url[3], "");
    ASSERT_NE(q->current_char_cfg, nullptr);
    EXPECT_STREQ(q->current_char_cfg->name, "Vell");
    EXPECT_EQ(q->get_automap_size(), 15);

    save_system_config();
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), golden);
    std::string vell = qtest::read_file(char_file("Vell.cfg"));
    EXPECT_NE(vell.find("  <automap_size>15</automap_size>\n"), std::string::npos);
    // The second save checks that saving is stable and that Vell.cfg does not drift between saves.
    save_system_config();
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), golden);
    EXPECT_EQ(qtest::read_file(char_file("Vell.cfg")), vell);
}

TEST_F(Store, SystemFileOddities)
{
    // Mixed case keys, a 40-character uuid, an out-of-range sound switch, older keys, embedded records
    // (two of one name: the later wins; a nameless one refused), an unknown top-level element.
    const std::string text = std::string(system_header) +
                             "<system_config_list>\n"
                             "  <UUID>0123456789012345678901234567890123456789</UUID>\n"
                             "  <System_Audio_Enable>7</System_Audio_Enable>\n"
                             "  <bootloader_version>3.1</bootloader_version>\n"
                             "  <autoupdate_executable1_state>2</autoupdate_executable1_state>\n"
                             "  <autoupdate_executable2_state>x</autoupdate_executable2_state>\n"
                             "  <VOTE_MENU15_NAME>last</VOTE_MENU15_NAME>\n"
                             "  <vote_menu16_name>none</vote_menu16_name>\n"
                             "  <vote_menu1a_name>none</vote_menu1a_name>\n" +
                             record("Tarn", "<automap_size>20</automap_size>") +
                             record("Tarn", "<automap_size>30</automap_size>") +
                             "<single_config><automap_size>40</automap_size></single_config>\n"
                             "  <voting_reminders>5</voting_reminders>\n"
                             "</system_config_list>\n<stray>1</stray>\n";
    // Keys match whatever their case. Keys that are out of range, malformed or older are dropped,
    // and the embedded records are loaded into the store.
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), text));
    load_system_config();
    // Of the 40 characters given only the first 32 are kept: "0123456789" three times, then "01".
    EXPECT_STREQ(uuid, "01234567890123456789012345678901");
    // The sound switch value 7 is neither 0 nor 1, and it ends up as 1.
    EXPECT_EQ(q->GetSystemAudio(), 1);
    EXPECT_EQ(voting_reminders, 5);
    ASSERT_NE(xirr_vote_menu_name[15], nullptr);
    EXPECT_STREQ(xirr_vote_menu_name[15], "last");
    // Only slot 15 was given a valid key. Neither vote_menu16_name nor vote_menu1a_name put a name
    // into any lower slot.
    for (int i = 0; i < 15; i++) EXPECT_EQ(xirr_vote_menu_name[i], nullptr) << i;
    ASSERT_NE(q->find("Tarn"), nullptr);
    // The second Tarn record replaces the first, so 30 wins over 20.
    EXPECT_EQ(q->find("Tarn")->automap_size, 30);
    EXPECT_TRUE(qtest::log_has("QConfig::add(), replacing config for Tarn."));
    EXPECT_TRUE(qtest::log_has("missing name for loaded config.  Ignoring."));
    EXPECT_TRUE(qtest::log_has("QConfig::load_system_config_file() got unknown tag 'stray'"));
    EXPECT_EQ(q->current_char_cfg->name, nullptr);  // no curr_config: a blank record

    // Embedded records go to their own files at the next save and leave the system file.
    save_system_config();
    std::string saved = qtest::read_file(file("morvane.cfg"));
    // After the save the embedded records and the older keys are gone from the system file.
    EXPECT_EQ(saved.find("single_config"), std::string::npos);
    EXPECT_EQ(saved.find("bootloader"), std::string::npos);
    // The name is written together with its url element, even though the loaded file gave no url
    // for slot 15.
    EXPECT_NE(saved.find("  <vote_menu15_name>last</vote_menu15_name>\n  <vote_menu15_url></vote_menu15_url>\n"),
              std::string::npos);
    // Tarn's record now lives in its own file under char_configs, carrying the winning value of
    // 30.
    EXPECT_NE(qtest::read_file(char_file("Tarn.cfg")).find("<automap_size>30</automap_size>"), std::string::npos);
}

// Without the declaration nothing in the file is taken: neither the uuid "abc" nor curr_config. A
// default uuid and a blank record result.
TEST_F(Store, SystemFileWithoutDeclarationIsRefused)
{
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"),
                                  "<system_config_list>\n  <uuid>abc</uuid>\n  <curr_config>Vell</curr_config>\n"
                                  "</system_config_list>\n"));
    load_system_config();
    EXPECT_TRUE(qtest::log_has("Warning in load_system_config_file() - bad XML header, bailing."));
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
    EXPECT_EQ(q->current_char_cfg->name, nullptr);
}

// curr_config names a character that has no file, so two log lines record the miss and the store
// falls back to a blank record.
TEST_F(Store, MissingPreviousCharacterGivesBlankRecord)
{
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), std::string(system_header) +
                                                           "<system_config_list><curr_config>Gone</curr_config>"
                                                           "</system_config_list>\n"));
    load_system_config();
    EXPECT_TRUE(qtest::log_has("QConfig::get_or_load() - no config file for '"));
    EXPECT_TRUE(qtest::log_has("unable to load or find previous config, using default."));
    EXPECT_EQ(q->current_char_cfg->name, nullptr);
}

// The first login gives the blank record its name in place: the pointer stays the same and the
// count stays 1. A setting made before the login therefore reaches Vell's file.
TEST_F(Store, FirstLoginNamesTheBlankRecordAndSecondCopiesIt)
{
    load_system_config();
    char_config *blank = q->current_char_cfg;
    q->set_automap_size(21);
    q->select_character("Vell");
    EXPECT_EQ(q->current_char_cfg, blank);
    EXPECT_STREQ(blank->name, "Vell");
    EXPECT_EQ(q->config_count, 1);
    EXPECT_TRUE(qtest::log_has("attaching name 'Vell' to current blank config."));
    save_system_config();
    EXPECT_NE(qtest::read_file(file("morvane.cfg")).find("  <curr_config>Vell</curr_config>\n"), std::string::npos);
    EXPECT_NE(qtest::read_file(char_file("Vell.cfg")).find("<automap_size>21</automap_size>"), std::string::npos);

    // Another character without a file starts as a copy of the current one.
    q->set_popup_window_geometry(q->get_popup_window_geometry("Who"));
    // Tarn has no file, so her record starts as a separate copy of the current one (Vell) and is
    // then given the name Tarn.
    q->select_character("Tarn");
    char_config *tarn = q->current_char_cfg;
    ASSERT_NE(tarn, blank);
    EXPECT_STREQ(tarn->name, "Tarn");
    EXPECT_EQ(tarn->automap_size, 21);
    EXPECT_EQ(tarn->popup_count(), 1);
    EXPECT_TRUE(qtest::log_has("making a copy of current config 'Vell' to create config 'Tarn'."));
    // A change to Tarn leaves Vell at 21, so the copy shares no state with its source.
    q->set_automap_size(33);
    EXPECT_EQ(q->find("Vell")->automap_size, 21);

    // Back to Vell: found in memory; every mark follows the record.
    fx.calls.clear();
    q->select_character("Vell");
    EXPECT_EQ(q->current_char_cfg, blank);
    std::string calls = fx.joined();
    // The switch must begin with exactly these effects, in this order.
    EXPECT_EQ(calls.find("select 51, select 36, select 57, theme 0, mark"), 0u);
    EXPECT_NE(calls.find("tick 22 1"), std::string::npos);
    EXPECT_NE(calls.find("tick 29 1"), std::string::npos);
    EXPECT_NE(calls.find("select 61, palette 0"), std::string::npos);
    // 22 is the length of "main_font, button_font" (9 + 2 + 11), so the font effects must be the
    // last two recorded.
    EXPECT_EQ(calls.substr(calls.size() - 22), "main_font, button_font");
}

// An old-style file at the top level takes precedence over the one in char_configs. It is moved:
// the top-level file disappears and its values replace the char_configs copy.
TEST_F(Store, OldStyleFileIsMovedIntoCharConfigs)
{
    load_system_config();
    ASSERT_TRUE(qtest::write_file(file("Vell.cfg"), record("Vell", "  <automap_size>17</automap_size>\n")));
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    ASSERT_TRUE(qtest::write_file(char_file("Vell.cfg"), record("Vell", "  <automap_size>5</automap_size>\n")));
    q->select_character("Vell");
    EXPECT_EQ(q->get_automap_size(), 17);  // the old-style file wins
    EXPECT_TRUE(qtest::log_has("QConfig::get_or_load() - got old style per-char config file '"));
    EXPECT_EQ(qtest::read_file(file("Vell.cfg")), "");
    EXPECT_NE(qtest::read_file(char_file("Vell.cfg")).find("<automap_size>17</automap_size>"), std::string::npos);
}

// An old-style file whose record carries another name is refused with a log line and left in
// place, and the char_configs file is used instead.
TEST_F(Store, OldStyleFileWithoutTheRecordDoesNotHideTheRealOne)
{
    load_system_config();
    const std::string other = record("Somebody", "  <automap_size>17</automap_size>\n");
    ASSERT_TRUE(qtest::write_file(file("Vell.cfg"), other));
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    ASSERT_TRUE(qtest::write_file(char_file("Vell.cfg"), record("Vell", "  <automap_size>5</automap_size>\n")));
    q->select_character("Vell");
    EXPECT_EQ(q->get_automap_size(), 5);
    EXPECT_TRUE(qtest::log_has("got bad name 'Somebody' for loaded config 'Vell'."));
    EXPECT_EQ(qtest::read_file(file("Vell.cfg")), other);  // left alone
}

TEST_F(Store, OldStyleFileStaysWhenTheNewFileCannotBeWritten)
{
    load_system_config();
    const std::string old = record("Vell", "  <automap_size>17</automap_size>\n");
    ASSERT_TRUE(qtest::write_file(file("Vell.cfg"), old));
    // A regular file planted where char_configs belongs stops the new per-character file from
    // being created.
    ASSERT_TRUE(qtest::write_file(dir + "/char_configs", "a file where the directory should be"));
    q->select_character("Vell");
    // The old-style values are still used even though the move failed, and the old file is kept so
    // nothing is lost.
    EXPECT_EQ(q->get_automap_size(), 17);
    EXPECT_EQ(qtest::read_file(file("Vell.cfg")), old);
}

TEST_F(Store, FileRecordsOfOneNameAndOfAnotherName)
{
    load_system_config();
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    // The unknown element between the two records does not stop the load, and the later record
    // wins with 30.
    ASSERT_TRUE(qtest::write_file(char_file("Vell.cfg"), record("Vell", "<automap_size>20</automap_size>") +
                                                             "<other>1</other>\n" +
                                                             record("Vell", "<automap_size>30</automap_size>")));
    ASSERT_NE(q->get_or_load("Vell"), nullptr);
    EXPECT_EQ(q->find("Vell")->automap_size, 30);
    EXPECT_TRUE(qtest::log_has("QConfig::add(), replacing config for Vell."));

    // A file whose record has another name (here: another case) is refused; the login gets a new record.
    ASSERT_TRUE(qtest::write_file(char_file("Tarn.cfg"), record("tarn", "<automap_size>30</automap_size>")));
    // The name is compared with its case, so "tarn" does not match Tarn: get_or_load returns null
    // and logs the mismatch.
    EXPECT_EQ(q->get_or_load("Tarn"), nullptr);
    EXPECT_TRUE(qtest::log_has("got bad name 'tarn' for loaded config 'Tarn'."));
    q->select_character("Tarn");
    EXPECT_STREQ(q->current_char_cfg->name, "Tarn");
    // Nothing from the refused file is used, so the size is the default 11 rather than 30.
    EXPECT_EQ(q->get_automap_size(), 11);
}

TEST_F(Store, HostileNamesStayInsideCharConfigs)
{
    load_system_config();
    // Were "morvane" looked up the old way, the system file would be read as its file and then deleted.
    const std::string lure = record("morvane", "<automap_size>99</automap_size>");
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), lure));
    // The system file holds a record named "morvane". The size stays 11, and the file's content is
    // not changed.
    q->select_character("morvane");
    EXPECT_EQ(q->get_automap_size(), 11);
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), lure);

    // The names cover path separators, dot names, a 300-character name, a tab, a Latin-1 byte, a
    // space, and the names of the store's own files. Each one becomes current under its exact name
    // and is then saved.
    const std::string names[] = {"../x", "a/b", "..", ".", "morvane", std::string(300, 'n'), "tab\there",
                                 "Ren\xe9", "Kestrel Two", "sound_version"};
    for (const std::string &n : names) {
        q->select_character(n.c_str());
        ASSERT_NE(q->current_char_cfg, nullptr);
        EXPECT_TRUE(q->current_char_cfg->name_equals(n.c_str()));
        save_system_config();
    }
    // The 300-character name cannot form a file name. This is logged, and no file for it appears
    // in the listings below.
    EXPECT_TRUE(qtest::log_has("Unable to make a config file name for character"));
    EXPECT_EQ(list_dir(dir), (std::set<std::string>{"morvane.cfg", "char_configs"}));
    // "/" becomes %2F, a leading "." becomes %2E, a tab becomes %09 and byte 0xE9 becomes %E9,
    // while spaces stay. So "../x" encodes to "%2E.%2Fx.cfg" and ".." to "%2E." followed by
    // ".cfg".
    EXPECT_EQ(list_dir(dir + "/char_configs"),
              (std::set<std::string>{"%2E.%2Fx.cfg", "a%2Fb.cfg", "%2E..cfg", "%2E.cfg", "morvane.cfg",
                                     "tab%09here.cfg", "Ren%E9.cfg", "Kestrel Two.cfg", "sound_version.cfg"}));
    // The parent directory holds only Morvane, so no name caused a file to be written outside the
    // configuration directory.
    EXPECT_EQ(list_dir(qtest::home() + "/Library"), (std::set<std::string>{"Morvane"}));
    // The system file is still a system file, and names the last character.
    std::string now = qtest::read_file(file("morvane.cfg"));
    EXPECT_EQ(now.find(system_header), 0u);
    EXPECT_NE(now.find("<curr_config>sound_version</curr_config>"), std::string::npos);
}

// A uuid from the server is cut to 32 characters. The create time and both voting times are set to
// the same current time, and the system file and the character's file are saved at once.
TEST_F(Store, ServerAssignedUuid)
{
    load_system_config();
    q->select_character("Vell");
    set_uuid("0123456789abcdef0123456789abcdefGHIJKLMN");
    EXPECT_STREQ(uuid, "0123456789abcdef0123456789abcdef");
    EXPECT_GT(uuid_create_time, 1600000000);
    EXPECT_EQ(last_voting_time, uuid_create_time);
    EXPECT_EQ(last_voting_reminder_time, uuid_create_time);
    // Saved at once, the character's file with it.
    EXPECT_NE(qtest::read_file(file("morvane.cfg")).find("<uuid>0123456789abcdef0123456789abcdef</uuid>"),
              std::string::npos);
    EXPECT_NE(qtest::read_file(char_file("Vell.cfg")), "");

    // The system file is removed so that any save would show up as a new file. An empty uuid is
    // logged as an error and leaves a default uuid beginning "DFLT", with no save. Null gives the
    // same default.
    unlink(file("morvane.cfg").c_str());
    set_uuid("");
    EXPECT_TRUE(qtest::log_has("Error in set_uuid(), null string?"));
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), "");  // nothing saved
    set_uuid(nullptr);
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
}

// Writing the system file under a file size limit fails partway. The save must return 0, leave
// both earlier files byte for byte as they were, and leave no extra file in the directory.
TEST_F(Store, SystemSaveThatFailsHalfWayLeavesThePreviousFile)
{
    load_system_config();
    q->select_character("Vell");
    save_system_config();
    const std::string before = qtest::read_file(file("morvane.cfg"));
    const std::string vell_before = qtest::read_file(char_file("Vell.cfg"));
    ASSERT_NE(before, "");

    // Long vote menu texts that do not fit what the file system still takes.
    const uint64_t limit = qtest::small_file_limit();
    // The name is 100 bytes longer than the limit, so the system file cannot fit under it.
    std::string big(limit + 100, 'v');
    // The test allocates the slot itself, then frees it and sets it back to null after the save,
    // so that later tests find the slot empty.
    xirr_vote_menu_name[2] = new char[big.size() + 1];
    memcpy(xirr_vote_menu_name[2], big.c_str(), big.size() + 1);
    // with_file_size_limit runs the save under the limit and returns its result, where 0 means the
    // save failed.
    EXPECT_EQ(qtest::with_file_size_limit(limit, [&] { return q->save_system_config_file(); }), 0);
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), before);
    EXPECT_EQ(qtest::read_file(char_file("Vell.cfg")), vell_before);
    EXPECT_EQ(list_dir(dir), (std::set<std::string>{"morvane.cfg", "char_configs"}));
    delete[] xirr_vote_menu_name[2];
    xirr_vote_menu_name[2] = nullptr;
}

// A null or empty login name leaves the blank record current, nameless and the only record, and
// saving then writes no character file and no curr_config.
TEST_F(Store, MissingAndEmptyLoginNamesKeepTheBlankRecordAndWriteNothing)
{
    load_system_config();
    char_config *blank = q->current_char_cfg;
    q->select_character(nullptr);
    EXPECT_EQ(q->current_char_cfg, blank);
    q->select_character("");
    EXPECT_EQ(q->current_char_cfg, blank);
    EXPECT_EQ(blank->name, nullptr);
    EXPECT_EQ(q->config_count, 1);
    save_system_config();
    EXPECT_EQ(list_dir(dir), (std::set<std::string>{"morvane.cfg"}));
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")).find("curr_config"), std::string::npos);

    // After a named login an empty name gets a nameless copy, which is never written either.
    q->select_character("Vell");
    q->select_character("");
    EXPECT_TRUE(q->current_char_cfg->name_equals(""));
    save_system_config();
    EXPECT_EQ(list_dir(dir + "/char_configs"), (std::set<std::string>{"Vell.cfg"}));
}

// A uuid travels in the identification line: one that holds anything but letters and digits (a line
// feed would split that line in two) is refused and logged, and nothing is saved; from the system file
// (where "&#10;" decodes to a line feed) it is refused the same way and a default one is made.
TEST_F(Store, UuidThatIsNotLettersAndDigitsIsRefusedAndNeverSaved)
{
    load_system_config();
    q->select_character("Vell");
    // A valid uuid is set first so that each refused value can be seen to leave it in place.
    set_uuid("0123456789abcdef0123456789abcdef");
    const std::string kept = uuid;
    // The refused values include line feeds, a carriage return, a tab, a space, punctuation and
    // high bytes. The last is a valid 32-character uuid with a trailing line feed, so a value is
    // checked before it is cut to 32 characters.
    const char *refused[] = {
        "0123456789abcdef0123456789abcde\n", "0123456789abcdef\nquit",    "abc def",
        "abcdef\r",                          "abc\tdef",                   "ab-cd",
        "ab;cd",                             "\xe9t\xe9",                  "0123456789abcdef0123456789abcdef\n",
    };
    for (const char *value : refused) {
        // The system file is removed before each try, so an empty read afterwards shows that
        // nothing was saved.
        unlink(file("morvane.cfg").c_str());
        qtest::clear_log();
        set_uuid(value);
        EXPECT_EQ(std::string(uuid), kept) << value;
        EXPECT_EQ(qtest::read_file(file("morvane.cfg")), "") << value;  // nothing saved
        EXPECT_TRUE(qtest::log_has("Error in set_uuid(), refused a uuid of")) << value;
    }
    // Ten mixed-case letters and digits are taken exactly as given: no length of 32 is required
    // and the case is kept.
    set_uuid("ABCdef0123");
    EXPECT_STREQ(uuid, "ABCdef0123");
    EXPECT_NE(qtest::read_file(file("morvane.cfg")).find("<uuid>ABCdef0123</uuid>"), std::string::npos);
}

TEST_F(Store, StoredUuidWithALineFeedIsRefusedAtStartUp)
{
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), std::string(system_header) +
                                                           "<system_config_list>\n  <uuid>0123456789&#10;quit</uuid>\n"
                                                           "</system_config_list>\n"));
    // "&#10;" decodes to a line feed, so the stored uuid is refused and a 32-character default is
    // made in its place.
    load_system_config();
    EXPECT_TRUE(qtest::log_has("load_xml_system_config() - refused a stored uuid that is not only letters and digits."));
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
    EXPECT_EQ(strlen(uuid), 32u);
}

// Each "uuid" record saves the store: the system file always, a character's file only when its content
// changed since its last save (or the file went away).
TEST_F(Store, UuidRecordRewritesOnlyChangedCharacterFiles)
{
    load_system_config();
    const char *names[] = {"Ash", "Birch", "Cedar"};
    // Each login creates a record, and the set_uuid that follows saves all three character files.
    for (const char *n : names) q->select_character(n);
    set_uuid("00000000000000000000000000000001");
    // Returns a character file's inode, or -1 if the file is missing. A rewrite replaces the file,
    // so a changed inode shows that it was written again.
    auto inode = [&](const char *n) {
        struct stat st;
        return stat(char_file(std::string(n) + ".cfg").c_str(), &st) == 0 ? (long long)st.st_ino : -1LL;
    };
    for (const char *n : names) ASSERT_NE(inode(n), -1) << n;
    long long ash = inode("Ash"), birch = inode("Birch");
    const std::string cedar_saved = qtest::read_file(char_file("Cedar.cfg"));
    ASSERT_FALSE(cedar_saved.empty());
    struct stat system_before;
    ASSERT_EQ(stat(file("morvane.cfg").c_str(), &system_before), 0);

    // Birch changes, Cedar's file is removed behind the store's back, Ash stays as it was.
    q->current_char_cfg = q->find("Birch");
    q->set_automap_size(37);
    unlink(char_file("Cedar.cfg").c_str());
    set_uuid("00000000000000000000000000000002");

    // Ash did not change, so its file keeps the same inode. Birch changed, so its file gets a new
    // one.
    EXPECT_EQ(inode("Ash"), ash);
    EXPECT_NE(inode("Birch"), birch);
    EXPECT_NE(qtest::read_file(char_file("Birch.cfg")).find("<automap_size>37</automap_size>"), std::string::npos);
    // Written again, as it was. (Not told by its inode: the file system may give the removed file's
    // number to the new one, and under load it did.)
    EXPECT_NE(inode("Cedar"), -1);
    EXPECT_EQ(qtest::read_file(char_file("Cedar.cfg")), cedar_saved);
    struct stat system_after;
    ASSERT_EQ(stat(file("morvane.cfg").c_str(), &system_after), 0);
    // The system file is rewritten on every save, which the new inode shows.
    EXPECT_NE(system_after.st_ino, system_before.st_ino);
    EXPECT_NE(qtest::read_file(file("morvane.cfg")).find("<uuid>00000000000000000000000000000002</uuid>"),
              std::string::npos);

    // Saved files read back as the records in the store.
    std::string birch_before = qtest::read_file(char_file("Birch.cfg"));
    set_uuid("00000000000000000000000000000003");
    EXPECT_EQ(qtest::read_file(char_file("Birch.cfg")), birch_before);
}

// FIFOs planted where the system file and a character's files belong: start-up reads neither, logs
// why, and goes on with a default uuid and a blank record.
TEST_F(Store, PlantedFifosDoNotHangStartUp)
{
    // Opening a FIFO for reading would block with no writer on the other end. alarm(20) turns such
    // a hang into the death of the test process, and alarm(0) cancels it once both calls have
    // returned.
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    for (const std::string &path : {file("morvane.cfg"), char_file("Vell.cfg"), file("Vell.cfg")})
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    alarm(20);
    load_system_config();
    q->select_character("Vell");
    alarm(0);
    EXPECT_TRUE(qtest::log_has("Refused to read '" + file("morvane.cfg") + "': not a regular file."));
    EXPECT_TRUE(qtest::log_has("Refused to read '" + char_file("Vell.cfg") + "': not a regular file."));
    EXPECT_TRUE(qtest::log_has("Refused to read '" + file("Vell.cfg") + "': not a regular file."));
    EXPECT_EQ(std::string(uuid, 4), "DFLT");
    ASSERT_NE(q->current_char_cfg, nullptr);
    EXPECT_STREQ(q->current_char_cfg->name, "Vell");
}

// The system file's texts at their longest (999 characters for the vote menu and the start-up choice,
// here the longest character name a file name holds), made of characters that escape, load whole and
// save back byte for byte.
TEST_F(Store, SystemFileTextsAtTheirLongestRoundTrip)
{
    // Repeats fill cyclically until the length is reached, so longest(5, "ab") gives "ababa".
    auto longest = [](size_t length, const std::string &fill) {
        std::string t;
        while (t.size() < length) t += fill[t.size() % fill.size()];
        return t;
    };
    // Only &, < and > are escaped. Quotes stay raw, as the golden file expects the save to write
    // them.
    auto escaped = [](const std::string &t) {
        std::string e;
        for (char c : t) e += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        return e;
    };
    const std::string vote_name = longest(999, "&<>\"'");
    const std::string vote_url = longest(999, "http://x/?a=1&b=<2>");
    // 80 characters, each encoded to three in the file name, give 240 characters plus ".cfg", 244
    // in all, within the usual 255-byte file name limit.
    const std::string name = longest(80, "&<>");
    const std::string golden = std::string(system_header) + "<system_config_list>\n" +
                               "  <uuid>0123456789abcdef0123456789abcdef</uuid>\n" +
                               "  <uuid_create_time>1700000000</uuid_create_time>\n" + "  <curr_config>" +
                               escaped(name) + "</curr_config>\n" + "  <system_audio_enable>1</system_audio_enable>\n" +
                               "  <last_voting_time>0</last_voting_time>\n" +
                               "  <last_voting_reminder_time>0</last_voting_reminder_time>\n" +
                               "  <voting_reminders>1</voting_reminders>\n" + "  <vote_menu15_name>" +
                               escaped(vote_name) + "</vote_menu15_name>\n" + "  <vote_menu15_url>" +
                               escaped(vote_url) + "</vote_menu15_url>\n" + "</system_config_list>\n\n";
    ASSERT_TRUE(qtest::write_file(file("morvane.cfg"), golden));
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    // The chosen character's own file, so the choice read back whole is seen to pick it.
    std::string file_name;
    // The name holds only &, < and >, so any character that is not & or < is >.
    for (char c : name) file_name += c == '&' ? "%26" : c == '<' ? "%3C" : "%3E";
    // record() pastes the name in raw, so the name is escaped here to keep the XML well formed.
    ASSERT_TRUE(qtest::write_file(char_file(file_name + ".cfg"), record(escaped(name))));
    load_system_config();
    ASSERT_NE(q->current_char_cfg, nullptr);
    ASSERT_NE(q->current_char_cfg->name, nullptr);
    // The character name read back must be all 80 characters, which shows it was neither cut short
    // nor left escaped.
    EXPECT_EQ(std::string(q->current_char_cfg->name), name);
    ASSERT_NE(xirr_vote_menu_name[15], nullptr);
    EXPECT_EQ(std::string(xirr_vote_menu_name[15]), vote_name);
    ASSERT_NE(xirr_vote_menu_url[15], nullptr);
    EXPECT_EQ(std::string(xirr_vote_menu_url[15]), vote_url);
    save_system_config();
    // The save must write the long texts back escaped exactly as the golden file has them.
    EXPECT_EQ(qtest::read_file(file("morvane.cfg")), golden);
}
