// config_dir.cpp - the configuration directory search, directory creation and the write probe.
#include "config_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "debug_log.h"
#include "words.h"

#define WRITE_PROBE_NAME "xx-rw-test.qqq"

static char *config_directory = nullptr;  // owned, kept for the run

// ---- [directories] ------------------------------------------------------------------------------

int xirr_recursive_mkdir(const char *path, mode_t mode, xirr_fixed_string *error)
{
    if (!path) {
        xirr_warning("Error in xirr_recursive_mkdir(), NULL path.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    xirr_fixed_string built;
    const char *p = path;
    if (*p == '/' || *p == '\\') {
        built.append("/");
        p++;
    }
    for (;;) {
        const char *end = p;
        while (*end && *end != '/' && *end != '\\') end++;
        if (!*end) return 1;  // the text after the last separator is not a directory to make
        int n = (int)(end - p);
        if (n > 0) {
            built.append_bytes(p, n > XIRR_FIXED_STRING_SIZE - 1 ? XIRR_FIXED_STRING_SIZE - 1 : n);
            // A path that no longer fits would make a different, cut directory: refuse it.
            if (built.size() >= XIRR_FIXED_STRING_SIZE - 2 || (mkdir(built.text, mode) != 0 && errno != EEXIST)) {
                if (error) error->append(built.text);
                return 0;
            }
            built.append("/");
        }
        p = end + 1;
    }
}

// Creates the probe exclusively (never through a link, never someone else's file) and removes it.
static int probe_writable(const char *probe)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            int ok = close(fd) == 0;
            unlink(probe);
            return ok;
        }
        // A probe left behind by an interrupted run: remove it (a link is removed, not followed).
        if (errno != EEXIST || unlink(probe) != 0) return 0;
    }
    return 0;
}

int xirr_create_and_check_writeable_directory(const char *path, mode_t mode, xirr_fixed_string *error)
{
    (void)mode;  // every caller asks for 0700, which is what the directories get
    if (!path) {
        xirr_warning("Error in xirr_create_and_check_writeable_directory(), NULL path.", XIRR_WARN_MISUSE,
                     XIRR_SUB_GENERAL);
        return 0;
    }
    xirr_fixed_string probe;
    if (path[0]) {
        probe.append(path);
        probe.append("/");
        if (!xirr_recursive_mkdir(probe.text, 0700, error)) return 0;
    }
    probe.append(WRITE_PROBE_NAME);
    if (probe.is_full() || !probe_writable(probe.text)) {
        if (error) error->append(probe.text);
        return 0;
    }
    return 1;
}

// ---- [the configuration directory] --------------------------------------------------------------

// 1 when path is absent, or is a real directory of this user that group and others cannot write.
static int is_private_or_absent(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

static int is_private_directory(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int xirr_client_check_config_directory(const char *path)
{
    xirr_fixed_string line;
    line.append("Checking config directory: ");
    line.append(path);
    int ok = 0;
    if (path && is_private_or_absent(path)) {
        ok = xirr_create_and_check_writeable_directory(path, 0700, nullptr);
        // Checked again once it exists: it may have been planted between the two looks.
        if (ok && !is_private_directory(path)) ok = 0;
    } else if (path) {
        xirr_fixed_string why;
        why.append("Config directory candidate '");
        why.append(path);
        why.append("' is not a private directory of this user; not used.");
        xirr_warning(why.text, XIRR_WARN_STORED, XIRR_SUB_CONFIGDIR);
    }
    if (!ok) line.append(" [FAIL]");
    xirr_warning(line.text, XIRR_WARN_DETAIL, XIRR_SUB_CONFIGDIR);
    return ok;
}

int xirr_client_set_up_config_directory(const char *name)
{
    if (!name) return 0;
    if (config_directory) {
        xirr_warning("Error in xirr_client_set_up_config_directory(), attempt to change config directory path "
                     "after initial configuration.",
                     XIRR_WARN_MISUSE, XIRR_SUB_CONFIGDIR);
        xirr_fixed_string old;
        old.append("Old path '");
        old.append(config_directory);
        old.append("', new base name '");
        old.append(name);
        old.append("'");
        xirr_warning(old.text, XIRR_WARN_DETAIL, XIRR_SUB_CONFIGDIR);
    }
    const char *home = getenv("HOME");
    if (!home) {
        xirr_warning("Error in xirr_client_set_up_config_directory(), unable to fetch home directory - please set "
                     "HOME environment variable and restart.",
                     XIRR_WARN_MISUSE, XIRR_SUB_CONFIGDIR);
        return 0;
    }
    xirr_fixed_string candidates[4];
    candidates[0].append(home);
    candidates[0].append("/Library/");
    candidates[0].append(name);
    candidates[1].append(".");
    candidates[1].append(name);
    candidates[2].append("/tmp/");
    candidates[2].append(name);
    candidates[3].append(name);
    for (xirr_fixed_string &c : candidates) {
        // A path cut at the capacity would be some other directory.
        if (c.is_full() || !xirr_client_check_config_directory(c.text)) continue;
        char *copy = xirr_strdup(c.text);
        if (!copy) continue;
        free(config_directory);
        config_directory = copy;
        xirr_fixed_string got;
        got.append("xirr_client_set_up_config_directory() - got final config directory '");
        got.append(config_directory);
        got.append("'");
        xirr_warning(got.text, XIRR_WARN_DETAIL, XIRR_SUB_CONFIGDIR);
        return 1;
    }
    xirr_warning("xirr_client_set_up_config_directory() - Giving up.  Cannot create config directory.",
                 XIRR_WARN_STORED, XIRR_SUB_CONFIGDIR);
    return 0;
}

const char *xirr_client_get_config_directory() { return config_directory; }

int xirr_client_cd_to_config_directory()
{
    if (!config_directory) return 0;
    if (chdir(config_directory) == 0) return 1;
    const char *why = nullptr;
    if (errno == EACCES) why = "Error in xirr_client_cd_to_config_directory(), failed due to access permissions.";
    else if (errno == ENOTDIR) why = "Error in xirr_client_cd_to_config_directory(), target path is not a directory.";
    else if (errno == ENOENT) why = "Error in xirr_client_cd_to_config_directory(), target path does not exist.";
    if (why) xirr_warning(why, XIRR_WARN_MISUSE, XIRR_SUB_CONFIGDIR);
    return 0;
}

char *xirr_getcwd(char *buffer, size_t size) { return getcwd(buffer, size); }
int xirr_chdir(const char *path) { return chdir(path); }
int xirr_unlink(const char *path) { return unlink(path); }
