// sim_e2e.cpp - end-to-end tests of morvane-sim, the local stand-in game server and web host.
//
// Each test starts the real morvane-sim binary and talks to it over loopback with a small TLS and
// HTTP client written here with plain POSIX, OpenSSL and zlib (never the client's own code): the
// login with its echo switches, walking and the automap records, a fight, popups and channel talk,
// the ping, the scripted and flood modes, the sound pack over HTTP, and the refusal of any
// non-loopback address. Every wait is bounded and every process is stopped at the end.
#include "sim_harness.h"

#include <cstdio>
#include <tremor/ivorbisfile.h>

using namespace e2e;

namespace {

// Logs in as Kestrel (with a default-looking uuid) and waits for the first prompt after login.
void login(tls_client &c, const std::string &password = "hunter2",
           const std::string &uuid = "DFLT0123456789abcdef0123456789ab")
{
    // An ASSERT failing inside this helper returns only from login, not from the calling test, so
    // the test goes on with a half-logged-in client while gtest still records the failure.
    ASSERT_TRUE(c.send_line("_Quillet " + uuid + " 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    ASSERT_TRUE(c.send_line("kestrel"));
    // The password prompt only matches when the echo-off command follows it directly, so this wait
    // also checks that ordering.
    ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo));
    ASSERT_TRUE(c.send_line(password));
    // login returns once the game prompt has arrived, and everything received up to then stays in
    // c.in for the caller to search.
    ASSERT_TRUE(c.wait_for("mv>"));
}

// Makes a byte stream readable in a failure message: bytes 32 to 126 pass through and every other
// byte becomes \xNN (ESC, 27, becomes \x1b); anything longer than 200 characters is cut to 200
// plus "...".
std::string escape_for_test(const std::string &bytes)
{
    std::string out;
    for (unsigned char ch : bytes) {
        // ch is unsigned char, so bytes of 0x80 and above compare as 128 to 255 rather than as
        // negatives, and they are escaped too.
        if (ch >= 32 && ch < 127) {
            out += (char)ch;
        } else {
            // Four characters for \xNN plus the terminator fit easily in 8.
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        }
    }
    // The cut is measured on the escaped text, so it can fall inside an \xNN sequence.
    return out.size() > 200 ? out.substr(0, 200) + "..." : out;
}

}  // namespace

// ---- [the stream checker the world tests rely on] -----------------------------------------------

TEST(SimE2E, StreamCheckerCatchesWhatAServerMustNotSend)
{
    // The 63-letter name is accepted and the 64-letter one refused, so the checker's limit on
    // record names lies between the two.
    const std::string long_name(64, 'n');
    // Each case pairs a stream with whether check_stream must accept it. The rules shown: a lone
    // ";" of text must be doubled, a record needs a matching end name, an unterminated, nested or
    // unopened record is refused, an empty tag is refused, and so is 15000 bytes of record data.
    struct {
        std::string stream;
        bool clean;
    } cases[] = {
        {"plain text;; and \x1b[1m\x1b[31mred\x1b[0m\r\n", true},
        {"\x1b[1;31mred\x1b[0m", false},  // a ";" of game text not doubled
        {";slogin;Kestrel;elogin;;tcombat;" + iac_dont_echo + "pw" + iac_do_echo, true},
        {";s" + std::string(63, 'n') + ";x;e" + std::string(63, 'n') + ";", true},
        {"a;b", false},
        {";sfoo;data;ebar;", false},
        {";sfoo;data", false},
        {";sfoo;data;sbar;x;ebar;", false},
        {";s" + long_name + ";x;e" + long_name + ";", false},
        {";ebar;", false},
        {"\xff\xfb\x01", false},
        {";t;", false},
        {";sfoo;" + std::string(15000, 'd') + ";efoo;", false},
    };
    // Here only a return of exactly 1 counts as accepted; on a mismatch the escaped stream and the
    // checker's reason are printed.
    for (const auto &k : cases) {
        std::string why;
        EXPECT_EQ(check_stream(k.stream, why) == 1, k.clean) << escape_for_test(k.stream) << ": " << why;
    }
}

// ---- [loopback only] ----------------------------------------------------------------------------

TEST(SimE2E, RefusesEveryNonLoopbackListenAddress)
{
    // Wildcard, private, documentation and public addresses of both families, plus a host name,
    // must all be refused.
    const char *refused[] = {"0.0.0.0", "192.168.1.10", "10.1.2.3", "::", "2001:db8::1", "example.org", "8.8.8.8"};
    for (const char *addr : refused) {
        sim_process sim;
        // false is passed as every start here passes it when the sim is expected to exit instead
        // of becoming ready; --exit-after 10 bounds a sim that wrongly starts.
        ASSERT_TRUE(sim.start({"--listen", addr, "--exit-after", "10"}, false)) << addr;
        // Exit status 2 is what every refused option in these tests gives.
        EXPECT_EQ(sim.wait_exit(10000), 2) << addr;
        // The refusal message must be printed, and the ready line must not be.
        EXPECT_NE(sim.out.find("refusing to listen on"), std::string::npos) << addr << ": " << sim.out;
        EXPECT_EQ(sim.out.find("morvane-sim ready"), std::string::npos) << addr;
    }
}

TEST(SimE2E, ListensOnLoopbackNamesAndStopsOnTerm)
{
    for (const char *addr : {"127.0.0.1", "localhost", "127.0.0.2"}) {
        sim_process sim;
        ASSERT_TRUE(sim.start({"--listen", addr, "--exit-after", "60"})) << addr << ": " << sim.out;
        // A SIGTERM must give a clean exit with status 0 and the stopped line.
        kill(sim.pid, SIGTERM);
        EXPECT_EQ(sim.wait_exit(10000), 0) << addr;
        EXPECT_NE(sim.out.find("morvane-sim stopped"), std::string::npos);
        // The CA file in the sim's private temporary folder goes with it.
        EXPECT_NE(access(sim.ca_file.c_str(), F_OK), 0);
    }
}

TEST(SimE2E, RejectsBadOptions)
{
    // Each list is one bad option: a port above 65535, an unknown mode, script mode with no
    // --script, a zero flood size, a seed that is not a number, an unknown flag, and a password
    // variable that is not set in the environment.
    const std::vector<std::vector<std::string>> bad = {
        {"--game-port", "70000"}, {"--mode", "chaos"}, {"--mode", "script"}, {"--flood-mb", "0"},
        {"--seed", "x"}, {"--bogus"}, {"--password-env", "QUILLET_SIM_TEST_UNSET_VARIABLE"}};
    for (const auto &args : bad) {
        sim_process sim;
        ASSERT_TRUE(sim.start(args, false));
        // args[0] labels which option a failure belongs to.
        EXPECT_EQ(sim.wait_exit(10000), 2) << args[0];
        EXPECT_EQ(sim.out.find("morvane-sim ready"), std::string::npos);
    }
}

