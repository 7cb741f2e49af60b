// url_opener.h - opening a web page in the desktop's browser.
//
// The URL opener ("xdg-open", or the program named by QUILLET_URL_OPENER) is started without a shell
// with the URL as its one argument, so nothing in a link from game text can run as a command. Only
// http://, https:// and ftp:// links go through; a bare host ("www.example.com/x") gets "http://" in
// front; anything else, and anything starting with "-", is refused.
//
// The caller never waits for the opener: it is started and handed to the process's one child reaper
// (child_process.h), which reaps it whenever it ends (a browser the opener runs in the foreground may
// live for hours) and costs nothing meanwhile. An opener that turns out not to have run after all (it
// ends within its first second with exit status 126 or 127, or by a signal) is logged on the reaper's
// thread and reported through xirr_url_opener_take_failure, which the window's tick polls.
#pragma once

#include "fixed_string.h"

// How long after its start an opener's end still tells whether it ran: an opener that cannot run ends
// at once, while one that ran may keep a browser open for hours and end any way it likes.
#define XIRR_URL_OPENER_FAILURE_WINDOW_MS 1000

// The argument the opener would get for url in out (cleared first): 1 when url is acceptable, else 0.
int xirr_url_for_opener(const char *url, xirr_fixed_string *out);
// Opens url without waiting for the opener. 1 when the opener was started (a later failure to run
// comes through xirr_url_opener_take_failure); 0 when the URL was refused or the opener could not be
// started: missing, not executable, no process could be made, or too many openers are still running
// (each logged).
int xirr_http_fork(const char *url);
// 1 with the URL (as given to xirr_http_fork) in url when a started opener failed to run since the last
// call, else 0 (url untouched). Only the latest such failure is kept. Any thread; cannot fail.
int xirr_url_opener_take_failure(xirr_fixed_string *url);
