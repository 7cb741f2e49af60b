// url_finder.h - which part of a line of game text is a web link, for clicks in the text display.
//
// The finder only recognises text; it never opens anything. Its results go to the safe URL opener
// (no shell, only http, https and ftp, nothing starting with "-").
#pragma once

struct xirr_fixed_string;

// 1 when a link covers index pos of line: the link's text is appended to url and its first and last
// indices (inclusive) are stored in *start_out and *end_out (either may be NULL). 0 otherwise; the
// candidate text may then have been appended to url all the same. A link is text between URL break
// characters (controls, bytes of 128 and above, DEL, space, ! " ' * < > `), trimmed of surrounding
// punctuation and unmatched closing brackets, that starts with "http://", "https://", "ftp://" or "www.",
// or looks like a host name ("example.org", "example.org:8080/x"); a mail address is no link.
int xirr_find_url_in_line(xirr_fixed_string *url, const char *line, int pos, int *start_out, int *end_out);