TEST(SimE2E, WritesTheCaFileWhereAskedAndTheCertificateVerifies)
{
    std::string ca = qtest::path("sim-ca.pem");
    sim_process sim;
    // With --ca-file the sim writes its CA to the given path, and sim.ca_file must report that
    // path.
    ASSERT_TRUE(sim.start({"--ca-file", ca, "--exit-after", "60"})) << sim.out;
    EXPECT_EQ(sim.ca_file, ca);
    struct stat st;
    ASSERT_EQ(stat(ca.c_str(), &st), 0);
    // Only the owner may read or write the CA file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(qtest::read_file(ca).find("BEGIN CERTIFICATE"), std::string::npos);
    // The names a client may check: localhost, and 127.0.0.1 as a host name or as an address.
    for (const char *name : {"localhost", "127.0.0.1", "ip=127.0.0.1"}) {
        tls_client c;
        // The third argument is the name the client checks in the server certificate.
        EXPECT_TRUE(c.connect_to(sim.game_port, ca, name)) << name;
    }
    tls_client other_name;
    // A name the certificate does not carry must fail verification.
    EXPECT_FALSE(other_name.connect_to(sim.game_port, ca, "game.example.org"));

    // Another CA does not verify this server.
    sim_process other;
    // A second sim makes its own CA; that CA must not verify the first sim's certificate.
    ASSERT_TRUE(other.start({"--exit-after", "60"}));
    tls_client wrong;
    EXPECT_FALSE(wrong.connect_to(sim.game_port, other.ca_file));
}

// ---- [the world] --------------------------------------------------------------------------------

TEST(SimE2E, LoginAsksThePasswordWithEchoSwitchesAndNeverPrintsIt)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c, "hunter2");
    // DONT ECHO comes right after the prompt; DO ECHO before anything else once it is typed.
    size_t dont = c.in.find("Password: " + iac_dont_echo);
    size_t doo = c.in.find(iac_do_echo);
    ASSERT_NE(doo, std::string::npos);
    EXPECT_GT(doo, dont);
    std::string name;
    // record_data yields the data of a record by name from the received bytes.
    ASSERT_TRUE(record_data(c.in, "login", name));
    EXPECT_EQ(name, "Kestrel");
    // The login record comes only after echo is switched back on.
    EXPECT_GT(c.in.find(";slogin;"), doo);
    // A client with a default uuid is given one: 32 lower-case hexadecimal digits.
    std::string uuid;
    ASSERT_TRUE(record_data(c.in, "uuid", uuid));
    EXPECT_EQ(uuid.size(), 32u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The records a fresh session gets, and ANSI colour in its text.
    for (const char *r : {"skystate", "icons", "hp", "xpp", "group", "b1", "bf1", "window_create", "config", "sound",
                          "map", "dirs", "areaname"})
        EXPECT_NE(c.in.find(";s" + std::string(r) + ";"), std::string::npos) << r;
    EXPECT_NE(c.in.find("\x1b[1m\x1b[36m"), std::string::npos);  // bold cyan, one parameter a sequence
    // No combined ANSI sequence such as ESC[1;31m appears, since its ";" would be an undoubled
    // semicolon of text.
    EXPECT_EQ(c.in.find("\x1b[1;"), std::string::npos);
    std::string popup;
    ASSERT_TRUE(record_data(c.in, "window_create", popup));
    // The popup record's data is four fields, each ending in a line feed.
    EXPECT_EQ(popup, "Inventory\nYour pack\n40 12\ninventory\n");
    // The sim's log may lag behind the client, so the test waits on it before searching it.
    ASSERT_TRUE(sim.wait_for("game 1 login Kestrel", 5000));
    // The password line is logged as <hidden>, and the password itself must appear nowhere in the
    // log.
    EXPECT_NE(sim.out.find("game 1 recv <hidden>"), std::string::npos);
    EXPECT_EQ(sim.out.find("hunter2"), std::string::npos) << sim.out;
    // The handshake line is logged verbatim, uuid and version included.
    EXPECT_NE(sim.out.find("game 1 recv _Quillet DFLT0123456789abcdef0123456789ab 1.096-mst-alpha1"),
              std::string::npos);

    // A client that already has a server-given uuid keeps it, and its hint buttons are left alone.
    tls_client known;
    ASSERT_TRUE(known.connect_to(sim.game_port, sim.ca_file));
    // A uuid that does not start with DFLT counts as server-given.
    login(known, "hunter2", "0123456789abcdef0123456789abcdef");
    EXPECT_NE(known.in.find(rec("login", "Kestrel")), std::string::npos);
    // record_data returning false shows the known client got no uuid record.
    EXPECT_FALSE(record_data(known.in, "uuid", uuid));
    // The hint_buttons config goes only to the client that had a default uuid.
    EXPECT_EQ(known.in.find(rec("config", "hint_buttons flash")), std::string::npos);
    EXPECT_NE(c.in.find(rec("config", "hint_buttons flash")), std::string::npos);
    std::string stream_why;
    // check_stream's result is used as a truth value here.
    EXPECT_TRUE(check_stream(c.in, stream_why)) << stream_why;
}

TEST(SimE2E, BadNamesAreAskedAgainAndQuitAtTheNamePromptLeaves)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    // Too short, containing a digit, longer than 16, and empty: each must be refused with the same
    // message.
    for (const char *bad : {"x", "kestrel2", "much-too-long-a-name", ""}) {
        // Waiting from mark means each refusal must be a new message, not an earlier copy.
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(bad));
        EXPECT_TRUE(c.wait_for("Names are 2 to 16 letters.", 10000, mark)) << bad;
    }
    // No echo-off was ever sent, since no password prompt was reached.
    EXPECT_EQ(c.in.find(iac_dont_echo), std::string::npos);
    ASSERT_TRUE(c.send_line("QUIT"));
    // wait_end waits for the server to close the connection.
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_EQ(c.in.find(";slogin;"), std::string::npos);
    // The sim logs why the session ended.
    EXPECT_TRUE(sim.wait_for("game 1 closed (quit)", 5000)) << sim.out;
}

