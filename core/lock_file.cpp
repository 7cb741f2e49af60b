// lock_file.cpp - lock files held with open-file-description locks.
#include "lock_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The whole file, from offset 0 to any length.
static int set_lock(int fd, short type)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;  // must be 0 for OFD locks
    return fcntl(fd, F_OFD_SETLK, &fl);
}

int xirr_lock_file_acquire_at(int folder_fd, const char *name)
{
    if (!name) {
        errno = EINVAL;
        return -1;
    }
    int fd = openat(folder_fd, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (set_lock(fd, F_WRLCK) != 0) {
        // A lock held elsewhere reads EACCES or EAGAIN, as the system chooses; callers see one.
        int held = errno == EACCES || errno == EAGAIN;
        int saved = errno;
        close(fd);
        errno = held ? EAGAIN : saved;
        return -1;
    }
    return fd;
}

int xirr_lock_file_acquire(const char *path) { return xirr_lock_file_acquire_at(AT_FDCWD, path); }

int xirr_lock_file_release(int descriptor)
{
    if (descriptor < 0) return 0;
    int ok = set_lock(descriptor, F_UNLCK) == 0;
    close(descriptor);
    return ok;
}
