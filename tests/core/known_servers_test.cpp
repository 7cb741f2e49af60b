// known_servers_test.cpp - the trust-on-first-use file: lookup, atomic rewrite, kept lines, bad input.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "known_servers.h"
#include "test_env.h"
#include "tls_server.h"

static const char *FP_A = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
static const char *FP_B = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

static int count_files(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir(dir.c_str());
    if (!d) return -1;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

TEST(KnownServers, RememberCheckForget)
{
    std::string dir = qtest::path("cfg");
    // The mkdir must succeed, so the test needs a fresh "cfg" directory; if the directory already
    // exists, the test stops here.
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    xirr_known_servers store;
    // The directory is given with a trailing slash, yet file_path joins it with a single slash, so
    // set_directory does not double the separator.
    ASSERT_EQ(store.set_directory((dir + "/").c_str()), 1);
    EXPECT_EQ(std::string(store.file_path()), dir + "/known_servers");

    // Before the first remember there is no file, and a missing file reads as UNKNOWN rather than
    // ERROR; nullptr with size 0 asks for no remembered fingerprint.
    EXPECT_EQ(store.check("game.example", 3102, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_UNKNOWN);  // no file yet
    // The host is saved in mixed case, but the file holds "game.example", so remember stores hosts
    // in lower case; ports 3102 and 4000 become separate entries.
    ASSERT_EQ(store.remember("Game.Example", 3102, FP_A), 1);
    ASSERT_EQ(store.remember("game.example", 4000, FP_B), 1);

    char remembered[XIRR_SHA256_HEX_SIZE];
    // Host case and fingerprint case are both ignored; port 0, a 3-character fingerprint, a host
    // with a space and a null host are errors, not unknowns.
    struct Case { const char *host; int port; const char *fp; int expect; } cases[] = {
        {"game.example", 3102, FP_A, XIRR_KNOWN_SERVER_MATCH},
        {"GAME.EXAMPLE", 3102, FP_A, XIRR_KNOWN_SERVER_MATCH},  // host names ignore case
        {"game.example", 3102, "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", XIRR_KNOWN_SERVER_MATCH},
        {"game.example", 3102, FP_B, XIRR_KNOWN_SERVER_MISMATCH},
        {"game.example", 4000, FP_B, XIRR_KNOWN_SERVER_MATCH},
        {"game.example", 4001, FP_B, XIRR_KNOWN_SERVER_UNKNOWN},
        {"other.example", 3102, FP_A, XIRR_KNOWN_SERVER_UNKNOWN},
        {"game.example", 0, FP_A, XIRR_KNOWN_SERVER_ERROR},
        {"game.example", 3102, "abc", XIRR_KNOWN_SERVER_ERROR},
        {"bad host", 3102, FP_A, XIRR_KNOWN_SERVER_ERROR},
        {nullptr, 3102, FP_A, XIRR_KNOWN_SERVER_ERROR},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.check(c.host, c.port, c.fp, remembered, sizeof remembered), c.expect)
            << (c.host ? c.host : "NULL") << " " << c.port;
    // On MISMATCH, check copies the stored fingerprint into remembered, so a caller can show the
    // expected one: FP_A, though FP_B was offered.
    EXPECT_EQ(store.check("game.example", 3102, FP_B, remembered, sizeof remembered), XIRR_KNOWN_SERVER_MISMATCH);
    EXPECT_STREQ(remembered, FP_A);

    std::string text = qtest::read_file(store.file_path());
    // Each entry is host, port and fingerprint separated by single spaces and ended by a newline.
    EXPECT_NE(text.find("game.example 3102 " + std::string(FP_A) + "\n"), std::string::npos) << text;
    // rfind from position 0 only tests whether the text begins with "# ".
    EXPECT_EQ(text.rfind("# ", 0), 0u);  // a header says what the file is and how to reset a server

    // Remembering again replaces the line; forgetting removes it and nothing else.
    ASSERT_EQ(store.remember("game.example", 3102, FP_B), 1);
    // check now finds FP_B for port 3102, not the FP_A saved before it.
    EXPECT_EQ(store.check("game.example", 3102, FP_B, nullptr, 0), XIRR_KNOWN_SERVER_MATCH);
    ASSERT_EQ(store.forget("game.example", 3102), 1);
    EXPECT_EQ(store.check("game.example", 3102, FP_B, nullptr, 0), XIRR_KNOWN_SERVER_UNKNOWN);
    // Port 4000 still matches, so forget removes one host and port pair, not every line for the
    // host.
    EXPECT_EQ(store.check("game.example", 4000, FP_B, nullptr, 0), XIRR_KNOWN_SERVER_MATCH);
    // Forgetting a server that was never saved still returns 1.
    EXPECT_EQ(store.forget("never.seen", 1), 1);

    // The file is private, and no temporary file is left behind.
    struct stat st;
    ASSERT_EQ(stat(store.file_path(), &st), 0);
    // Only permission bits are compared: 0600 is owner read and write, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A single entry means the rewrite left nothing beside known_servers.
    EXPECT_EQ(count_files(dir), 1);
}

TEST(KnownServers, UnknownLinesAreKeptAndBadLinesIgnored)
{
    xirr_known_servers store;
    ASSERT_EQ(store.set_directory(qtest::home().c_str()), 1);
    std::string original =
        "# my own note\n"
        "\n"
        "broken line without enough fields\n"
        "host.example 99999 " + std::string(FP_A) + "\n"      // port out of range: not an entry
        "short.example 3102 abcdef\n"                           // fingerprint too short: not an entry
        "tab.example\t3102\t" + std::string(FP_A) + "\r\n";   // tabs and CR LF are understood
    // The file is written by hand before any remember, so the store must read text it did not
    // create.
    ASSERT_TRUE(qtest::write_file(store.file_path(), original));
    EXPECT_EQ(store.check("tab.example", 3102, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_MATCH);
    // The line with port 99999 is not read as any other port, so port 9999 finds nothing.
    EXPECT_EQ(store.check("host.example", 9999, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_UNKNOWN);
    EXPECT_EQ(store.check("short.example", 3102, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_UNKNOWN);

    ASSERT_EQ(store.remember("new.example", 3102, FP_B), 1);
    std::string text = qtest::read_file(store.file_path());
    // remember appends its line after the existing text byte for byte: the note, blank line, bad
    // lines and CR LF all stay, and no header is added to a file that already exists.
    EXPECT_EQ(text, original + "new.example 3102 " + FP_B + "\n");
}

TEST(KnownServers, UnusableStoreIsAnError)
{
    xirr_known_servers unset;
    // With no directory set, check gives ERROR and remember gives 0, unlike the UNKNOWN of a
    // merely missing file.
    EXPECT_EQ(unset.check("a.example", 1, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_ERROR);
    EXPECT_EQ(unset.remember("a.example", 1, FP_A), 0);
    EXPECT_EQ(unset.set_directory(nullptr), 0);
    EXPECT_EQ(unset.set_directory(""), 0);
    EXPECT_EQ(unset.set_directory(std::string(5000, 'd').c_str()), 0);
    // After three refused calls to set_directory, the path is still empty.
    EXPECT_STREQ(unset.file_path(), "");

    // The path is a directory: it cannot be read, and remembering fails without touching it.
    xirr_known_servers store;
    std::string dir = qtest::path("cfg2");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(store.set_directory(dir.c_str()), 1);
    // A directory is created at file_path, where known_servers belongs.
    ASSERT_EQ(mkdir(store.file_path(), 0700), 0);
    EXPECT_EQ(store.check("a.example", 1, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_ERROR);
    EXPECT_EQ(store.remember("a.example", 1, FP_A), 0);
    // The directory in the file's place is still the only entry, so no temporary file was left.
    EXPECT_EQ(count_files(dir), 1);

    // A FIFO in the file's place is refused at once (an open without O_NONBLOCK would wait for a
    // writer for ever: the alarm ends the test process instead of letting it hang).
    xirr_known_servers fifo;
    std::string fifo_dir = qtest::path("cfg3");
    ASSERT_EQ(mkdir(fifo_dir.c_str(), 0700), 0);
    ASSERT_EQ(fifo.set_directory(fifo_dir.c_str()), 1);
    ASSERT_EQ(mkfifo(fifo.file_path(), 0600), 0);
    // SIGALRM's default action ends the process after ten seconds; alarm(0) cancels it once both
    // calls return.
    alarm(10);
    EXPECT_EQ(fifo.check("a.example", 1, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_ERROR);
    EXPECT_EQ(fifo.remember("a.example", 1, FP_A), 0);
    alarm(0);

    // A folder that does not exist: nothing to read (unknown), and nothing can be saved.
    xirr_known_servers missing;
    // set_directory accepts a folder that does not exist.
    ASSERT_EQ(missing.set_directory(qtest::path("no-such-dir").c_str()), 1);
    EXPECT_EQ(missing.check("a.example", 1, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_UNKNOWN);
    // remember returns 0 here: it does not create the missing folder.
    EXPECT_EQ(missing.remember("a.example", 1, FP_A), 0);
}

TEST(KnownServers, ValidHostsAndFingerprints)
{
    struct Case { const char *host; int expect; } hosts[] = {
        {"localhost", 1}, {"127.0.0.1", 1}, {"::1", 1}, {"game-1.example_x", 1},
        {"", 0}, {nullptr, 0}, {"a b", 0}, {"a\nb", 0}, {"a/b", 0}, {"#x", 0},
    };
    // Letters, digits, dots, colons, hyphens and underscores pass; empty, null, whitespace, slash
    // and '#' fail.
    for (const Case &c : hosts) EXPECT_EQ(xirr_known_servers::valid_host(c.host), c.expect) << (c.host ? c.host : "NULL");
    EXPECT_EQ(xirr_known_servers::valid_host(std::string(255, 'a').c_str()), 1);
    // 255 characters is the longest host accepted.
    EXPECT_EQ(xirr_known_servers::valid_host(std::string(256, 'a').c_str()), 0);
    EXPECT_EQ(xirr_known_servers::valid_fingerprint(FP_A), 1);
    // A fingerprint must be exactly 64 hex digits: 65 digits are refused, and so is 'g'.
    EXPECT_EQ(xirr_known_servers::valid_fingerprint((std::string(FP_A) + "0").c_str()), 0);
    EXPECT_EQ(xirr_known_servers::valid_fingerprint(std::string(64, 'g').c_str()), 0);
    EXPECT_EQ(xirr_known_servers::valid_fingerprint(nullptr), 0);
}

TEST(KnownServers, CertificateFingerprint)
{
    // Two self-signed certificates with different names must give different fingerprints.
    qtest::tls_identity a = qtest::make_self_signed("one", {"one"});
    qtest::tls_identity b = qtest::make_self_signed("two", {"two"});
    char hex_a[XIRR_SHA256_HEX_SIZE], colon_a[XIRR_SHA256_COLON_SIZE], hex_b[XIRR_SHA256_HEX_SIZE];
    ASSERT_EQ(xirr_certificate_fingerprint(a.cert, hex_a, colon_a), 1);
    // The colon form may be nullptr when only plain hex is wanted.
    ASSERT_EQ(xirr_certificate_fingerprint(b.cert, hex_b, nullptr), 1);
    EXPECT_EQ(xirr_known_servers::valid_fingerprint(hex_a), 1);
    EXPECT_STRNE(hex_a, hex_b);
    // 95 is 32 bytes at two hex digits each, plus 31 colons between them.
    EXPECT_EQ(strlen(colon_a), 95u);
    std::string from_colon;
    for (const char *p = colon_a; *p; p++)
        if (*p != ':') from_colon.push_back((char)tolower(*p));
    // Dropping the colons and lower-casing the colon form gives the hex form, so both describe one
    // digest.
    EXPECT_EQ(from_colon, hex_a);
    EXPECT_EQ(xirr_certificate_fingerprint(nullptr, hex_a, nullptr), 0);
}

// A line may end with the mark "verified"; a line without it (the older form) is a pin.
TEST(KnownServers, VerifiedMarkAndOlderLines)
{
    xirr_known_servers store;
    ASSERT_EQ(store.set_directory(qtest::home().c_str()), 1);
    std::string original =
        "old.example 3102 " + std::string(FP_A) + "\n"                  // older form: a pin
        "marked.example 3102 " + std::string(FP_A) + " verified\n"
        "tabbed.example\t3102\t" + std::string(FP_A) + "\tverified\r\n"
        "other.example 3102 " + std::string(FP_A) + " verifiedx\n"       // unknown mark: not an entry
        "five.example 3102 " + std::string(FP_A) + " verified more\n";  // too many fields: not an entry
    ASSERT_TRUE(qtest::write_file(store.file_path(), original));
    struct Case { const char *host; const char *fp; int expect; } cases[] = {
        {"old.example", FP_A, XIRR_KNOWN_SERVER_MATCH},
        {"old.example", FP_B, XIRR_KNOWN_SERVER_MISMATCH},
        {"marked.example", FP_A, XIRR_KNOWN_SERVER_VERIFIED},
        {"marked.example", FP_B, XIRR_KNOWN_SERVER_VERIFIED},  // whatever the certificate
        {"tabbed.example", FP_B, XIRR_KNOWN_SERVER_VERIFIED},
        {"other.example", FP_A, XIRR_KNOWN_SERVER_UNKNOWN},
        {"five.example", FP_A, XIRR_KNOWN_SERVER_UNKNOWN},
    };
    char remembered[XIRR_SHA256_HEX_SIZE];
    for (const Case &c : cases) {
        // Clearing remembered first means no comparison can pass on a value left by the previous
        // case; even VERIFIED entries report their stored FP_A.
        remembered[0] = 0;
        EXPECT_EQ(store.check(c.host, 3102, c.fp, remembered, sizeof remembered), c.expect) << c.host;
        if (c.expect != XIRR_KNOWN_SERVER_UNKNOWN) {
            EXPECT_STREQ(remembered, FP_A) << c.host;
        }
    }

    // Marking a pinned server verified replaces its line; every other line stays as it was.
    ASSERT_EQ(store.remember_verified("OLD.example", 3102, FP_B), 1);
    // FP_A is no longer stored, yet check says VERIFIED, so verified entries skip the fingerprint
    // comparison.
    EXPECT_EQ(store.check("old.example", 3102, FP_A, nullptr, 0), XIRR_KNOWN_SERVER_VERIFIED);
    std::string text = qtest::read_file(store.file_path());
    // The old first line is gone and the new line is appended at the end in lower case, so a
    // replaced entry moves to the end rather than being edited in place.
    EXPECT_EQ(text, original.substr(original.find('\n') + 1) + "old.example 3102 " + FP_B + " verified\n");

    char line[XIRR_KNOWN_SERVER_LINE_SIZE];
    ASSERT_EQ(xirr_known_servers::format_line("Game.Example", 4000, FP_A, 1, line, sizeof line), 1);
    // format_line lower-cases the host, adds " verified" when the flag is 1, and ends with no
    // newline.
    EXPECT_EQ(std::string(line), "game.example 4000 " + std::string(FP_A) + " verified");
    ASSERT_EQ(xirr_known_servers::format_line(std::string(255, 'h').c_str(), 65535, FP_B, 1, line, sizeof line), 1);
    // 255 host characters, plus 7 for " 65535 ", 64 fingerprint digits and 9 for " verified", make
    // 335, which fits the line buffer.
    EXPECT_EQ(strlen(line), 255u + 7 + 64 + 9);
    EXPECT_EQ(xirr_known_servers::format_line("bad host", 4000, FP_A, 0, line, sizeof line), 0);
    // A 10-byte buffer cannot hold the line, so format_line returns 0.
    EXPECT_EQ(xirr_known_servers::format_line("a.example", 4000, FP_A, 0, line, 10), 0);
}