TEST(SimE2E, AConfiguredPasswordIsCheckedAndThreeWrongOnesEndTheSession)
{
    // The variable is set before the sim starts; the third argument 1 overwrites any value already
    // there.
    setenv("QUILLET_SIM_TEST_PASSWORD", "open sesame", 1);
    sim_process sim;
    ASSERT_TRUE(sim.start({"--password-env", "QUILLET_SIM_TEST_PASSWORD", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    ASSERT_TRUE(c.send_line("kestrel"));
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo, 10000, 0));
        size_t mark = c.in.size();
        // The wrong password differs only in the case of its last letter, so the comparison must
        // be case-sensitive.
        ASSERT_TRUE(c.send_line("open sesamE"));
        ASSERT_TRUE(c.wait_for("Wrong password.", 10000, mark));
    }
    // After the third wrong password the server closes the session without a login record.
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_EQ(c.in.find(";slogin;"), std::string::npos);

    // A new connection to the same sim can still log in with the right password.
    tls_client ok;
    ASSERT_TRUE(ok.connect_to(sim.game_port, sim.ca_file));
    login(ok, "open sesame");
    EXPECT_NE(ok.in.find(rec("login", "Kestrel")), std::string::npos);
    // "open sesam" is a prefix of both the right and the wrong password, so neither may appear in
    // the log.
    EXPECT_EQ(sim.out.find("open sesam"), std::string::npos);
}

TEST(SimE2E, WalkingSendsMapDirsAndAreaNameAndAWallSendsWalkfail)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    // At the start: the map without a move, exits east, south and west (4 | 16 | 64 = 84 = "CU").
    std::string map0, dirs0;
    // The map record's first character is a letter or "@", followed by the map lines.
    ASSERT_TRUE(record_data(c.in, "map", map0));
    EXPECT_EQ(map0[0], '@');
    ASSERT_TRUE(record_data(c.in, "dirs", dirs0));
    EXPECT_EQ(dirs0, "on CU");

    // One move: the command sent and either the expected map letter, dirs and area name, or the
    // expected walkfail data.
    struct step {
        const char *command;
        const char *map_letter;   // nullptr: no map expected, a walkfail instead
        const char *dirs;
        const char *area;
        const char *walkfail;
    } steps[] = {
        {"south", "C", "on AV", "Thornwick Vale", nullptr},      // South Lane: north, east, south (1|4|16)
        {"west", nullptr, nullptr, nullptr, "3"},                // the pond fence
        {"south", "C", "on QB", "Thornwick Vale", nullptr},      // Sewer Grate: north, down (1|512)
        {"down", "@", "on IE", "Under Thornwick", nullptr},      // Sewers: east, up (4|256 = 260)
        {"nwest", nullptr, nullptr, nullptr, "7"},               // no diagonal lanes
        {"up", "@", "on QB", "Thornwick Vale", nullptr},
        {"north", "A", "on AV", "Thornwick Vale", nullptr},
    };
    // Every record is searched from the mark taken before the command, so records of earlier moves
    // never match.
    for (const step &s : steps) {
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(s.command));
        ASSERT_TRUE(c.wait_for("mv>", 10000, mark)) << s.command;
        std::string data;
        if (s.map_letter) {
            ASSERT_TRUE(record_data(c.in, "map", data, mark)) << s.command;
            EXPECT_EQ(data.substr(0, 1), s.map_letter) << s.command;
            // Five sections of 12, 11, 12, 12 and 11 lines; the player's room (line 5 of
            // section 3, group 5) is known: its seed is not 0.
            std::vector<std::string> lines;
            // pos starts at 1 to skip the leading letter; the rest is taken as lines that each end
            // in a line feed.
            size_t pos = 1;
            while (pos < data.size()) {
                size_t lf = data.find('\n', pos);
                ASSERT_NE(lf, std::string::npos);
                lines.push_back(data.substr(pos, lf - pos));
                pos = lf + 1;
            }
            // 12 + 11 + 12 + 12 + 11 = 58 lines; the fifth section starts at index 12 + 11 + 12 +
            // 12 = 47.
            ASSERT_EQ(lines.size(), 58u) << s.command;
            EXPECT_EQ(lines[0].size(), 11u);
            EXPECT_EQ(lines[12].size(), 12u);
            EXPECT_EQ(lines[23].size(), 12u);
            EXPECT_EQ(lines[47].size(), 44u);
            EXPECT_NE(lines[47 + 5][5 * 4 + 2], '@') << s.command;
            // The map data holds no ";" at all.
            EXPECT_EQ(data.find(';'), std::string::npos);
            ASSERT_TRUE(record_data(c.in, "dirs", data, mark));
            EXPECT_EQ(data, s.dirs) << s.command;
            ASSERT_TRUE(record_data(c.in, "areaname", data, mark));
            EXPECT_EQ(data, s.area) << s.command;
            // A successful move sends no walkfail.
            EXPECT_FALSE(record_data(c.in, "walkfail", data, mark));
        } else {
            ASSERT_TRUE(record_data(c.in, "walkfail", data, mark)) << s.command;
            EXPECT_EQ(data, s.walkfail) << s.command;
            // A refused move sends a walkfail and no map.
            EXPECT_FALSE(record_data(c.in, "map", data, mark)) << s.command;
        }
    }
    std::string stream_why;
    EXPECT_TRUE(check_stream(c.in, stream_why)) << stream_why;
}

