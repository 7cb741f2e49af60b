// file_updater_test.cpp - the directory updater against the loopback web host: first fill, up to date,
// changed hash, deleted locally, excluded, filter, result codes, hostile names, truncated and
// wrong-sized downloads, the manifest save cadence, a manifest that cannot be saved, planted links, a
// pack past its limits (fetched as far as they reach) and a download that trickles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "file_updater.h"
#include "test_env.h"
#include "web_host.h"

namespace {

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string hash_of(const std::string &data)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
    char buf[32];
    snprintf(buf, sizeof buf, "%016llx%04x", (unsigned long long)h, (unsigned)(data.size() & 0xffff));
    return buf;
}

// Percent-escapes a name as the request line carries it.
std::string escaped(const std::string &name)
{
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x21 || c >= 0x7f) {
            char b[4];
            snprintf(b, sizeof b, "%%%02x", c);
            out += b;
        } else {
            out += (char)c;
        }
    }
    return out;
}

struct pack_fixture {
    qtest::web_host host;
    std::map<std::string, std::string> files;  // remote name -> content
    std::vector<std::string> extra_lines;      // manifest lines for names that are not served
    // Each test has its own folder, so the tests also pass when one process runs them all.
    std::string root = qtest::path(std::string("soundpack-") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> messages;
    std::vector<int> exits;

    void publish()
    {
        std::string text = "# sound pack\n";
        for (const auto &f : files) {
            text += hash_of(f.second) + " " + std::to_string(f.second.size()) + " " + f.first + "\n";
            qtest::web_reply r;
            r.body = f.second;
            std::string name = f.first[0] == '/' ? f.first : "/" + f.first;
            host.set_reply("/soundpack" + escaped(name), r);
        }
        for (const auto &l : extra_lines) text += l + "\n";
        qtest::web_reply m;
        m.body = qtest::compress_bytes(text);
        host.set_reply("/soundpack/file_manifest_audio.txt.gz", m);
    }

    // One updater run as the sound-pack thread makes it; returns update_from_server's result.
    int run(mzu_file_updater &u, int verbose = 1)
    {
        u.verbose = verbose;
        u.callback_user = this;
        u.message_callback = [](void *user, const char *text) { ((pack_fixture *)user)->messages.push_back(text); };
        EXPECT_EQ(1, u.set_destination_directory(root.c_str()));
        EXPECT_EQ(1, u.set_temporary_file((root + "/tmp/update.tmp").c_str()));
        u.load_manifest((root + "/update_manifest.lst").c_str());
        u.load_exclude_list((root + "/update_exclude.lst").c_str());
        return u.update_from_server(host.host_port().c_str(), "/soundpack", "file_manifest_audio.txt.gz");
    }

    bool said(const std::string &text) const
    {
        for (const auto &m : messages) {
            if (m == text) return true;
        }
        return false;
    }
    int file_requests() const
    {
        int n = 0;
        for (const auto &t : host.targets()) n += t != "/soundpack/file_manifest_audio.txt.gz";
        return n;
    }
    std::string manifest_text() const { return qtest::read_file(root + "/update_manifest.lst"); }
};

}  // namespace

TEST(FileUpdater, FillsThenStaysUpToDate)
{
    pack_fixture p;
    p.files = {{"a.ogg", "aaaa"}, {"dir/b c.ogg", "bbbbbbbb"}, {"deep/er/c.ogg", "c"}};
    p.publish();
    {
        mzu_file_updater u;
        ASSERT_EQ(0, p.run(u));
        EXPECT_EQ(3, u.remote_count);
        EXPECT_EQ(3, u.update_count);
        EXPECT_EQ(3, u.updated_count);
        EXPECT_EQ(13.0, u.updated_bytes);
        EXPECT_TRUE(p.said("3 files to update."));
        EXPECT_TRUE(p.said("File 'a.ogg' missing, should update."));
        // Three files well within ten seconds: one save, at the end.
        EXPECT_TRUE(p.said("Saving file manifest due to completion."));
        EXPECT_FALSE(p.said("Saving file manifest."));
    }
    for (const auto &f : p.files) EXPECT_EQ(f.second, qtest::read_file(p.root + "/" + f.first)) << f.first;
    EXPECT_NE(std::string::npos, p.manifest_text().find(hash_of("bbbbbbbb") + "          8 dir/b c.ogg\n"));

    p.messages.clear();
    mzu_file_updater again;
    ASSERT_EQ(0, p.run(again));
    EXPECT_EQ(3, again.loaded_count);
    EXPECT_EQ(0, again.update_count);
    EXPECT_TRUE(p.said("Everything appears to be up to date already."));
    EXPECT_EQ(3, p.file_requests());  // nothing fetched the second time
}

