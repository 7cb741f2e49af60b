// url_opener.h - opening a web page in the desktop's browser.
//
// The URL opener ("xdg-open", or the program named by QUILLET_URL_OPENER) is started without a shell
// with the URL as its one argument, so nothing in a link from game text can run as a command. Only
// http://, https:// and ftp:// links go through; a bare host ("www.example.com/x") gets "http://" in
// front; anything else, and anything starting with "-", is refused.
#pragma once

#include "fixed_string.h"

// The argument the opener would get for url in out (cleared first): 1 when url is acceptable, else 0.
int xirr_url_for_opener(const char *url, xirr_fixed_string *out);
// Opens url. 1 when the opener ran: it exited with a status other than 126/127 or is still running
// after a short bounded wait (then it is reaped in the background, so the caller never waits on a
// browser). 0 when the URL was refused, the opener could not be started, exited 126/127 or was killed
// by a signal (each logged).
int xirr_http_fork(const char *url);
