// exec_image.cpp - the image size check and the two ways of starting an image.
#include "exec_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "child_process.h"
#include "debug_log.h"
#include "fixed_string.h"

int xirr_is_boot_file_bad(const char *path)
{
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_GENERAL, "xirr_is_boot_file_bad() - cannot open image file '%s'.",
                      path ? path : "(null)");
        return 1;
    }
    close(fd);
    if (st.st_size > 99) return 0;
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL, "xirr_is_boot_file_bad() - image '%s' is too small to be valid.",
                  path);
    return 1;
}

static void log_failure(const char *what, int result, int error, const char *path)
{
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL, "%s  Return code %d, error code %d. Filename: %s", what, result,
                  error, path ? path : "(null)");
    fflush(nullptr);
}

// Mode 0700 on the image, but only on a regular file of this user reached without a link: the mode of
// somebody else's file is not ours to change. 1 when the image may be started.
static int make_executable(const char *path, const char *what)
{
    errno = EINVAL;
    int fd = path ? open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0 && errno == ELOOP) return 1;  // a link: started as it is, its target left alone
    struct stat st;
    int result = -1;
    if (fd >= 0 && fstat(fd, &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) result = 0;  // left alone; exec decides
        else result = fchmod(fd, 0700);
    }
    int error = errno;
    if (fd >= 0) close(fd);
    if (result != 0) {
        log_failure(what, result, error, path ? path : "(null)");
        return 0;
    }
    return 1;
}

int xirr_fork_exec(const char *path, char *const argv[])
{
    if (!make_executable(path, "Error in xirr_fork_exec(), chmod failed.")) return 0;
    xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_GENERAL, "xirr_fork_exec() - trying to run image '%s'", path);
    fflush(nullptr);
    pid_t pid = -1;
    int rc = xirr_spawn_detached(path, argv, 0, &pid);
    if (rc == EAGAIN || rc == ENOMEM) {
        log_failure("Error in xirr_fork_exec(), fork failed.", -1, rc, path);
        return 0;
    }
    if (rc != 0) {
        // The child could not become the image; posix_spawn tells the parent instead of the child.
        log_failure("Error in xirr_fork_exec(), exec failed.", 0, rc, path);
        return 0;
    }
    return 1;
}

void xirr_boot_exec(const char *path, char *const argv[])
{
    if (!make_executable(path, "Error in xirr_boot_exec(), chmod failed.")) return;
    xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_GENERAL, "xirr_boot_exec() - trying to boot image '%s'", path);
    fflush(nullptr);
    // Every descriptor of ours is close-on-exec, so the new image starts with 0-2 only.
    int result = execv(path, argv);
    log_failure("Error in xirr_boot_exec(), exec failed.", result, errno, path);
}
