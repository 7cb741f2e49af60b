// lock_file.h - exclusive lock files that say "someone is already doing this" between processes.
//
// A lock is an open descriptor carrying an open-file-description lock (F_OFD_SETLK) on the whole file:
// a second acquire fails even inside the same process, and closing some other descriptor of the same
// file never drops it. The sound-pack updater guards its work with "download.lck" this way.
#pragma once

// Opens or creates path (read-write, mode 0600, close-on-exec, a link at path refused) and takes the
// lock without waiting. Returns the descriptor that holds it (the caller owns it and gives it back to
// xirr_lock_file_release), or -1 when the lock is held elsewhere or the file cannot be opened.
int xirr_lock_file_acquire(const char *path);
// Unlocks and closes descriptor. 1 when the unlock worked; 0 for a negative descriptor or a failed
// unlock (the descriptor is closed either way when it was not negative).
int xirr_lock_file_release(int descriptor);
