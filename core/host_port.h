// host_port.h - the one parser of "host", "host:port", "[v6]" and "[v6]:port", used by both address seams
// (QUILLET_GAME_SERVER and QUILLET_WEB_HOST), and of a bare decimal port.
#pragma once

#include <cstdint>

// Splits text into host and port. A missing port gives default_port; an IPv6 address with a port is
// written in brackets, and a bare IPv6 address (more than one ':') has no port. 1 when valid: host holds
// the name (brackets removed, NUL-terminated), *port the port, and *bracketed (when not NULL) 1 for the
// bracketed form. 0 for NULL or empty text, an empty host, a host that does not fit in host_size - 1
// bytes, or a port that is not 1..65535 in plain digits; host, *port and *bracketed are then untouched.
int xirr_parse_host_port(const char *text, int32_t default_port, char *host, int32_t host_size, int32_t *port,
                         int *bracketed);

// A port written as plain decimal digits, 1..65535. 1 when valid (stored in *port), else 0 (untouched).
int xirr_parse_port(const char *text, int32_t *port);
