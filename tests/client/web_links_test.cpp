// web_links_test.cpp - the web page addresses from the two host seams, and what the page, help and
// version handlers print and send, read from a recording host as one transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "web_links.h"

namespace {

// Prints go into the transcript as they are; colour pairs as <a,b>, the message start as <begin>, the
// refresh as <refresh>.
struct recording_host : xirr_help_host {
    // Three separate logs: out holds everything printed, with colour, reset, message start and
    // refresh markers; sent holds each line given to send_line in order; opened holds each URL
    // given to the opener.
    std::string out;
    std::vector<std::string> sent, opened;
    // The defaults are disconnected, XIRR_LOGIN_NONE and an opener that works, so a default host
    // is offline and not logged in.
    int is_connected = 0;
    int32_t state = XIRR_LOGIN_NONE;
    int opener_works = 1;

    void print(const char *text) override { out += text; }
    void apply_ansi_pair(int32_t a, int32_t b) override { out += "<" + std::to_string(a) + "," + std::to_string(b) + ">"; }
    void reset_colors() override { out += "<reset>"; }
    int connected() override { return is_connected; }
    int32_t login_state() override { return state; }
    void begin_client_message() override { out += "<begin>"; }
    // Always reports success, so these tests check only whether a line was sent, never how a
    // failed send is handled.
    int send_line(const char *line) override
    {
        sent.push_back(line);
        return 1;
    }
    void refresh_main() override { out += "<refresh>"; }
    // The URL is recorded before the result is returned, so a failing opener still leaves one
    // entry in opened.
    int open_browser(const char *url) override
    {
        opened.push_back(url);
        return opener_works;
    }
};

// The markers that help and version blocks print around their text: a colour pair, a line feed,
// the dashes, then a second colour pair with no line feed after it.
const std::string separator = "<1,51>\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=<0,55>";

class WebLinks : public ::testing::Test {
protected:
    // Runs before every test with overwrite set, so a test that changes these variables does not
    // carry its hosts into the next test.
    void SetUp() override
    {
        setenv("QUILLET_WEB_HOST", "127.0.0.1:8081", 1);
        setenv("QUILLET_GAME_SERVER", "127.0.0.1:4000", 1);
    }
};

TEST_F(WebLinks, EveryPageHasItsAddressOnItsHost)
{
    struct row {
        int32_t id;
        const char *url;
    } rows[] = {
        {79, "http://127.0.0.1:8081/?qx"},          {80, "http://127.0.0.1:8081/forum"},
        {81, "http://127.0.0.1:8081/guides?qx"},    {82, "http://127.0.0.1:8080/help"},
        {83, "http://127.0.0.1:8081/maps?qx"},      {84, "http://127.0.0.1:8080/shops"},
        {85, "http://127.0.0.1:8080/spells"},       {86, "http://127.0.0.1:8081/quests?qx"},
        {87, "http://127.0.0.1:8080/areas"},        {88, "http://127.0.0.1:8080/rules"},
        {89, "http://127.0.0.1:8080/commands"},     {90, "http://127.0.0.1:8080/socials"},
        {91, "http://127.0.0.1:8080/faq"},          {92, "http://127.0.0.1:8080/changes"},
    };
    // A page counted in XIRR_WEB_PAGE_COUNT but given no row here fails this assertion.
    ASSERT_EQ(sizeof rows / sizeof rows[0], (size_t)XIRR_WEB_PAGE_COUNT);
    xirr_fixed_string url;
    for (const row &r : rows) {
        EXPECT_EQ(xirr_web_page_url(r.id, &url), 1) << r.id;
        EXPECT_STREQ(url.text, r.url) << r.id;
    }
    // The ids on either side of the range, 78 and 93, return 0. The call for 78 also leaves the
    // text empty.
    EXPECT_EQ(xirr_web_page_url(78, &url), 0);
    EXPECT_STREQ(url.text, "");
    EXPECT_EQ(xirr_web_page_url(93, &url), 0);
}

// The second row shows a page on the game host ignoring the web host's port: game.test:3102
// becomes game.test:8080. The IPv6 rows keep their brackets, and the web host keeps port 8081.
TEST_F(WebLinks, HostsFollowTheSeamsStandardPortAndIpv6)
{
    struct row {
        const char *web, *game;
        int32_t id;
        const char *url;
    } rows[] = {
        {"web.test", "game.test", 79, "http://web.test/?qx"},            // port 80 is not written
        {"web.test:80", "game.test:3102", 82, "http://game.test:8080/help"},
        {"[::1]:8081", "[::1]:4000", 86, "http://[::1]:8081/quests?qx"},
        {"[::1]:8081", "[::1]:4000", 88, "http://[::1]:8080/rules"},
    };
    xirr_fixed_string url;
    for (const row &r : rows) {
        // Changed inside the loop; the next test's SetUp restores the defaults.
        setenv("QUILLET_WEB_HOST", r.web, 1);
        setenv("QUILLET_GAME_SERVER", r.game, 1);
        ASSERT_EQ(xirr_web_page_url(r.id, &url), 1);
        EXPECT_STREQ(url.text, r.url) << r.web << " " << r.game;
    }
}

// On success the transcript is the message start, two line feeds, the message and a refresh. When
// the opener fails, the call returns 0 and prints nothing, though the URL was still offered once.
TEST_F(WebLinks, OpeningAPagePrintsItsMessageOnlyWhenTheBrowserStarted)
{
    recording_host h;
    EXPECT_EQ(xirr_open_web_page(&h, XIRR_WEB_SHOPS), 1);
    ASSERT_EQ(h.opened, std::vector<std::string>{"http://127.0.0.1:8080/shops"});
    EXPECT_EQ(h.out, "<begin>\n\nOpening the Morvane Stores and Shops page in your web browser...\n<refresh>");

    recording_host broken;
    broken.opener_works = 0;  // the opener queued its own apology: nothing more here
    EXPECT_EQ(xirr_open_web_page(&broken, XIRR_WEB_MAIN), 0);
    EXPECT_EQ(broken.opened.size(), 1u);
    EXPECT_EQ(broken.out, "");
}

// Each state gets a fresh host, so no transcript carries over. The text must start exactly at
// position 0 with the message start and the separator, and it must end with the last key line, the
// separator and a refresh.
TEST_F(WebLinks, KeyboardHelpShowsTheFunctionKeyLineOnlyWhilePlaying)
{
    const std::string fkeys = "\nF1-F12            - trigger aliases 'f01' through 'f12'";
    for (int32_t state : {0, 1, 2, 3}) {
        recording_host h;
        h.is_connected = 1;
        h.state = state;
        xirr_show_keyboard_help(&h);
        EXPECT_EQ(h.out.find("<begin>\n" + separator + "\nKeyboard controls you can use with this client:\n\nPgUp/PgDn "), 0u)
            << h.out;
        EXPECT_NE(h.out.find("\nControl \\         - (abort) erase current line and stop all aliases"), std::string::npos);
        // Control Up and Down page the main text as PgUp and PgDn do; what unlocks it is told key by key
        // (a modifier or lock key alone leaves a locked screen where it is).
        EXPECT_NE(h.out.find("\nControl Up/Down   - the same as PgUp/PgDn"), std::string::npos) << h.out;
        EXPECT_NE(h.out.find("Control, Alt and the lock keys alone keep it locked."), std::string::npos) << h.out;
        // The locking text must not fall back to the wording "any other key".
        EXPECT_EQ(h.out.find("any other key"), std::string::npos) << h.out;
        // Only state 2 adds the function-key line; states 0, 1 and 3 leave it out.
        EXPECT_EQ(h.out.find(fkeys) != std::string::npos, state == 2) << "state " << state;
        std::string tail = "\nUp/Down           - look through previous commands" + separator + "\n<refresh>";
        ASSERT_GE(h.out.size(), tail.size());
        EXPECT_EQ(h.out.substr(h.out.size() - tail.size()), tail);
        EXPECT_TRUE(h.sent.empty());
    }
}

// A line is forwarded only when connected in state 2. Any other state while connected gives the
// login message, and being disconnected gives the offline message whatever the state. Both "help"
// and "help me" are sent exactly as typed.
TEST_F(WebLinks, ServerHelpGoesToTheServerOnlyWhilePlayingOnline)
{
    const std::string block_head = "<begin>\n" + separator + "\n";
    const std::string block_tail = "\n(The on-line help is the same, you could try there instead.)\n" + separator + "\n<refresh>";
    const std::string login_first = "\nSorry, but in-game help isn't available until after you have logged in.";
    const std::string offline = "\nYou must be connected to the server to view the in-game help.";
    struct row {
        int connected;
        int32_t state;
        const char *why;  // NULL: sent, nothing printed
    } rows[] = {
        {1, 2, nullptr},
        {1, 0, login_first.c_str()}, {1, 1, login_first.c_str()}, {1, 3, login_first.c_str()},
        {0, 0, offline.c_str()}, {0, 2, offline.c_str()},
    };
    for (const char *line : {"help", "help me"}) {
        for (const row &r : rows) {
            recording_host h;
            h.is_connected = r.connected;
            h.state = r.state;
            xirr_show_server_help(&h, line);
            if (!r.why) {
                EXPECT_EQ(h.sent, std::vector<std::string>{line});
                EXPECT_EQ(h.out, "");
            } else {
                EXPECT_TRUE(h.sent.empty());
                EXPECT_EQ(h.out, block_head + r.why + block_tail) << r.connected << "/" << r.state;
            }
        }
    }
}

// An empty launcher string leaves out the Launcher line. When no question goes to the server, the
// block ends with the separator, a blank line and the retrieval message, then the refresh with no
// line feed.
TEST_F(WebLinks, VersionBlockWithAndWithoutLauncherAndServerVersion)
{
    recording_host offline;
    xirr_show_version(&offline, "", "/home/k/.morvane");
    EXPECT_EQ(offline.out, "<begin>\n" + separator +
                               "\nMorvane Client Version: 1.096-mst-alpha1"
                               "\nClient config directory:   /home/k/.morvane\n" +
                               separator + "\n\nUnable to retrieve server version.<refresh>");
    EXPECT_TRUE(offline.sent.empty());

    recording_host playing;
    playing.is_connected = 1;
    playing.state = XIRR_LOGIN_PLAYING;
    xirr_show_version(&playing, "2.5", "/cfg");
    // While playing, no retrieval message is printed and "version" is sent once, so the server's
    // answer can follow the block.
    EXPECT_EQ(playing.out, "<begin>\n" + separator +
                               "\nMorvane Client Version: 1.096-mst-alpha1"
                               "\nLauncher Version:          2.5"
                               "\nClient config directory:   /cfg\n" +
                               separator + "\n<refresh>");
    EXPECT_EQ(playing.sent, std::vector<std::string>{"version"});

    // The login state stays XIRR_LOGIN_NONE. A null launcher version must also be accepted.
    recording_host at_login;  // connected but not yet playing: no question to the server
    at_login.is_connected = 1;
    xirr_show_version(&at_login, nullptr, "/cfg");
    EXPECT_TRUE(at_login.sent.empty());
    EXPECT_NE(at_login.out.find("Unable to retrieve server version."), std::string::npos);
}

}  // namespace
