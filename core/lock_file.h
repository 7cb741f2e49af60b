// lock_file.h - exclusive lock files that say "someone is already doing this" between processes.
//
// A lock is an open descriptor carrying an open-file-description lock (F_OFD_SETLK) on the whole file:
// a second acquire fails even inside the same process, and closing some other descriptor of the same
// file never drops it. The sound-pack updater guards its work with "download.lck" this way, made in the
// pack folder it opened without following links (xirr_lock_file_acquire_at), so a "soundpack" that is a
// link never gets a lock file in the place it points to.
#pragma once

// Opens or creates name in the open folder folder_fd (AT_FDCWD: a path as open() takes it) read-write,
// mode 0600, close-on-exec, a link at name refused (O_NOFOLLOW), and takes the lock without waiting.
// Returns the descriptor that holds it (the caller owns it and gives it back to xirr_lock_file_release),
// or -1: errno is EAGAIN when another holds the lock, and says why the file could not be opened
// otherwise (ELOOP for a link). folder_fd stays the caller's.
int xirr_lock_file_acquire_at(int folder_fd, const char *name);
// The same for a path.
int xirr_lock_file_acquire(const char *path);
// Unlocks and closes descriptor. 1 when the unlock worked; 0 for a negative descriptor or a failed
// unlock (the descriptor is closed either way when it was not negative).
int xirr_lock_file_release(int descriptor);
