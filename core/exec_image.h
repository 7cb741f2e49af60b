// exec_image.h - checking and starting another executable image (a newer client the updater fetched).
#pragma once

// 1 when the image at path is missing, unreadable or 99 bytes or smaller (logged); 0 when it looks usable.
int xirr_is_boot_file_bad(const char *path);
// Makes the image executable (mode 0700, only when this user owns it) and starts it as a child in a
// session of its own, with argv (NULL-terminated; argv stays the caller's). 1 in the parent when the
// child started; 0 when the image could not be prepared or started (logged). The child is reaped in the
// background; nobody waits for it.
int xirr_fork_exec(const char *path, char *const argv[]);
// The same preparation, then replaces this process with the image. Returns (after logging) only when
// that failed.
void xirr_boot_exec(const char *path, char *const argv[]);
