// regular_file.cpp - non-blocking opens that keep only regular files.
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config_dir.h"
#include "debug_log.h"
#include "fixed_string.h"

int xirr_open_regular_file(const char *path, int flags, mode_t mode, xirr_regular_open_result *result)
{
    // Pointing result at a local when the caller passes NULL lets every later write go through it
    // without a check.
    xirr_regular_open_result dummy;
    if (!result) result = &dummy;
    *result = XIRR_REGULAR_OPEN_FAILED;
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK lets opening a FIFO return instead of waiting for the other end, and O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal.
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENXIO) *result = XIRR_REGULAR_NOT_REGULAR;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close() may change errno, so the fstat error is saved and restored.
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        *result = XIRR_REGULAR_NOT_REGULAR;
        // open() and fstat() succeeded, so errno is set here to give the caller a real reason.
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    // If F_GETFL fails the descriptor stays non-blocking, which a regular file does not notice.
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    *result = XIRR_REGULAR_OK;
    return fd;
}

FILE *xirr_fopen_regular_read(const char *path)
{
    xirr_regular_open_result why;
    int fd = xirr_open_regular_file(path, O_RDONLY, 0, &why);
    if (fd < 0) {
        if (why == XIRR_REGULAR_NOT_REGULAR) XIRR_LOG(1, "Refused to read '%s': not a regular file.\n", path);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    // fdopen did not take the descriptor, so it is closed here.
    if (!f) close(fd);
    return f;
}

int xirr_open_folder_beneath(int base_fd, const char *relative, int create)
{
    if (base_fd < 0 || !relative) {
        errno = EBADF;
        return -1;
    }
    // Working on a duplicate lets the loop close its current folder at each step without closing
    // the caller's base_fd.
    int fd = fcntl(base_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return -1;
    const char *p = relative;
    while (*p) {
        const char *end = strchr(p, '/');
        // For "a/bc" this gives "a" (n 1), then "bc" (n 2, no slash left); a trailing "/" ends the
        // loop, but a leading or doubled one gives n 0 and fails.
        size_t n = end ? (size_t)(end - p) : strlen(p);
        char component[256];
        if (n == 0 || n >= sizeof component || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) {
            close(fd);
            errno = n >= sizeof component ? ENAMETOOLONG : EINVAL;
            return -1;
        }
        memcpy(component, p, n);
        component[n] = 0;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = openat(fd, component, flags);
        if (next < 0 && errno == ENOENT && create) {
            // Made here with mkdirat, then opened without following: a link planted in between fails.
            if (mkdirat(fd, component, 0700) == 0 || errno == EEXIST) next = openat(fd, component, flags);
        }
        // errno from openat or mkdirat must survive the close of the parent folder.
        int saved = errno;
        close(fd);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        fd = next;
        p += n;
        if (*p == '/') p++;
    }
    return fd;
}

int xirr_open_folder_nofollow(const char *path, int create)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    xirr_fixed_string folder(path);
    if (folder.is_full()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // "x/" would resolve a link named x; the slash goes.
    while (folder.length > 1 && folder.text[folder.length - 1] == '/') folder.text[--folder.length] = 0;
    if (create) {
        xirr_fixed_string with_slash(folder.c_str());
        with_slash.append("/");
        if (with_slash.is_full() || !xirr_recursive_mkdir(with_slash.c_str(), 0700, nullptr)) return -1;
    }
    // O_NOFOLLOW covers only the last component; earlier links are followed.
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
