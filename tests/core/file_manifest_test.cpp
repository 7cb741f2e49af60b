// file_manifest_test.cpp - manifest line syntax, atomic save and load, exclude rules, and the remote
// manifest fetched from the loopback web host (gzip and zlib, in one-byte pieces, chunked, broken).
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "file_manifest.h"
#include "test_env.h"
#include "web_host.h"

namespace {

// Lists a directory's entries other than "." and "..", in whatever order readdir gives, or returns
// an empty list when the directory cannot be opened.
std::vector<std::string> dir_names(const std::string &dir)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (!d) return out;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
    return out;
}

// This is the header save_file writes before the entries, as the expected file content in
// SaveIsAtomicAndLoadsBack shows.
const char *header =
    "# This is an automatically generated file - do not modify\n"
    "# It contains a list of the files currently managed by the\n"
    "# updater.  Changing or deleting it may cause your next\n"
    "# update to download far more things than it needs.\n"
    "\n";

}  // namespace

// The table pins down the parser. Leading blanks and tabs are skipped. Hashes of 10 digits and
// "0123456789zz" are accepted, while uppercase letters or only 9 characters are rejected. The size
// takes a sign ("+3" becomes 3, and -5 is kept), but 99999999999 is refused. The name is the rest
// of the line, with inner and trailing spaces kept. Blank, whitespace-only and comment lines
// return 1 with no entry.
TEST(FileManifest, LineSyntax)
{
    struct row {
        const char *line;
        int ok;          // parse_line result
        int entry;       // an entry came out
        const char *hash;
        int size;
        const char *name;
        const char *error;  // message logged for a syntax error
    } rows[] = {
        {"0123456789 12 a b.ogg", 1, 1, "0123456789", 12, "a b.ogg", nullptr},
        {"\t 0123456789abcdefabcd\t7\tdir/x.ogg ", 1, 1, "0123456789abcdefabcd", 7, "dir/x.ogg ", nullptr},
        {"0123456789zz -5 neg", 1, 1, "0123456789zz", -5, "neg", nullptr},
        {"0123456789 +3 plus", 1, 1, "0123456789", 3, "plus", nullptr},
        {"", 1, 0, nullptr, 0, nullptr, nullptr},
        {" \t ", 1, 0, nullptr, 0, nullptr, nullptr},
        {"   # a comment", 1, 0, nullptr, 0, nullptr, nullptr},
        {"ABCDEF0123 1 x", 0, 0, nullptr, 0, nullptr, "bad or missing hash field"},
        {"012345678 1 x", 0, 0, nullptr, 0, nullptr, "bad or missing hash field"},
        {"0123456789", 0, 0, nullptr, 0, nullptr, "bad or missing file size"},
        {"0123456789 abc x", 0, 0, nullptr, 0, nullptr, "bad or missing file size"},
        {"0123456789 99999999999 x", 0, 0, nullptr, 0, nullptr, "bad or missing file size"},
        {"0123456789 12", 0, 0, nullptr, 0, nullptr, "missing file name"},
        {"0123456789 12   ", 0, 0, nullptr, 0, nullptr, "missing file name"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        // Clearing the log makes log_has see only this row's messages.
        qtest::clear_log();
        mzu_file_manifest_entry *e = nullptr;
        // The first argument is the label used in the syntax error text.
        EXPECT_EQ(r.ok, mzu_file_manifest::parse_line("file manifest", r.line, &e));
        EXPECT_EQ(r.entry, e != nullptr);
        if (e) {
            EXPECT_STREQ(r.hash, e->hash);
            EXPECT_EQ(r.size, e->size);
            EXPECT_STREQ(r.name, e->name);
            // The entry that parse_line hands back belongs to the caller, so each row frees it.
            delete e;
        }
        if (r.error) {
            EXPECT_TRUE(qtest::log_has(std::string("Syntax error in file manifest - ") + r.error + " for line:"));
            EXPECT_TRUE(qtest::log_has(r.line));
        }
    }
}

TEST(FileManifest, SaveIsAtomicAndLoadsBack)
{
    std::string dir = qtest::path("m");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    std::string file = dir + "/update_manifest.lst";
    mzu_file_manifest m;
    m.append(new mzu_file_manifest_entry("first.ogg", "0123456789abcdef0123", 1234));
    m.append(new mzu_file_manifest_entry("dir/a b.ogg", "fedcba9876543210fedc", -5));
    ASSERT_EQ(1, m.save_file(file.c_str()));
    // Each line is the hash, then the size right-aligned in a 10-wide field after one space, then
    // the name. For example, 1234 becomes seven spaces followed by "1234", and -5 becomes nine
    // spaces followed by "-5".
    EXPECT_EQ(std::string(header) + "0123456789abcdef0123       1234 first.ogg\n"
                                    "fedcba9876543210fedc         -5 dir/a b.ogg\n",
              qtest::read_file(file));
    // The directory holds only the manifest afterwards, so no temporary file used by the save is
    // left beside it.
    EXPECT_EQ(std::vector<std::string>{"update_manifest.lst"}, dir_names(dir));  // no temporary left

    mzu_file_manifest back;
    // load_file returns the number of entries it read, 2 here.
    ASSERT_EQ(2, back.load_file(file.c_str()));
    ASSERT_NE(nullptr, back.find_name("dir/a b.ogg"));
    EXPECT_EQ(-5, back.find_name("dir/a b.ogg")->size);
    EXPECT_STREQ("0123456789abcdef0123", back.find_name("first.ogg")->hash);
    EXPECT_EQ(nullptr, back.find_name("missing"));

    // A save that cannot be made leaves the old file as it was.
    std::string before = qtest::read_file(file);
    // A save to a directory that does not exist returns 0 and logs the full target path.
    EXPECT_EQ(0, m.save_file((dir + "/no/such/dir/update_manifest.lst").c_str()));
    EXPECT_TRUE(qtest::log_has("Error in mzu_file_manifest::save_file() - unable to save file '" + dir +
                               "/no/such/dir/update_manifest.lst'."));
    EXPECT_EQ(before, qtest::read_file(file));
}

TEST(FileManifest, ShortHashIsSavedWithAWarning)
{
    mzu_file_manifest m;
    m.append(new mzu_file_manifest_entry("x.ogg", "0123456789ab", 3));
    std::string file = qtest::path("short.lst");
    // A 12-character hash is still written, unpadded, and the save returns 1. Only the logged
    // message notes its length.
    ASSERT_EQ(1, m.save_file(file.c_str()));
    EXPECT_TRUE(qtest::log_has("Error in mzu_file_manifest::save_file(), file 'x.ogg' had short hash len of 12."));
    EXPECT_NE(std::string::npos, qtest::read_file(file).find("0123456789ab          3 x.ogg\n"));
}

TEST(FileManifest, LoadStopsAtABadLineAndPruneAndUpdate)
{
    std::string file = qtest::path("bad.lst");
    ASSERT_TRUE(qtest::write_file(file, "# c\n0123456789 1 one\r\n0123456789 2 two\nbogus line\n0123456789 3 three\n"));
    mzu_file_manifest m;
    // The bad fourth line makes load_file return -1, but the two entries before it stay loaded,
    // and "three" after it is never read. A missing file also gives -1.
    EXPECT_EQ(-1, m.load_file(file.c_str()));
    EXPECT_EQ(2, m.count);
    ASSERT_NE(nullptr, m.find_name("one"));  // the CR of a CR LF line is not part of the name
    EXPECT_EQ(-1, m.load_file(qtest::path("nothing.lst").c_str()));

    std::string base = qtest::path("base");
    ASSERT_EQ(0, mkdir(base.c_str(), 0700));
    ASSERT_TRUE(qtest::write_file(base + "/two", "2"));
    // Only "two" exists under the base directory, so "one" is dropped and the returned count of 1
    // is the number of entries removed.
    EXPECT_EQ(1, m.prune_missing_files(base.c_str()));
    EXPECT_EQ(nullptr, m.find_name("one"));
    ASSERT_NE(nullptr, m.find_name("two"));

    mzu_file_manifest_entry changed("two", "9999999999", 22), added("new", "8888888888", 8);
    // A known name has its hash and size replaced. An unknown name is added at the head. The count
    // goes from 1 to 2.
    m.update_entry(&changed);
    m.update_entry(&added);
    EXPECT_EQ(2, m.count);
    EXPECT_STREQ("9999999999", m.find_name("two")->hash);
    EXPECT_EQ(22, m.find_name("two")->size);
    EXPECT_STREQ("new", m.head->name);  // new entries go to the front
}

TEST(FileManifest, ExcludeRules)
{
    std::string file = qtest::path("update_exclude.lst");
    ASSERT_TRUE(qtest::write_file(file, "  #x\n\n  \t\nx # y\n\tlead.ogg\ntrail.ogg  \r\n# comment\n"));
    mzu_exclude_list x;
    // Three rules come out of the file: "x # y", "lead.ogg" with its leading tab stripped, and
    // "trail.ogg  " with its CR stripped but its trailing spaces kept. "  #x" is a comment, and
    // blank lines are skipped.
    ASSERT_EQ(3, x.load_file(file.c_str()));
    struct {
        const char *name;
        int excluded;
    } rows[] = {{"x # y", 1}, {"lead.ogg", 1}, {"trail.ogg  ", 1}, {"trail.ogg", 0}, {"#x", 0}, {"x", 0}, {"LEAD.OGG", 0}};
    for (const auto &r : rows) {
        // The rows differ only in the name, so an entry with an empty hash and size 0 is enough.
        mzu_file_manifest_entry e(r.name, "", 0);
        EXPECT_EQ(r.excluded, x.contains(&e)) << r.name;
    }
    mzu_exclude_list none;
    EXPECT_EQ(-1, none.load_file(qtest::path("absent").c_str()));
}

namespace {

// The text mixes a comment, a CR LF line, a name with a space, a blank line, and a final line with
// no LF, which still has to become the third entry.
const std::string remote_text = "# remote\n"
                                "0123456789abcdef0001 10 a.ogg\r\n"
                                "0123456789abcdef0002 20 dir/b c.ogg\n"
                                "\n"
                                "0123456789abcdef0003 30 last.ogg";  // no LF at the end

// Sets the port, then fetches from the loopback address with the host:port text and the target.
int fetch_from(qtest::web_host &host, const std::string &target, http_fetch_remote_manifest_data &f)
{
    f.port = host.port();
    return f.fetch("127.0.0.1", host.host_port().c_str(), target.c_str());
}

}  // namespace

TEST(RemoteManifest, GzipAndZlibInOneBytePiecesAndChunks)
{
    qtest::web_host host;
    struct row {
        const char *target;
        bool zlib;
        qtest::web_reply::body_mode mode;
        size_t piece;
    } rows[] = {
        {"/gz-whole", false, qtest::web_reply::LENGTH, 0},
        {"/gz-bytes", false, qtest::web_reply::LENGTH, 1},
        {"/zlib-bytes", true, qtest::web_reply::LENGTH, 1},
        {"/gz-chunked", false, qtest::web_reply::CHUNKED, 0},
        {"/gz-until-close", false, qtest::web_reply::UNTIL_CLOSE, 3},
    };
    // Each row serves the same three entries in a different shape: gzip or zlib, sent whole, in
    // 1-byte pieces 1 ms apart, in 7-byte HTTP chunks, or in 3-byte pieces until close. Every
    // shape must give the same list, with inflate_open back at 0.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.target);
        qtest::web_reply reply;
        reply.body = qtest::compress_bytes(remote_text, r.zlib);
        ASSERT_FALSE(reply.body.empty());
        reply.mode = r.mode;
        reply.chunk_size = 7;
        reply.trickle_piece = r.piece;
        reply.trickle_ms = r.piece ? 1 : 0;
        host.set_reply(r.target, reply);
        http_fetch_remote_manifest_data f;
        ASSERT_EQ(3, fetch_from(host, r.target, f));
        ASSERT_NE(nullptr, f.head);
        EXPECT_STREQ("a.ogg", f.head->name);  // the CR of a CR LF line is dropped
        EXPECT_STREQ("dir/b c.ogg", f.head->next->name);
        EXPECT_STREQ("last.ogg", f.tail->name);
        EXPECT_EQ(30, f.tail->size);
        EXPECT_EQ(0, f.inflate_open);
    }
}