TEST(FileUpdater, ChangedHashDeletedFileExcludedAndFilter)
{
    pack_fixture p;
    p.files = {{"same.ogg", "1111"}, {"changed.ogg", "2222"}, {"gone.ogg", "3333"}, {"skip.ogg", "4444"}};
    p.publish();
    {
        mzu_file_updater u;
        ASSERT_EQ(0, p.run(u));
        ASSERT_EQ(4, u.updated_count);
    }
    // The server changes one file (same size, new content), the player deletes one and excludes one.
    p.files["changed.ogg"] = "2X22";
    p.files["skip.ogg"] = "4X44";
    p.publish();
    ASSERT_EQ(0, unlink((p.root + "/gone.ogg").c_str()));
    ASSERT_TRUE(qtest::write_file(p.root + "/update_exclude.lst", "# mine\nskip.ogg\n"));
    int before = p.file_requests();
    p.messages.clear();
    {
        mzu_file_updater u;
        ASSERT_EQ(0, p.run(u, 0));
        EXPECT_EQ(4, u.loaded_count);
        EXPECT_EQ(3, u.kept_count);
        EXPECT_EQ(1, u.skipped_count);
        EXPECT_EQ(2, u.update_count);
        EXPECT_EQ(2, u.updated_count);
        EXPECT_TRUE(p.said("Skipping file 'skip.ogg'."));  // said even without verbose
        EXPECT_TRUE(p.said("2 files to update."));
        EXPECT_FALSE(p.said("Everything appears to be up to date already."));
    }
    EXPECT_EQ(before + 2, p.file_requests());
    EXPECT_EQ("2X22", qtest::read_file(p.root + "/changed.ogg"));
    EXPECT_EQ("3333", qtest::read_file(p.root + "/gone.ogg"));
    EXPECT_EQ("4444", qtest::read_file(p.root + "/skip.ogg"));

    // A filter that vetoes everything downloads nothing.
    p.files["same.ogg"] = "1Y11";
    p.publish();
    p.messages.clear();
    mzu_file_updater f;
    f.filter_callback = [](const char *) { return 0; };
    ASSERT_EQ(0, p.run(f));
    EXPECT_EQ(0, f.update_count);
    EXPECT_TRUE(p.said("Everything appears to be up to date already."));
    EXPECT_EQ("1111", qtest::read_file(p.root + "/same.ogg"));
}

