// config_dir.h - the one configuration directory of the run, and the directory helpers around it.
//
// Set-up picks the first usable candidate (HOME/Library/<name>, .<name>, /tmp/<name>, <name>) and keeps
// its path for the whole run. A candidate that already exists counts only when it is a real directory
// (not a link) owned by this user and not writable by group or others, so a folder planted in /tmp by
// someone else is never used. Messages go to the debug log (subsystem 71 for the directory search).
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "fixed_string.h"

// Searches the candidates for base name and keeps the first that passes. 1 when one was kept; 0 when
// name is NULL, HOME is not set or no candidate passed (each logged). Called again after a success it
// logs the misuse, searches again and replaces the kept path when the search succeeds.
int xirr_client_set_up_config_directory(const char *name);
// The kept path (owned here, lives for the run), or NULL before a successful set-up.
const char *xirr_client_get_config_directory();
// 1 when the working directory was changed to the kept path; 0 when none is kept or chdir failed.
int xirr_client_cd_to_config_directory();
// Checks one candidate: 1 when it is (or was made) a private, writable directory of this user; logs
// "Checking config directory: <path>" with " [FAIL]" on failure.
int xirr_client_check_config_directory(const char *path);

// Makes every directory before the last separator ("/" or backslash) of path with mode. 1 when they all
// exist or were made; 0 on failure, with the path that failed appended to error when error != NULL.
int xirr_recursive_mkdir(const char *path, mode_t mode, xirr_fixed_string *error);
// Makes the directory path (all of it) and proves a file can be created in it (the probe
// "xx-rw-test.qqq", created exclusively and removed again). An empty path probes the working directory.
// 1 when writable; 0 otherwise, with the failing path appended to error when error != NULL.
int xirr_create_and_check_writeable_directory(const char *path, mode_t mode, xirr_fixed_string *error);

// Thin wrappers with the results of getcwd, chdir and unlink.
char *xirr_getcwd(char *buffer, size_t size);
int xirr_chdir(const char *path);
int xirr_unlink(const char *path);