TEST(SimE2E, FightingTheRatSendsCombatEnemyHpHpXppAndNcombat)
{
    sim_process sim;
    // The whole fight must finish within the 15000 ms wait on ncombat below, with rounds set to
    // 150 ms.
    ASSERT_TRUE(sim.start({"--round-ms", "150", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    // In the starting room there is no rat.
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for("They aren't here."));
    // Two souths lead to the Sewer Grate, as in the walking test; the lines are sent without
    // waiting and handled in turn.
    ASSERT_TRUE(c.send_line("south"));
    ASSERT_TRUE(c.send_line("south"));
    size_t mark = c.in.size();
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for(";tncombat;", 15000, mark));
    // The later records are searched from the combat tag, so they must belong to this fight.
    size_t combat = c.in.find(";tcombat;", mark);
    ASSERT_NE(combat, std::string::npos);
    EXPECT_NE(c.in.find(rec("enemyhp", "100 a sewer rat"), mark), std::string::npos);
    std::string hp, flash, xpp;
    ASSERT_TRUE(record_data(c.in, "hp", hp, combat));
    int v[6];
    // The hp record must hold six integers, with the first below the second after the rat's hits.
    ASSERT_EQ(sscanf(hp.c_str(), "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
    EXPECT_LT(v[0], v[1]);
    ASSERT_TRUE(record_data(c.in, "event", flash, combat));
    // compare with length 11 checks only that the event starts with "colorflash ".
    EXPECT_EQ(flash.compare(0, 11, "colorflash "), 0);
    EXPECT_NE(c.in.find(rec("sound", "combat/hit1"), combat), std::string::npos);
    EXPECT_NE(c.in.find(rec("sound", "combat/death"), combat), std::string::npos);
    ASSERT_TRUE(record_data(c.in, "xpp", xpp, combat));
    // The experience record after the kill must be exactly these three numbers.
    EXPECT_EQ(xpp, "370 40 0");
    // The group of two follows the player's health.
    std::string group;
    ASSERT_TRUE(record_data(c.in, "group", group, combat));
    EXPECT_NE(group.find(" Kestrel\n"), std::string::npos);
    EXPECT_NE(group.find(" Brannoc\n"), std::string::npos);
    // Dead rats do not fight back.
    mark = c.in.size();
    // After the kill the rat is gone from the room.
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for("They aren't here.", 10000, mark));
    std::string stream_why;
    EXPECT_TRUE(check_stream(c.in, stream_why)) << stream_why;
}

TEST(SimE2E, PingPopupsChannelsIconsButtonsAndQuit)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    // A line to send and the text its answer must contain; an empty expect means nothing is
    // awaited.
    struct exchange {
        const char *send;
        std::string expect;
    } table[] = {
        {"qxping", rec("event", "qxpong")},
        {"inventory", rec("divert", "Inventory")},
        {"who", rec("append", "Who")},
        {"gossip hello there", rec("chdiv", "gossip") + "\x1b[1m\x1b[35m[gossip] Kestrel: hello there"},
        {"wield", rec("icons", "00000")},
        {"sleep", rec("icons", "01000") + rec("dirs", "off CU")},
        {"cast", rec("icons", "01100")},
        {"flash automap", rec("config", "automap flash")},
        {"sound ui/chime", rec("sound", "ui/chime")},
        {"time", ";sskystate;110 11 540 9:00 am;eskystate;"},
        {"bclear", ";tbclear;"},
        {"f01", "Thornwick Square"},
        {"colorflash", rec("event", "colorflash 000000 203060 8 000000 8")},
        {"say semi;colon", "You say 'semi;;colon'"},
        {"version", "Morvane server: morvane-sim"},
        {"help me", "Commands:"},
        {"qxlstatus 11000111110121101000  1  3  3", ""},
        {"qxlwindow open Inventory", ""},
    };
    // Lines with an empty expect are sent without any wait; their arrival is checked later in the
    // sim's log.
    for (const exchange &x : table) {
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(x.send));
        if (!x.expect.empty()) {
            EXPECT_TRUE(c.wait_for(x.expect, 10000, mark)) << x.send;
        }
    }
    // The closing records of the diversions.
    EXPECT_NE(c.in.find(";tundivert;"), std::string::npos);
    // Each diversion opened in the table must also be closed by its matching tag.
    EXPECT_NE(c.in.find(";tunappend;"), std::string::npos);
    EXPECT_NE(c.in.find(";tchudiv;"), std::string::npos);
    // Lines the client sends on its own get no answer text (no prompt, no "Huh?").
    EXPECT_EQ(c.in.find("Huh?"), std::string::npos);
    // The last line sent is awaited in the log first, so the earlier client lines have been logged
    // by then.
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlwindow open Inventory", 5000));
    // The log keeps the double blanks verbatim and ends the entry with a line feed.
    EXPECT_NE(sim.out.find("game 1 recv qxlstatus 11000111110121101000  1  3  3\n"), std::string::npos);

    size_t mark = c.in.size();
    ASSERT_TRUE(c.send_line("quit"));
    // quit sends the logoff event before the server closes.
    EXPECT_TRUE(c.wait_for(rec("event", "logoff"), 10000, mark));
    EXPECT_TRUE(c.wait_end(10000));
    // The connection must end with an orderly close, not a reset.
    EXPECT_FALSE(c.reset);
    EXPECT_TRUE(sim.wait_for("game 1 closed (quit)", 5000));
    std::string stream_why;
    EXPECT_TRUE(check_stream(c.in, stream_why)) << stream_why;
}

// The first byte of stream (from offset from) that a client shows as text, records and telnet
// commands passed over; -1 when there is none.
static int first_shown_byte(const std::string &stream, size_t from)
{
    // Example: from the start of ";shp;1 2;ehp;\r\nx" the record is skipped and '\r' is returned.
    size_t i = from;
    while (i < stream.size()) {
        // A 0xff byte starts a telnet command, which is skipped as three bytes, the size of the
        // echo switches.
        if ((unsigned char)stream[i] == 0xff) {
            i += 3;
        } else if (stream.compare(i, 2, ";t") == 0) {
            i = stream.find(';', i + 2);
            if (i == std::string::npos)
                return -1;
            i++;
        } else if (stream.compare(i, 2, ";s") == 0) {
            size_t name_end = stream.find(';', i + 2);
            if (name_end == std::string::npos)
                return -1;
            // For ";sfoo;data;efoo;" the end looked for is ";efoo;".
            std::string end = ";e" + stream.substr(i + 2, name_end - i - 2) + ";";
            size_t at = stream.find(end, name_end);
            if (at == std::string::npos)
                return -1;
            i = at + end.size();
        } else {
            // The byte is returned as 0 to 255, so it can never equal the -1 of "nothing shown".
            return (unsigned char)stream[i];
        }
    }
    return -1;
}

