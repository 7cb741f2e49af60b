// regular_file.cpp - non-blocking opens that keep only regular files.
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "debug_log.h"

int xirr_open_regular_file(const char *path, int flags, mode_t mode, xirr_regular_open_result *result)
{
    xirr_regular_open_result dummy;
    if (!result) result = &dummy;
    *result = XIRR_REGULAR_OPEN_FAILED;
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENXIO) *result = XIRR_REGULAR_NOT_REGULAR;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        *result = XIRR_REGULAR_NOT_REGULAR;
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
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
    if (!f) close(fd);
    return f;
}
