// test_env.cpp - the private HOME, debug log and seams of a test process.
#include "test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "debug_log.h"

namespace qtest {

static std::string g_home;
static std::string g_log;
static pid_t g_home_owner = 0;  // a forked child that calls exit() must not remove its parent's HOME

static int remove_entry(const char *p, const struct stat *, int, struct FTW *)
{
    return remove(p);
}

static void remove_home()
{
    if (getpid() != g_home_owner) return;
    if (!g_home.empty() && g_home.rfind("/tmp/quillet-test-", 0) == 0)
        nftw(g_home.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void discard_home() { remove_home(); }

void setup_process(const char *argv0)
{
    char tmpl[] = "/tmp/quillet-test-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir) {
        perror("mkdtemp");
        exit(2);
    }
    g_home = dir;
    g_home_owner = getpid();
    setenv("HOME", dir, 1);
    // Nothing but loopback: port 9 on 127.0.0.1 is closed on these machines; tests that need a peer
    // set their own.
    setenv("QUILLET_GAME_SERVER", "127.0.0.1:9", 1);
    setenv("QUILLET_WEB_HOST", "127.0.0.1:9", 1);
    setenv("QUILLET_URL_OPENER", (g_home + "/no-url-opener").c_str(), 1);
    setenv("QUILLET_CA_FILE", (g_home + "/no-ca.pem").c_str(), 1);
    g_log = g_home + "/debug.log";
    setenv("QUILLET_DEBUG_LOG", g_log.c_str(), 1);
    xirr_client_set_debug_logfile_name(g_log.c_str());
    // No sound card needed, and none used: the default device of the private HOME cannot be opened, so a
    // frame starts with sound switched off (ALSA's null device would let a stream run flat out, a core
    // each). Audio tests write their own device there; no sound server is ever started.
    write_file(g_home + "/.asoundrc", "pcm.!default { type hw card 77 }\n");
    setenv("JACK_NO_START_SERVER", "1", 1);
    // The same fonts on every machine: only the DejaVu faces that scripts/setup.sh installs, with the
    // system's own matching rules. Without this, a package that brings another monospace face (a window
    // manager's recommends bring Noto Sans Mono) changes what "teletype" means and every pixel probe of
    // text with it.
    write_file(g_home + "/fonts.conf",
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
               "  <cachedir>" + g_home + "/.cache/fontconfig</cachedir>\n"
               "  <cachedir>/var/cache/fontconfig</cachedir>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n");
    setenv("FONTCONFIG_FILE", (g_home + "/fonts.conf").c_str(), 1);
    atexit(remove_home);
    (void)argv0;
}

const std::string &home() { return g_home; }

std::string path(const std::string &name) { return g_home + "/" + name; }

std::string read_file(const std::string &p)
{
    std::ifstream f(p, std::ios::binary);
    if (!f) return "";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool write_file(const std::string &p, const std::string &data)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(data.data(), (std::streamsize)data.size());
    f.close();
    return !f.fail();
}

std::string log_text() { return read_file(g_log); }

uint64_t small_file_limit() { return (uint64_t)log_text().size() + 8192; }

int with_file_size_limit(uint64_t limit, const std::function<int()> &save)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return -1;
    struct rlimit small = saved;
    small.rlim_cur = (rlim_t)limit;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return -1;
    int result = save();
    if (setrlimit(RLIMIT_FSIZE, &saved) != 0) return -2;
    return result;
}

void clear_log()
{
    // A line logged before and again after the clear must show up again: the log forgets it first.
    xirr_client_debug_log_end_repeats();
    if (truncate(g_log.c_str(), 0) != 0 && errno != ENOENT) perror("truncate debug log");
}

void set_log_level(int level) { xirr_debug_level = level; }

bool log_has(const std::string &needle) { return log_text().find(needle) != std::string::npos; }

}  // namespace qtest