TEST(SimE2E, EveryAnswerThatShowsTextStartsOnANewLine)
{
    // The client's echo of a typed line ends without a line feed, so an answer that began with text
    // would run on from it. Answers made of records alone (the ping's) stay without text.
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    // The login is done by hand so the answers to the name and to the password are checked too.
    ASSERT_TRUE(c.send_line("_Quillet DFLT0123456789abcdef0123456789ab 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    struct exchange {
        const char *send;
        const char *wait;  // what ends the answer
        bool text;         // the answer shows text
    } table[] = {
        {"kestrel", "Password: ", true},
        {"hunter2", "mv>", true},
        {"gossip hello there", "mv>", true},
        {"inventory", "mv>", true},
        {"quests", "mv>", true},
        {"look", "mv>", true},
        {"hostile", "mv>", true},
        {"flash automap", "mv>", true},
        {"nonsense", "Huh?", true},
        {"qxping", ";eevent;", false},
        {"quit -check", "quit safely", true},
    };
    // The first shown byte after each mark must be CR or LF, or, for an answer of records only,
    // there must be none.
    for (const exchange &x : table) {
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(x.send));
        ASSERT_TRUE(c.wait_for(x.wait, 10000, mark)) << x.send;
        int first = first_shown_byte(c.in, mark);
        if (x.text)
            EXPECT_TRUE(first == '\r' || first == '\n') << x.send << ": " << escape_for_test(c.in.substr(mark));
        else
            EXPECT_EQ(first, -1) << x.send << ": " << escape_for_test(c.in.substr(mark));
    }
}

TEST(SimE2E, ClientStatusReportsAndWindowLinesAreCheckedAndAnsweredWithNothing)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    // Each line pairs with the verdict the sim logs for it. Digit positions count from 1: the
    // 19-digit report has a blank in position 20, and each number needs a leading blank and a
    // width of at least 2.
    struct {
        const char *line;
        const char *verdict;
    } cases[] = {
        {"qxlstatus 11000111110121101000  1  3  3", "qxlstatus ok"},
        {"qxlstatus 00000000000000000090 40 100  0", "qxlstatus ok"},
        {"qxlstatus 00000000000000000000  0  0 -1", "qxlstatus ok"},
        {"qxlstatus 1100011111012110100  1  3  3", "qxlstatus malformed: digit 20 is ' '"},
        {"qxlstatus 11000111110321101000  1  3  3", "qxlstatus malformed: digit 12 is '3'"},
        {"qxlstatus 11000111110121101040  1  3  3", "qxlstatus malformed: digit 19 is '4'"},
        {"qxlstatus 11000111110121101000 1 3 3", "qxlstatus malformed: number 1 is not a number of width 2 or more"},
        {"qxlstatus 11000111110121101000  1  3", "qxlstatus malformed: number 3 does not start with a blank"},
        {"qxlstatus 11000111110121101000  1  3  3 x", "qxlstatus malformed: text after the three numbers"},
        {"qxlwindow open Who is on", "qxlwindow open Who is on"},
        {"qxlwindow close Inventory", "qxlwindow close Inventory"},
        {"qxlwindow shut Inventory", "qxlwindow malformed"},
        {"qxlwindow open", "qxlwindow malformed"},
    };
    // All lines go out back to back with the ping last; the test relies on answers arriving in
    // order, so any answer to the reports would sit ahead of the pong.
    size_t mark = c.in.size();
    for (const auto &k : cases)
        ASSERT_TRUE(c.send_line(k.line));
    ASSERT_TRUE(c.send_line("qxping"));
    ASSERT_TRUE(c.wait_for(rec("event", "qxpong"), 10000, mark));
    // Nothing but the pong came back: no prompt, no "Huh?".
    EXPECT_EQ(c.in.substr(mark), rec("event", "qxpong"));
    ASSERT_TRUE(sim.wait_for("game 1 recv qxping", 5000));
    // at moves past each verdict found, so the verdicts must appear in the log in table order.
    size_t at = 0;
    for (const auto &k : cases) {
        size_t found = sim.out.find("game 1 " + std::string(k.verdict) + "\n", at);
        EXPECT_NE(found, std::string::npos) << k.line;
        if (found != std::string::npos)
            at = found + 1;
    }
}

// ---- [scripted mode] ----------------------------------------------------------------------------

TEST(SimE2E, ScriptedModePlaysItsStepsAndReportsWhatItReceived)
{
    // In the script, "\\;" gives a ";", \e an ESC and \r\n a CR LF; the record and tag steps frame
    // their own data.
    std::string script = write_script("ok.script",
                                      "# a login as a test would script it\n"
                                      "expect-prefix _Quillet \n"
                                      "sendline Name?\n"
                                      "expect kestrel\n"
                                      "send Password: \\xff\\xfe\\x01\n"
                                      "expect secret\n"
                                      "send \\xff\\xfd\\x01\n"
                                      "record login Kestrel\n"
                                      "tag combat\n"
                                      "wait 100\n"
                                      "send a\\;\\;b\\e[31mred\\e[0m\\r\\n\n"
                                      "close\n");
    sim_process sim;
    // With --once the sim is expected to exit by itself after this one session, with status 0.
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    // "DFLTx" only has to satisfy the expect-prefix step.
    ASSERT_TRUE(c.send_line("_Quillet DFLTx 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("Name?\r\n"));
    // The stray line comes before "kestrel", yet the script moves on, so expect passes over lines
    // that do not match; the sim still logs the stray line.
    ASSERT_TRUE(c.send_line("some stray line"));
    ASSERT_TRUE(c.send_line("kestrel"));
    ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo));
    ASSERT_TRUE(c.send_line("secret"));
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_FALSE(c.reset);
    // The record step, the tag step and the escaped send come out back to back after the echo-on
    // bytes; the wait step adds no bytes.
    EXPECT_NE(c.in.find(iac_do_echo + rec("login", "Kestrel") + ";tcombat;a;;b\x1b[31mred\x1b[0m\r\n"),
              std::string::npos)
        << c.in;
    EXPECT_EQ(sim.wait_exit(10000), 0) << sim.out;
    EXPECT_NE(sim.out.find("game 1 recv some stray line\n"), std::string::npos);
    EXPECT_NE(sim.out.find("game 1 recv kestrel\n"), std::string::npos);
    EXPECT_NE(sim.out.find("game 1 script ok"), std::string::npos);
}