TEST(RemoteManifest, ProgressIsRelayed)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = qtest::compress_bytes(remote_text);
    host.set_reply("/m.gz", reply);
    std::vector<int64_t> seen;
    http_fetch_remote_manifest_data f;
    f.progress_user = &seen;
    f.progress_callback = [](void *u, int64_t received, int64_t expected) {
        ((std::vector<int64_t> *)u)->push_back(received);
        EXPECT_GT(expected, 0);
    };
    // Progress is counted in compressed bytes received. The first report is 0 and the last equals
    // the body size, not the inflated text size.
    ASSERT_EQ(3, fetch_from(host, "/m.gz", f));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(0, seen.front());
    EXPECT_EQ((int64_t)reply.body.size(), seen.back());
}

TEST(RemoteManifest, BrokenStreamsBadLinesAndFailedTransfersGiveMinusOne)
{
    qtest::web_host host;
    std::string gz = qtest::compress_bytes(remote_text);
    qtest::web_reply corrupt;
    corrupt.body = gz;
    // Overwriting everything from byte 12 up to the last 8 bytes leaves the 10-byte gzip header
    // and the 8-byte trailer intact. The failure therefore comes from the damaged compressed data.
    for (size_t i = 12; i < corrupt.body.size() - 8; i++) corrupt.body[i] = (char)0xff;
    host.set_reply("/corrupt", corrupt);
    qtest::web_reply cut;  // a complete HTTP body holding half a compressed stream
    cut.body = gz.substr(0, gz.size() / 2);
    host.set_reply("/cut", cut);
    qtest::web_reply bad_line;
    // A valid first line does not save the fetch. One bad line makes the whole result -1, and the
    // kept entry is discarded too.
    bad_line.body = qtest::compress_bytes("0123456789 1 ok\nnot a manifest line\n");
    host.set_reply("/bad-line", bad_line);
    qtest::web_reply not_gzip;
    not_gzip.body = remote_text;
    host.set_reply("/plain", not_gzip);

    // "/plain" is uncompressed text and "/missing" has no reply. Every case, including these, must
    // leave no entries and no open inflate state.
    for (const char *target : {"/corrupt", "/cut", "/bad-line", "/plain", "/missing"}) {
        SCOPED_TRACE(target);
        http_fetch_remote_manifest_data f;
        EXPECT_EQ(-1, fetch_from(host, target, f));
        EXPECT_EQ(0, f.count);
        EXPECT_EQ(nullptr, f.head);
        EXPECT_EQ(0, f.inflate_open);
    }
    EXPECT_TRUE(qtest::log_has("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate "
                               "failed?"));
    EXPECT_TRUE(qtest::log_has("Syntax error in downloaded data - bad or missing hash field for line:"));

    http_fetch_remote_manifest_data unreachable;
    // This test expects no listener on loopback port 9, so the connection itself fails and the
    // fetch returns -1.
    unreachable.port = 9;
    EXPECT_EQ(-1, unreachable.fetch("127.0.0.1", "/x"));
}