TEST(FileUpdater, ResultCodes)
{
    pack_fixture p;
    p.files = {{"a.ogg", "aaaa"}};
    p.publish();
    {
        mzu_file_updater u;
        u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
        u.callback_user = &p;
        EXPECT_EQ(3, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "x"));
        EXPECT_TRUE(p.said("No manifest filename set."));
        u.load_manifest(qtest::path("none.lst").c_str());
        EXPECT_EQ(1, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "x"));
        EXPECT_TRUE(p.said("No temporary download filename set."));
        ASSERT_EQ(1, u.set_temporary_file(qtest::path("t/update.tmp").c_str()));
        EXPECT_EQ(2, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "x"));
        EXPECT_TRUE(p.said("No destination path set to store downloaded files."));
    }
    {
        mzu_file_updater u;
        EXPECT_EQ(4, [&] {
            u.verbose = 0;
            u.callback_user = &p;
            u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
            u.set_destination_directory(p.root.c_str());
            u.set_temporary_file((p.root + "/tmp/update.tmp").c_str());
            u.load_manifest((p.root + "/update_manifest.lst").c_str());
            return u.update_from_server(p.host.host_port().c_str(), "/soundpack", "missing.gz");
        }());
        EXPECT_TRUE(p.said("Error fetching update file 'missing.gz' from remote server, aborting update."));
    }
    {
        // The temporary file's folder is a regular file by the time the transfers start.
        mzu_file_updater u;
        u.set_destination_directory(p.root.c_str());
        ASSERT_EQ(1, u.set_temporary_file((p.root + "/blocker/update.tmp").c_str()));
        u.load_manifest((p.root + "/update_manifest.lst").c_str());
        ASSERT_EQ(0, unlink((p.root + "/blocker/update.tmp").c_str()));
        ASSERT_EQ(0, rmdir((p.root + "/blocker").c_str()));
        ASSERT_TRUE(qtest::write_file(p.root + "/blocker", "file"));
        u.callback_user = &p;
        u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
        EXPECT_EQ(5, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
        EXPECT_TRUE(p.said("Temporary file unwriteable."));
    }
    {
        // The destination has become a regular file.
        std::string dest = p.root + "-dest2";
        mzu_file_updater u;
        ASSERT_EQ(1, u.set_destination_directory(dest.c_str()));
        ASSERT_EQ(1, u.set_temporary_file(qtest::path("t2/update.tmp").c_str()));
        u.load_manifest((dest + "/update_manifest.lst").c_str());
        ASSERT_EQ(0, rmdir(dest.c_str()));
        ASSERT_TRUE(qtest::write_file(dest, "file"));
        u.callback_user = &p;
        u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
        EXPECT_EQ(5, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
        EXPECT_TRUE(p.said("Download base path appears to be unwriteable."));
    }
}

TEST(FileUpdater, HostileNamesChangeNothingTheyMustNot)
{
    pack_fixture p;
    ASSERT_EQ(0, mkdir(p.root.c_str(), 0700));
    ASSERT_EQ(0, mkdir((p.root + "/custom").c_str(), 0700));
    ASSERT_TRUE(qtest::write_file(p.root + "/custom/z.ogg", "mine"));
    ASSERT_TRUE(qtest::write_file(p.root + "/download.lck", "lock"));
    ASSERT_TRUE(qtest::write_file(p.root + "/update_exclude.lst", "# nothing\n"));
    const std::vector<std::string> hostile = {"../x",          "a/../../x",          "..\\x\\y",        "download.lck",
                                              "update_manifest.lst", "tmp/update.tmp", "custom/z.ogg", "//abs2",
                                              "a//b",          "./c",                "update_exclude.lst", "tmp",
                                              "ok/..",         "update_manifest.lst.abc123"};
    for (const auto &n : hostile) p.files[n] = "evil-" + n;
    p.files["/abs"] = "fine";  // one leading "/" is dropped: this is the name "abs" in the folder
    p.files["good.ogg"] = "good";
    p.publish();

    mzu_file_updater u;
    ASSERT_EQ(0, p.run(u));
    EXPECT_EQ((int)hostile.size(), u.refused_count);
    EXPECT_EQ(2, u.updated_count);
    EXPECT_EQ("good", qtest::read_file(p.root + "/good.ogg"));
    EXPECT_EQ("fine", qtest::read_file(p.root + "/abs"));
    EXPECT_FALSE(exists("/abs"));
    EXPECT_FALSE(exists(qtest::path("x")));
    EXPECT_FALSE(exists(qtest::home() + "/../x"));
    EXPECT_EQ("mine", qtest::read_file(p.root + "/custom/z.ogg"));
    EXPECT_EQ("lock", qtest::read_file(p.root + "/download.lck"));
    EXPECT_EQ("# nothing\n", qtest::read_file(p.root + "/update_exclude.lst"));
    EXPECT_FALSE(exists(p.root + "/update_manifest.lst.abc123"));
    std::string manifest = p.manifest_text();
    EXPECT_NE(std::string::npos, manifest.find(" good.ogg\n"));
    EXPECT_EQ(std::string::npos, manifest.find("evil"));
    EXPECT_EQ(std::string::npos, manifest.find(".."));
    EXPECT_EQ(std::string::npos, manifest.find("custom"));
    EXPECT_TRUE(p.said("Refusing file '..\\x\\y' - unsafe name."));
    // No refused name was even requested.
    for (const auto &t : p.host.targets()) EXPECT_EQ(std::string::npos, t.find("evil")) << t;
    EXPECT_EQ(2, p.file_requests());
}

TEST(FileUpdater, NameChecksAsATable)
{
    struct {
        const char *name;
        int ok;
        const char *relative;
    } rows[] = {{"a.ogg", 1, "a.ogg"},       {"/a.ogg", 1, "a.ogg"},   {"d/e f.ogg", 1, "d/e f.ogg"},
                {"//a", 0, ""},              {"a/", 0, ""},            {"", 0, ""},
                {"/", 0, ""},                {"a/./b", 0, ""},         {"..", 0, ""},
                {"a\x01.ogg", 0, ""},        {"a\x7f", 0, ""},         {"custom", 0, ""},
                {"customer/a.ogg", 1, "customer/a.ogg"}, {"tmpfile.ogg", 1, "tmpfile.ogg"}, {"x/tmp/a", 1, "x/tmp/a"},
                {"download.lck/x", 1, "download.lck/x"}};
    for (const auto &r : rows) {
        xirr_fixed_string out;
        EXPECT_EQ(r.ok, mzu_safe_relative_name(r.name, &out)) << r.name;
        EXPECT_STREQ(r.relative, out.c_str()) << r.name;
    }
    EXPECT_EQ(0, mzu_safe_relative_name(std::string(1025, 'a').c_str(), nullptr));
    EXPECT_EQ(1, mzu_safe_relative_name(std::string(1024, 'a').c_str(), nullptr));
}

TEST(FileUpdater, TruncatedOrWrongSizedDownloadsAreNotInstalled)
{
    pack_fixture p;
    p.files = {{"cut.ogg", "original"}, {"size.ogg", "original"}, {"ok.ogg", "fine"}};
    p.publish();
    {
        mzu_file_updater u;
        ASSERT_EQ(0, p.run(u));
    }
    std::string manifest_before = p.manifest_text();

    // New versions are published, but "cut.ogg" is cut short by a close and "size.ogg" arrives whole
    // over HTTP yet with another size than the manifest gives.
    p.files = {{"cut.ogg", "newer version"}, {"size.ogg", "newer version"}, {"ok.ogg", "fine, new"}};
    p.publish();
    qtest::web_reply cut;
    cut.body = "newer version";
    cut.send_limit = 5;
    p.host.set_reply("/soundpack/cut.ogg", cut);
    qtest::web_reply wrong;
    wrong.body = "newer versio";
    p.host.set_reply("/soundpack/size.ogg", wrong);
    p.messages.clear();
    mzu_file_updater u;
    ASSERT_EQ(0, p.run(u));
    EXPECT_EQ(2, u.download_failed_count);
    EXPECT_EQ(1, u.updated_count);
    EXPECT_EQ("original", qtest::read_file(p.root + "/cut.ogg"));
    EXPECT_EQ("original", qtest::read_file(p.root + "/size.ogg"));
    EXPECT_EQ("fine, new", qtest::read_file(p.root + "/ok.ogg"));
    EXPECT_TRUE(p.said("Unable to update file 'cut.ogg' - download failed."));
    EXPECT_TRUE(p.said("Unable to update file 'size.ogg' - size does not match the manifest."));
    std::string after = p.manifest_text();
    EXPECT_NE(std::string::npos, after.find(hash_of("original") + "          8 cut.ogg\n"));
    EXPECT_NE(std::string::npos, after.find(hash_of("fine, new")));
}

TEST(FileUpdater, ManifestThatCannotBeSavedStopsThePass)
{
    pack_fixture p;
    p.files = {{"a.ogg", "aaaa"}, {"b.ogg", "bbbb"}};
    p.publish();
    mzu_file_updater u;
    u.verbose = 1;
    u.callback_user = &p;
    u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
    ASSERT_EQ(1, u.set_destination_directory(p.root.c_str()));
    ASSERT_EQ(1, u.set_temporary_file((p.root + "/tmp/update.tmp").c_str()));
    EXPECT_EQ(0, u.load_manifest((p.root + "/no/such/dir/update_manifest.lst").c_str()));
    EXPECT_EQ(MZU_UPDATE_STOPPED, u.update_from_server(p.host.host_port().c_str(), "/soundpack",
                                                       "file_manifest_audio.txt.gz"));
    EXPECT_EQ(MZU_STOP_SAVE_FAILED, u.stop_reason);
    EXPECT_TRUE(p.said("Error - unable to save manifest file.  Bailing out."));
    // What arrived stays in place.
    EXPECT_EQ("aaaa", qtest::read_file(p.root + "/a.ogg"));
    EXPECT_EQ("bbbb", qtest::read_file(p.root + "/b.ogg"));
}

// Links planted in the folder lead nowhere: a folder that is a link, a file name that is a link (the
// link itself is replaced), the temporary file's name as a link, and the destination itself a link.
TEST(FileUpdater, PlantedLinksAreNeverFollowed)
{
    pack_fixture p;
    p.files = {{"linked/a.ogg", "new a"}, {"b.ogg", "new b"}, {"deep/er/c.ogg", "new c"}};
    p.publish();
    std::string outside = qtest::path("outside-" + std::to_string(getpid()));
    ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
    for (const char *f : {"a.ogg", "b.ogg", "update.tmp", "c.ogg"})
        ASSERT_TRUE(qtest::write_file(outside + "/" + f, "precious"));
    ASSERT_EQ(0, mkdir(p.root.c_str(), 0700));
    ASSERT_EQ(0, mkdir((p.root + "/tmp").c_str(), 0700));
    ASSERT_EQ(0, mkdir((p.root + "/deep").c_str(), 0700));
    ASSERT_EQ(0, symlink(outside.c_str(), (p.root + "/linked").c_str()));
    ASSERT_EQ(0, symlink((outside + "/b.ogg").c_str(), (p.root + "/b.ogg").c_str()));
    ASSERT_EQ(0, symlink(outside.c_str(), (p.root + "/deep/er").c_str()));
    {
        mzu_file_updater u;
        u.verbose = 0;
        u.callback_user = &p;
        u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
        ASSERT_EQ(1, u.set_destination_directory(p.root.c_str()));
        ASSERT_EQ(1, u.set_temporary_file((p.root + "/tmp/update.tmp").c_str()));
        // Planted after the check, before the transfers: the download makes its file anew.
        ASSERT_EQ(0, unlink((p.root + "/tmp/update.tmp").c_str()));
        ASSERT_EQ(0, symlink((outside + "/update.tmp").c_str(), (p.root + "/tmp/update.tmp").c_str()));
        u.load_manifest((p.root + "/update_manifest.lst").c_str());
        EXPECT_EQ(0, u.update_from_server(p.host.host_port().c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
        EXPECT_EQ(1, u.updated_count);
        EXPECT_EQ(2, u.failed_count);
    }
    for (const char *f : {"a.ogg", "b.ogg", "update.tmp", "c.ogg"})
        EXPECT_EQ("precious", qtest::read_file(outside + "/" + f)) << f;
    EXPECT_EQ("new b", qtest::read_file(p.root + "/b.ogg"));
    struct stat st;
    ASSERT_EQ(0, lstat((p.root + "/b.ogg").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(p.said("Unable to update file 'linked/a.ogg' - cannot create directory."));
    EXPECT_TRUE(p.said("Unable to update file 'deep/er/c.ogg' - cannot create directory."));

    // A destination that is itself a link is not written through.
    std::string linked_root = p.root + "-link";
    ASSERT_EQ(0, symlink(outside.c_str(), linked_root.c_str()));
    mzu_file_updater u;
    u.callback_user = &p;
    u.message_callback = [](void *user, const char *t) { ((pack_fixture *)user)->messages.push_back(t); };
    EXPECT_EQ(0, u.set_destination_directory(linked_root.c_str()));
    u.load_manifest((linked_root + "/update_manifest.lst").c_str());
    u.set_temporary_file(qtest::path("t3/update.tmp").c_str());
    EXPECT_EQ(MZU_UPDATE_UNWRITABLE,
              u.update_from_server(p.host.host_port().c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
    EXPECT_EQ("precious", qtest::read_file(outside + "/b.ogg"));
}

namespace {

// Lines of the remote manifest that name no file to fetch, to take a list past its own limits at their
// built-in values: refused names count as entries of the list, comments as its text.
std::vector<std::string> refused_lines(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) v.push_back(hash_of("x") + " 1 ../refused-" + std::to_string(i));
    return v;
}

std::vector<std::string> comment_lines(int64_t bytes)
{
    std::vector<std::string> v((size_t)(bytes / 1024 + 1), "#" + std::string(1022, 'x'));
    return v;
}

}  // namespace

// A pack past a limit is fetched as far as the limit reaches: in the manifest's order the entries
// before the first that would pass it arrive, the rest are left out, one line says so, and the pass
// succeeds. Only what the server lists counts: every row also has old.ogg (3 bytes, no folder) from an
// earlier pass, which the server no longer lists and which stays. The fixture lists the served files
// in sorted order, then the extra lines.
TEST(FileUpdater, PackPastALimitIsFetchedWithinIt)
{
    const int none = -1;
    const struct {
        const char *name;
        std::map<std::string, std::string> files;
        std::vector<std::string> extra;
        int32_t max_entries;
        int64_t max_total;
        int32_t max_folders;
        int limit;
        std::vector<std::string> fetched;
        int left_out;
    } rows[] = {
        {"within every limit (old.ogg does not count)", {{"a/1.ogg", "12345"}, {"b/2.ogg", "12345"}}, {}, 2, 10, 2,
         MZU_LIMIT_NONE, {"a/1.ogg", "b/2.ogg"}, 0},
        {"entries", {{"1.ogg", "1"}, {"2.ogg", "1"}, {"3.ogg", "1"}, {"4.ogg", "1"}}, {}, 2, none, none,
         MZU_LIMIT_PACK_ENTRIES, {"1.ogg", "2.ogg"}, 2},
        {"bytes: a file that would fit after the cut is left out too",
         {{"1.ogg", "12345"}, {"2.ogg", "123456"}, {"3.ogg", "1"}}, {}, none, 10, none, MZU_LIMIT_PACK_BYTES,
         {"1.ogg"}, 2},
        {"folders", {{"a/1.ogg", "1"}, {"a/b/2.ogg", "1"}, {"c/3.ogg", "1"}, {"d.ogg", "1"}}, {}, none, none, 2,
         MZU_LIMIT_PACK_FOLDERS, {"a/1.ogg", "a/b/2.ogg"}, 2},
        {"the list's entries", {{"a.ogg", "aaaa"}},
         [] {
             auto v = refused_lines(MZU_REMOTE_MANIFEST_MAX_ENTRIES);
             v.push_back(hash_of("zzzz") + " 4 z.ogg");
             return v;
         }(),
         none, none, none, MZU_LIMIT_LIST_ENTRIES, {"a.ogg"}, 0},
        {"the list's text", {{"a.ogg", "aaaa"}},
         [] {
             auto v = comment_lines(MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES);
             v.push_back(hash_of("zzzz") + " 4 z.ogg");
             return v;
         }(),
         none, none, none, MZU_LIMIT_LIST_TEXT, {"a.ogg"}, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        pack_fixture p;
        p.root += std::string("-") + std::to_string(&r - rows);
        ASSERT_EQ(0, mkdir(p.root.c_str(), 0700));
        ASSERT_TRUE(qtest::write_file(p.root + "/old.ogg", "old"));
        ASSERT_TRUE(qtest::write_file(p.root + "/update_manifest.lst", hash_of("old") + " 3 old.ogg\n"));
        p.files = r.files;
        p.extra_lines = r.extra;
        p.publish();
        qtest::clear_log();
        mzu_file_updater u;
        u.max_entries = r.max_entries;
        u.max_total_bytes = r.max_total;
        u.max_folders = r.max_folders;
        EXPECT_EQ(MZU_UPDATE_DONE, p.run(u, 0));
        EXPECT_EQ(r.limit, u.limit_reached);
        EXPECT_EQ(r.left_out, u.left_out_count);
        EXPECT_EQ((int)r.fetched.size(), u.updated_count);
        EXPECT_EQ((int)r.fetched.size(), p.file_requests());
        for (const auto &f : r.files) {
            bool wanted = std::find(r.fetched.begin(), r.fetched.end(), f.first) != r.fetched.end();
            EXPECT_EQ(wanted, exists(p.root + "/" + f.first)) << f.first;
        }
        EXPECT_FALSE(exists(p.root + "/z.ogg"));
        EXPECT_EQ("old", qtest::read_file(p.root + "/old.ogg"));
        std::string manifest = p.manifest_text();
        EXPECT_NE(std::string::npos, manifest.find(" old.ogg\n"));
        for (const auto &f : r.fetched) EXPECT_NE(std::string::npos, manifest.find(" " + f + "\n")) << f;
        EXPECT_EQ(r.limit == MZU_LIMIT_NONE ? 0 : 1, qtest::log_count("The remote manifest ")) << qtest::log_text();
    }
}

TEST(FileUpdater, LimitLineNamesTheLimitAndTheCounts)
{
    pack_fixture p;
    p.files = {{"1.ogg", "1"}, {"2.ogg", "1"}, {"3.ogg", "1"}};
    p.publish();
    qtest::clear_log();
    mzu_file_updater u;
    u.max_entries = 1;
    ASSERT_EQ(MZU_UPDATE_DONE, p.run(u, 0));
    EXPECT_TRUE(qtest::log_has("The remote manifest lists more than the folder may hold (at most 1 files): the 1 "
                               "files within it are kept, 2 more are not fetched."))
        << qtest::log_text();
    for (const auto &m : p.messages) EXPECT_EQ(std::string::npos, m.find("The remote manifest")) << m;
}

// A pass cut by a limit does not stop later ones: with a smaller manifest the next pass fetches all of
// it, though the files of the first pass stay on disk.
TEST(FileUpdater, LaterPassWithASmallerManifestUpdatesNormally)
{
    pack_fixture p;
    p.files = {{"1.ogg", "1"}, {"2.ogg", "2"}, {"3.ogg", "3"}};
    p.publish();
    {
        mzu_file_updater u;
        u.max_entries = 2;
        ASSERT_EQ(MZU_UPDATE_DONE, p.run(u, 0));
        EXPECT_EQ(MZU_LIMIT_PACK_ENTRIES, u.limit_reached);
        EXPECT_EQ(2, u.updated_count);
    }
    p.files = {{"4.ogg", "4"}, {"5.ogg", "5"}};
    p.publish();
    qtest::clear_log();
    mzu_file_updater u;
    u.max_entries = 2;
    ASSERT_EQ(MZU_UPDATE_DONE, p.run(u, 0));
    EXPECT_EQ(MZU_LIMIT_NONE, u.limit_reached);
    EXPECT_EQ(2, u.updated_count);
    EXPECT_EQ("4", qtest::read_file(p.root + "/4.ogg"));
    EXPECT_EQ("5", qtest::read_file(p.root + "/5.ogg"));
    EXPECT_EQ("1", qtest::read_file(p.root + "/1.ogg"));
    EXPECT_FALSE(qtest::log_has("The remote manifest "));
}

// Names too deep or files too large are refused one by one; the entries after them still arrive.
TEST(FileUpdater, TooDeepOrTooLargeIsRefusedAlone)
{
    pack_fixture p;
    p.files = {{"fine.ogg", "12345"}, {"big.ogg", "123456"}, {"a/b/c/d.ogg", "1"}, {"a/b/c.ogg", "1"}};
    p.publish();
    mzu_file_updater u;
    u.max_file_bytes = 5;
    u.max_depth = 2;
    EXPECT_EQ(0, p.run(u, 0));
    EXPECT_EQ(2, u.refused_count);
    EXPECT_EQ(2, u.updated_count);
    EXPECT_TRUE(p.said("Refusing file 'big.ogg' - larger than a file may be."));
    EXPECT_TRUE(p.said("Refusing file 'a/b/c/d.ogg' - too many folders deep."));
    EXPECT_EQ(2, p.file_requests());
}

// A manifest of many bad names is reported by name only so far; the rest is one count.
TEST(FileUpdater, RefusalsAreLoggedByNameOnlyUpToALimit)
{
    pack_fixture p;
    for (int i = 0; i < 500; i++) p.extra_lines.push_back(hash_of("x") + " 1 ../escape-" + std::to_string(i));
    p.files = {{"good.ogg", "good"}};
    p.publish();
    qtest::clear_log();
    mzu_file_updater u;
    EXPECT_EQ(0, p.run(u, 0));
    EXPECT_EQ(500, u.refused_count);
    EXPECT_EQ(1, u.updated_count);
    std::string log = qtest::log_text();
    int named = 0;
    for (size_t at = log.find("Refusing file"); at != std::string::npos; at = log.find("Refusing file", at + 1)) named++;
    EXPECT_EQ(MZU_REFUSALS_LOGGED, named);
    EXPECT_TRUE(qtest::log_has("Refused " + std::to_string(500 - MZU_REFUSALS_LOGGED) + " more files of the remote manifest."));
}

// A server that sends a byte now and then, never stalling long enough for the stall bound, is stopped
// by the download's deadline; the old file stays and the next file still arrives.
TEST(FileUpdater, TricklingDownloadIsStoppedByItsDeadline)
{
    pack_fixture p;
    p.files = {{"slow.ogg", std::string(2000, 's')}, {"zfast.ogg", "fast"}};
    p.publish();
    qtest::web_reply slow;
    slow.body = p.files["slow.ogg"];
    slow.trickle_piece = 1;
    slow.trickle_ms = 20;  // the whole body would take 40 s
    p.host.set_reply("/soundpack/slow.ogg", slow);
    mzu_file_updater u;
    u.limits.deadline_grace_ms = 300;
    u.limits.min_bytes_per_second = 100000;
    EXPECT_EQ(0, p.run(u, 0));
    EXPECT_EQ(1, u.download_failed_count);
    EXPECT_EQ(1, u.updated_count);
    EXPECT_FALSE(exists(p.root + "/slow.ogg"));
    EXPECT_EQ("fast", qtest::read_file(p.root + "/zfast.ogg"));
    EXPECT_TRUE(qtest::log_has("xirr_http_downloader::download(), still not done after")) << qtest::log_text();
}

TEST(FileUpdater, ManifestThatFailsToLoadIsEmpty)
{
    pack_fixture p;
    p.files = {{"a.ogg", "aaaa"}};
    p.publish();
    ASSERT_EQ(0, mkdir(p.root.c_str(), 0700));
    ASSERT_TRUE(qtest::write_file(p.root + "/a.ogg", "aaaa"));
    ASSERT_TRUE(qtest::write_file(p.root + "/update_manifest.lst",
                                  hash_of("aaaa") + " 4 a.ogg\nthis line is broken\n"));
    mzu_file_updater u;
    ASSERT_EQ(0, p.run(u));
    EXPECT_EQ(0, u.loaded_count);
    EXPECT_EQ(1, u.update_count);  // checked again against the remote manifest
    EXPECT_EQ(1, u.updated_count);
}