TEST(SimE2E, ScriptedModeFailsAnExpectThatNeverComesAndCanResetTheConnection)
{
    std::string failing = write_script("fail.script", "timeout 300\nexpect never\nsendline not reached\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", failing, "--once", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.send_line("something else"));
    // After the failure the sim closes the connection, and the following sendline never runs.
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_EQ(c.in.find("not reached"), std::string::npos);
    // A failed script ends the sim with status 1.
    EXPECT_EQ(sim.wait_exit(10000), 1);
    EXPECT_NE(sim.out.find("game 1 script failed at step 2 (line 2): timed out waiting for 'never'"),
              std::string::npos)
        << sim.out;

    // A stall reads nothing: what the client sends meanwhile is read only afterwards.
    std::string stalling = write_script("stall.script", "stall 1500\nexpect after\n");
    sim_process sim1;
    ASSERT_TRUE(sim1.start({"--mode", "script", "--script", stalling, "--once", "--exit-after", "60"}));
    tls_client c1;
    ASSERT_TRUE(c1.connect_to(sim1.game_port, sim1.ca_file));
    ASSERT_TRUE(c1.send_line("after"));
    // The stall began at connect, before this send, so the check asks for 1000 ms rather than the
    // full 1500.
    long long sent_at = now_ms();
    ASSERT_TRUE(sim1.wait_for("game 1 recv after", 10000)) << sim1.out;
    EXPECT_GE(now_ms() - sent_at, 1000);
    EXPECT_EQ(sim1.wait_exit(10000), 0);

    // The reset step must end the connection with a reset, not an orderly close.
    std::string resetting = write_script("reset.script", "sendline bye\nreset\n");
    sim_process sim2;
    ASSERT_TRUE(sim2.start({"--mode", "script", "--script", resetting, "--once", "--exit-after", "60"}));
    tls_client c2;
    ASSERT_TRUE(c2.connect_to(sim2.game_port, sim2.ca_file));
    EXPECT_TRUE(c2.wait_end(10000));
    EXPECT_TRUE(c2.reset);
    EXPECT_EQ(sim2.wait_exit(10000), 0);

    // A script with a bad step is refused before anything listens.
    std::string broken = write_script("broken.script", "sendline ok\nexplode now\n");
    sim_process sim3;
    // A bad script is refused at startup with status 2, the same as a bad option.
    ASSERT_TRUE(sim3.start({"--mode", "script", "--script", broken}, false));
    EXPECT_EQ(sim3.wait_exit(10000), 2);
    // The message names the script line and the unknown step word.
    EXPECT_NE(sim3.out.find("line 2: unknown step 'explode'"), std::string::npos) << sim3.out;
}

// A test holds a script back with a file: "wait-file" goes on only once the file is there, and fails the
// script when it does not come within the timeout.
TEST(SimE2E, ScriptedModeWaitFileHoldsTheNextStepUntilTheTestMakesTheFile)
{
    std::string go = qtest::path("go");
    std::string held = write_script("held.script", "wait-file " + go + "\nsendline released\nexpect done\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", held, "--once", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    // Lines that arrive meanwhile are read: the step is waiting, and nothing after it has gone out.
    ASSERT_TRUE(c.send_line("read while waiting"));
    ASSERT_TRUE(sim.wait_for("game 1 recv read while waiting\n", 10000)) << sim.out;
    // The sim has logged no "step 1" line while the file is still absent.
    EXPECT_EQ(sim.out.find("game 1 step 1 "), std::string::npos) << sim.out;
    // Creating the file, even empty, releases the step.
    ASSERT_TRUE(qtest::write_file(go, ""));
    EXPECT_TRUE(c.wait_for("released\r\n", 10000)) << sim.out;
    ASSERT_TRUE(c.send_line("done"));
    EXPECT_EQ(sim.wait_exit(10000), 0) << sim.out;
    EXPECT_NE(sim.out.find("game 1 step 1 wait-file ok"), std::string::npos) << sim.out;

    std::string missing = qtest::path("never-made");
    // The 300 ms timeout bounds how long wait-file waits for a file that never comes.
    std::string failing = write_script("nofile.script", "timeout 300\nwait-file " + missing + "\nsendline not reached\n");
    sim_process sim1;
    ASSERT_TRUE(sim1.start({"--mode", "script", "--script", failing, "--once", "--exit-after", "60"})) << sim1.out;
    tls_client c1;
    ASSERT_TRUE(c1.connect_to(sim1.game_port, sim1.ca_file));
    EXPECT_TRUE(c1.wait_end(10000));
    EXPECT_EQ(c1.in.find("not reached"), std::string::npos);
    EXPECT_EQ(sim1.wait_exit(10000), 1);
    EXPECT_NE(sim1.out.find("game 1 script failed at step 2 (line 2): timed out waiting for the file '" + missing + "'"),
              std::string::npos)
        << sim1.out;
}

// ---- [flood mode] -------------------------------------------------------------------------------

namespace {

// Takes one whole flood, answers its end with a status line, and returns the bytes.
std::string take_flood(sim_process &sim, bool answer)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    tls_client c;
    EXPECT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    c.send_line("_Quillet DFLTx 1.096-mst-alpha1");
    // The flood starts with a Flood login record and ends with the marker line; 60 s bounds the
    // whole megabyte.
    EXPECT_TRUE(c.wait_for(rec("login", "Flood") + "flood end marker\r\n", 60000));
    if (answer)
        c.send_line("qxlstatus 11000111110121101000  1  3  3");
    // The wait's result is ignored; whatever bytes arrived are returned.
    c.wait_end(20000);
    return c.in;
}

}  // namespace

TEST(SimE2E, FloodModeSendsADeterministicColouredTranscriptAndCountsIt)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "flood", "--flood-mb", "1", "--seed", "7", "--exit-after", "120"})) << sim.out;
    std::string a = take_flood(sim, true);
    // The first result line is awaited before the second connection is made.
    ASSERT_TRUE(sim.wait_for("flood bytes=", 20000)) << sim.out;
    std::string b = take_flood(sim, true);
    // The sim's output is pumped until a second "flood bytes=" appears (rfind and find then
    // differ) or helper_wait, handed the log size each turn, gives up.
    for (qtest::helper_wait wait{std::chrono::seconds(20)};
         sim.out.rfind("flood bytes=") == sim.out.find("flood bytes=") && wait.go_on((int64_t)sim.out.size());)
        sim.pump(200);
    ASSERT_NE(sim.out.rfind("flood bytes="), sim.out.find("flood bytes=")) << sim.out;

    EXPECT_EQ(a, b);  // the same seed gives the same transcript
    // A 1 MB flood is at least 1,000,000 bytes and less than 1000 bytes more.
    EXPECT_GE(a.size(), 1000000u);
    EXPECT_LT(a.size(), 1001000u);
    size_t at = sim.out.find("flood bytes=");
    // result is the first result line, up to its line feed; field reads the value after each key.
    std::string result = sim.out.substr(at, sim.out.find('\n', at) - at);
    EXPECT_EQ(sim_process::field(result, "bytes="), std::to_string(a.size())) << result;
    // Line feeds count lines, ESC[1m counts bold starts, and blanks count word breaks; words plus
    // lines approximates the number of words.
    size_t lines = 0, bold = 0, words = 0;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == '\n')
            lines++;
        if (a.compare(i, 4, "\x1b[1m") == 0)
            bold++;
        if (a[i] == ' ')
            words++;
    }
    EXPECT_EQ(sim_process::field(result, "lines="), std::to_string(lines)) << result;
    EXPECT_EQ(sim_process::field(result, "marker="), "yes");
    EXPECT_GT(atof(sim_process::field(result, "mb_per_s=").c_str()), 0.0);
    EXPECT_GT(atof(sim_process::field(result, "lines_per_s=").c_str()), 0.0);
    // About 90 bytes a line, a quarter of the words bold, records mixed in.
    double per_line = (double)a.size() / (double)lines;
    EXPECT_GT(per_line, 80.0);
    EXPECT_LT(per_line, 130.0);
    double bold_share = (double)bold / (double)(words + lines);
    EXPECT_GT(bold_share, 0.18);
    EXPECT_LT(bold_share, 0.32);
    EXPECT_NE(a.find(";shp;"), std::string::npos);
    std::string stream_why;
    int records = 0;
    // The third argument receives the number of records found; there must be more than one per 50
    // lines.
    EXPECT_TRUE(check_stream(a, stream_why, &records)) << stream_why;
    EXPECT_GT(records, (int)(lines / 50));
    EXPECT_NE(a.find(";sskystate;"), std::string::npos);

    sim_process other;
    ASSERT_TRUE(other.start({"--mode", "flood", "--flood-mb", "1", "--seed", "8", "--exit-after", "120"}));
    // A different seed must give a different transcript.
    EXPECT_NE(take_flood(other, true), a);
}

