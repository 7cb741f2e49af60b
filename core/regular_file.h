// regular_file.h - opening files that someone else may have planted: the debug log in /tmp, every
// file read from the configuration directory, and the folders the sound-pack updater writes through.
//
// A FIFO at such a path would block open() until a writer (or reader) turns up, and a device could block
// any later read or write, so start-up would hang. These opens never wait: they add O_NONBLOCK, keep the
// descriptor only when fstat says it is a regular file, and then switch blocking mode back on (a regular
// file never blocks, so later reads and writes behave as before). Descriptors are close-on-exec.
#pragma once

#include <sys/types.h>

#include <cstdio>

// Why an open failed, for the caller's own message.
enum xirr_regular_open_result {
    XIRR_REGULAR_OK = 0,
    XIRR_REGULAR_OPEN_FAILED = 1,  // open() failed: errno says why (ENOENT for a missing file)
    XIRR_REGULAR_NOT_REGULAR = 2,  // a FIFO, device, socket or directory: refused, nothing read or written
};

// Opens path with flags (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...) plus O_NONBLOCK, O_NOCTTY and
// O_CLOEXEC, and mode for a file it creates. Returns the descriptor (the caller owns it), or -1 with
// *result (may be NULL) saying why. Logs nothing, so the debug log itself can use it. A FIFO opened for
// writing with no reader fails in open() with ENXIO; that counts as XIRR_REGULAR_NOT_REGULAR too.
int xirr_open_regular_file(const char *path, int flags, mode_t mode, xirr_regular_open_result *result);

// Reading a file of the configuration directory: a stdio stream over xirr_open_regular_file(path,
// O_RDONLY), or NULL. A path that exists but is not a regular file is logged at level 1
// ("Refused to read '<path>': not a regular file."); a missing or unreadable file is not logged here
// (the caller says what it was looking for). The caller closes the stream.
FILE *xirr_fopen_regular_read(const char *path);

// Opens the folder `relative` ("a/b", components joined by single "/"; "" is base itself) below the open
// folder base_fd, one component at a time with O_NOFOLLOW | O_DIRECTORY, so a symbolic link anywhere on
// the way fails the open instead of leading elsewhere. With create, a missing component is made (mode
// 0700) with mkdirat. Returns a close-on-exec descriptor (the caller owns it), or -1 with errno set
// (ELOOP or ENOTDIR for a link or a file on the way, EINVAL for an empty, "." or ".." component).
int xirr_open_folder_beneath(int base_fd, const char *relative, int create);

// Opens the folder at path (made with its parents, mode 0700, when create is set) and refuses a link as
// its last component: "soundpack" itself must be a real folder. The path above it is the caller's
// choice and is followed as usual. Trailing "/" are ignored. A descriptor or -1 (errno set).
int xirr_open_folder_nofollow(const char *path, int create);