// What a server can make us hold is bounded. Past the entries limit or the text limit the list is cut:
// the entries before it are kept, in the manifest's order, and the fetch succeeds with them; the line
// the text limit cuts through is not an entry. A line too long to read whole still fails the fetch.
TEST(RemoteManifest, LimitsOnEntriesTextAndLineLength)
{
    qtest::web_host host;
    // Builds n lines of the form "0123456789abcdef 12 <i>-<name_length n's>.ogg". With name_length
    // 4 and i below 10, each line is 16+1+2+1+10+1 = 31 bytes, so "one" is 31 and "ten" is 310.
    auto lines = [](int n, size_t name_length) {
        std::string text;
        for (int i = 0; i < n; i++) {
            std::string name = std::to_string(i) + "-" + std::string(name_length, 'n') + ".ogg";
            text += "0123456789abcdef 12 " + name + "\n";
        }
        return text;
    };
    const int64_t ten = (int64_t)lines(10, 4).size();
    const int64_t one = (int64_t)lines(1, 4).size();  // every line of lines(10, 4) is this long
    // The name is XIRR_FIXED_STRING_SIZE characters long, so the line cannot be read whole, and
    // the fetch fails instead of being cut.
    const std::string long_line = "0123456789abcdef 12 " + std::string(XIRR_FIXED_STRING_SIZE, 'n') + "\n";
    const struct {
        const char *target;
        std::string text;
        int max_entries;
        int64_t max_text;
        int expected;       // entries kept, or -1
        int limit;          // limit_reached
        const char *last;   // name of the last entry kept
    } rows[] = {
        {"/at-entry-limit", lines(50, 4), 50, -1, 50, MZU_LIMIT_NONE, "49-nnnn.ogg"},
        {"/one-entry-too-many", lines(51, 4), 50, -1, 50, MZU_LIMIT_LIST_ENTRIES, "49-nnnn.ogg"},
        {"/comments-past-entry-limit", lines(50, 4) + "# more\n\n", 50, -1, 50, MZU_LIMIT_NONE, "49-nnnn.ogg"},
        {"/at-text-limit", lines(10, 4), -1, ten, 10, MZU_LIMIT_NONE, "9-nnnn.ogg"},
        {"/last-lf-past-text-limit", lines(10, 4), -1, ten - 1, 9, MZU_LIMIT_LIST_TEXT, "8-nnnn.ogg"},
        {"/text-limit-mid-line", lines(10, 4), -1, 3 * one + 5, 3, MZU_LIMIT_LIST_TEXT, "2-nnnn.ogg"},
        {"/text-limit-at-a-line-end", lines(10, 4), -1, 3 * one, 3, MZU_LIMIT_LIST_TEXT, "2-nnnn.ogg"},
        {"/line-too-long", lines(2, 4) + long_line, -1, -1, -1, MZU_LIMIT_NONE, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.target);
        qtest::web_reply reply;
        reply.body = qtest::compress_bytes(r.text);
        host.set_reply(r.target, reply);
        // Clearing the log first lets the empty-log check cover only this fetch.
        qtest::clear_log();
        http_fetch_remote_manifest_data f;
        f.max_entries = r.max_entries;
        f.max_text_bytes = r.max_text;
        EXPECT_EQ(r.expected, fetch_from(host, r.target, f));
        EXPECT_EQ(r.limit, f.limit_reached);
        if (r.expected < 0) {
            EXPECT_EQ(nullptr, f.head);
            EXPECT_TRUE(qtest::log_has("remote manifest has a line too long to read.")) << qtest::log_text();
        } else {
            ASSERT_NE(nullptr, f.tail);
            EXPECT_STREQ(r.last, f.tail->name);
            // A cut is not a failure: the fetch logs nothing for it (its owner says it once).
            EXPECT_EQ("", qtest::log_text());
        }
    }
}