TEST(SimE2E, HostileModeSendsEveryRecordKindALongLineStampsArrivalsAndResets)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "hostile", "--seed", "5", "--reset-after", "7", "--long-line-mb", "1",
                           "--exit-after", "60"}))
        << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    long long sent = now_ms();
    ASSERT_TRUE(c.send_line("hello from the test"));
    ASSERT_TRUE(sim.wait_for(" hello from the test\n", 5000)) << sim.out;
    long long seen = now_ms();
    // The arrival is stamped with the monotonic clock this process reads too.
    size_t at = sim.out.find("game 1 arrived ");
    ASSERT_NE(at, std::string::npos) << sim.out;
    // 15 is the length of "game 1 arrived ", so atoll reads the stamp that follows it.
    long long stamp = atoll(sim.out.c_str() + at + 15);
    // The stamp must fall between the test's own clock readings taken just before sending and just
    // after the log showed the line.
    EXPECT_GE(stamp, sent);
    EXPECT_LE(stamp, seen);
    EXPECT_NE(sim.out.find("game 1 arrived " + std::to_string(stamp) + " hello from the test\n"), std::string::npos);

    EXPECT_TRUE(c.wait_end(15000));
    EXPECT_TRUE(c.reset);
    EXPECT_TRUE(sim.wait_for("game 1 reset ", 5000)) << sim.out;
    // --long-line-mb 1 gives a long line of 1000000 bytes.
    EXPECT_NE(sim.out.find("game 1 long line start 1000000"), std::string::npos) << sim.out;
    EXPECT_NE(sim.out.find("game 1 long line end"), std::string::npos) << sim.out;

    // Every record the client acts on came at least once.
    for (const char *kind : {"login", "map", "walkfail", "dirs", "areaname", "uuid", "enemyhp", "group", "xpp",
                             "event", "hp", "sound", "window_create", "append", "chdiv", "divert", "config",
                             "skystate", "icons"})
        EXPECT_NE(c.in.find(";s" + std::string(kind) + ";"), std::string::npos) << kind;
    // These kinds count whether they came as a record or as a tag.
    for (const char *kind : {"combat", "ncombat", "bclear", "unappend", "chudiv", "undivert"})
        EXPECT_TRUE(c.in.find(";s" + std::string(kind) + ";") != std::string::npos ||
                    c.in.find(";t" + std::string(kind) + ";") != std::string::npos)
            << kind;
    // Record names that start with b and bf must both appear.
    EXPECT_NE(c.in.find(";sb"), std::string::npos);
    EXPECT_NE(c.in.find(";sbf"), std::string::npos);
    // The long line: a million bytes and more without a line feed, before the first record (bursts sent
    // first would wait ahead of it).
    size_t longest = 0, run = 0, long_end = 0;
    for (size_t i = 0; i < c.in.size(); i++) {
        // run counts bytes since the last line feed; longest keeps the largest run, and long_end
        // the index just past its last byte.
        run = c.in[i] == '\n' ? 0 : run + 1;
        if (run > longest) {
            longest = run;
            long_end = i + 1;  // the line feed that ends it
        }
    }
    EXPECT_GE(longest, 1000000u);
    // The first record starts after the long line has ended.
    EXPECT_GT(c.in.find(";s"), long_end);
    // A hostile stream breaks the framing rules an honest server keeps.
    std::string why;
    // A hostile stream must fail the same checker an honest stream passes.
    EXPECT_FALSE(check_stream(c.in, why));

    // The same seed gives the same stream (its start, before timing decides how much is sent), with or
    // without the long line.
    sim_process again;
    // Same seed with no long line and an earlier reset, to compare the start of both streams.
    ASSERT_TRUE(again.start({"--mode", "hostile", "--seed", "5", "--reset-after", "3", "--long-line-mb", "0",
                             "--exit-after", "60"}))
        << again.out;
    tls_client d;
    ASSERT_TRUE(d.connect_to(again.game_port, again.ca_file));
    EXPECT_TRUE(d.wait_end(15000));
    // long_end must be inside c.in, so skipping its line feed with long_end + 1 stays in range.
    ASSERT_LT(long_end, c.in.size());
    // The long run and its line feed are cut out: for "ab\nXXXX\ncd", longest is 4 and long_end is
    // 7, giving "ab\ncd".
    const std::string without_long_line = c.in.substr(0, long_end - longest) + c.in.substr(long_end + 1);
    // At most the first 20000 bytes are compared, and at least 1000 must be shared.
    size_t common = std::min<size_t>(20000, std::min(without_long_line.size(), d.in.size()));
    ASSERT_GT(common, 1000u);
    EXPECT_EQ(without_long_line.compare(0, common, d.in, 0, common), 0);
}

TEST(SimE2E, FloodWithoutTheStatusLineEndsWithinItsBound)
{
    sim_process sim;
    // --flood-wait 1 bounds how long the sim waits for the status line.
    ASSERT_TRUE(sim.start({"--mode", "flood", "--flood-mb", "1", "--flood-wait", "1", "--exit-after", "60"}));
    take_flood(sim, false);
    ASSERT_TRUE(sim.wait_for("flood bytes=", 10000)) << sim.out;
    // With no status line the result reports marker=no.
    EXPECT_NE(sim.out.find("marker=no"), std::string::npos);
}

// ---- [the web host] -----------------------------------------------------------------------------

TEST(SimE2E, WebHostServesTheGzipManifestAndEveryOggFileItLists)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    http_reply m;
    ASSERT_TRUE(http_get(sim.web_port, "/soundpack/file_manifest_audio.txt.gz", m));
    ASSERT_EQ(m.status, 200);
    // Content-Length must equal the body size, and the connection is closed after the reply.
    EXPECT_EQ(m.headers["Content-Length"], std::to_string(m.body.size()));
    EXPECT_EQ(m.headers["Connection"], "close");
    ASSERT_GE(m.body.size(), 2u);
    EXPECT_EQ((unsigned char)m.body[0], 0x1f);  // gzip
    EXPECT_EQ((unsigned char)m.body[1], 0x8b);
    // gunzip must yield a non-empty manifest.
    std::string text = gunzip(m.body);
    ASSERT_FALSE(text.empty());
    size_t pos = 0;
    int files = 0;
    bool saw_hit = false;
    // Each manifest line is a hash, a size and a name, each line ending in a line feed, the last
    // one included.
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        ASSERT_NE(lf, std::string::npos);
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        char hash[80], name[256];
        long size = 0;
        // The widths 79 and 255 leave room for the terminators of the 80- and 256-byte buffers.
        ASSERT_EQ(sscanf(line.c_str(), "%79s %ld %255s", hash, &size, name), 3) << line;
        // 64 lower-case hex digits is the length of a SHA-256 digest in hex.
        EXPECT_EQ(strlen(hash), 64u);
        EXPECT_EQ(std::string(hash).find_first_not_of("0123456789abcdef"), std::string::npos);
        http_reply f;
        ASSERT_TRUE(http_get(sim.web_port, std::string("/soundpack/") + name, f)) << name;
        ASSERT_EQ(f.status, 200) << name;
        EXPECT_EQ((long)f.body.size(), size) << name;
        // Every listed file must match its listed size and hash.
        EXPECT_EQ(sha256_hex(f.body), hash) << name;
        // An Ogg Vorbis stream, mono at 44100 Hz: the identification packet in the first page.
        ASSERT_GT(f.body.size(), 60u);
        EXPECT_EQ(f.body.compare(0, 4, "OggS"), 0);
        // In an Ogg page, byte 26 is the segment count and the segment table follows at 27, so the
        // first packet starts at 27 + segs.
        size_t segs = (unsigned char)f.body[26];
        size_t packet = 27 + segs;
        // The identification packet begins with type 1 and "vorbis"; after 4 bytes of version,
        // byte 11 is the channel count and bytes 12 to 15 the little-endian sample rate.
        EXPECT_EQ(f.body.compare(packet, 7, "\x01vorbis"), 0) << name;
        EXPECT_EQ((unsigned char)f.body[packet + 11], 1) << name;
        unsigned rate = (unsigned char)f.body[packet + 12] | (unsigned char)f.body[packet + 13] << 8 |
                        (unsigned char)f.body[packet + 14] << 16 | (unsigned)(unsigned char)f.body[packet + 15] << 24;
        EXPECT_EQ(rate, 44100u) << name;
        // The integer decoder the client plays with takes the whole file, within its 10-second limit.
        std::string local = qtest::path("decode.ogg");
        ASSERT_TRUE(qtest::write_file(local, f.body));
        FILE *fp = fopen(local.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        OggVorbis_File vf;
        ASSERT_EQ(ov_open(fp, &vf, nullptr, 0), 0) << name;
        vorbis_info *vi = ov_info(&vf, -1);
        ASSERT_NE(vi, nullptr);
        EXPECT_EQ(vi->rate, 44100) << name;
        EXPECT_EQ(vi->channels, 1) << name;
        // Expected bytes are samples times channels times 2, as the decoder gives 16-bit samples.
        long long expected = (long long)ov_pcm_total(&vf, -1) * vi->channels * 2;
        // 44100 / 20 = 2205 bytes, about 1102 mono samples, which is about 25 ms.
        EXPECT_GT(expected, 44100 / 20) << name;     // at least 25 ms of sound
        // 1764000 bytes is 20 seconds of 16-bit mono at 44100 Hz, that is 88200 bytes a second.
        EXPECT_LE(expected, 1764000) << name;
        long long decoded = 0;
        char pcm[4096];
        int section = 0;
        // ov_read returns the bytes decoded, 0 at the end of the stream and a negative value on
        // error; each call must be positive.
        for (long n; (n = ov_read(&vf, pcm, sizeof pcm, &section)) != 0;) {
            ASSERT_GT(n, 0) << name;
            decoded += n;
        }
        EXPECT_EQ(decoded, expected) << name;
        // After a successful ov_open, ov_clear also closes fp.
        ov_clear(&vf);
        saw_hit = saw_hit || std::string(name) == "combat/hit1.ogg";
        files++;
    }
    EXPECT_GE(files, 5);
    EXPECT_TRUE(saw_hit);  // the world's "sound" records name files of the pack
    // Fetching hit1.ogg is logged with its status.
    ASSERT_TRUE(sim.wait_for("http GET /soundpack/combat/hit1.ogg 200", 5000));
}

TEST(SimE2E, WebHostAnswersUnknownAndEscapingPathsWithNotFound)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    // Paths to a missing file, dot-dot paths (plain and percent-encoded), a path outside the pack
    // and directories must all be not found.
    const char *paths[] = {"/soundpack/missing.ogg", "/soundpack/../etc/passwd", "/soundpack/%2e%2e/etc/passwd",
                           "/etc/passwd", "/soundpack/", "/soundpack/combat"};
    for (const char *p : paths) {
        http_reply r;
        ASSERT_TRUE(http_get(sim.web_port, p, r)) << p;
        EXPECT_EQ(r.status, 404) << p;
    }
    http_reply bad;
    // A malformed percent escape is a bad request, 400, not 404.
    ASSERT_TRUE(http_get(sim.web_port, "/soundpack/%zz", bad));
    EXPECT_EQ(bad.status, 400);
}