// A small body that inflates far past the text limit: only the limit's worth is inflated and read, and
// the entry before the flood is kept.
TEST(RemoteManifest, CompressedFloodIsReadOnlyToTheTextLimit)
{
    qtest::web_host host;
    std::string comments;
    // 16384 lines of 1024 bytes each give 16 MiB of comments. The test asserts that their
    // compressed form is smaller than the text limit, so only inflating, not transfer size, can
    // trip the limit.
    for (int i = 0; i < 16 * 1024; i++) comments += "#" + std::string(1022, 'x') + "\n";  // 16 MiB
    std::string text = "0123456789abcdef 4 first.ogg\n" + comments + "0123456789abcdef 4 never.ogg\n";
    qtest::web_reply reply;
    reply.body = qtest::compress_bytes(text);
    ASSERT_LT(reply.body.size(), (size_t)MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES);
    host.set_reply("/flood.gz", reply);
    http_fetch_remote_manifest_data f;
    // The default limits are used. Reading stops with text_bytes exactly at
    // MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES, so "never.ogg" is never reached and only "first.ogg" is
    // kept.
    ASSERT_EQ(1, fetch_from(host, "/flood.gz", f));
    EXPECT_STREQ("first.ogg", f.head->name);
    EXPECT_EQ(MZU_LIMIT_LIST_TEXT, f.limit_reached);
    EXPECT_EQ((int64_t)MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES, f.text_bytes);
}
