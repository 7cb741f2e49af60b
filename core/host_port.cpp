// host_port.cpp - "host[:port]" and "[v6][:port]" split into host and port, and the plain decimal port.
#include "host_port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

int xirr_parse_port(const char *text, int32_t *port)
{
    if (!text || !*text || !port) return 0;
    // Only digits pass, so a sign, a space or a leading "+" that strtol would take is refused.
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    // errno catches an overflowing run of digits; "70000" parses but fails the range.
    if (errno || v < 1 || v > 65535) return 0;
    *port = (int32_t)v;
    return 1;
}

int xirr_parse_host_port(const char *text, int32_t default_port, char *host, int32_t host_size, int32_t *port,
                         int *bracketed)
{
    if (!text || !*text || !host || host_size < 1 || !port) return 0;
    const char *start = text;
    size_t len;
    const char *port_text = nullptr;
    if (text[0] == '[') {
        const char *close = strchr(text, ']');
        if (!close) return 0;
        start = text + 1;
        len = (size_t)(close - start);
        // After the closing bracket only ":port" or the end may follow; "[::1]x" is refused.
        if (close[1] == ':') port_text = close + 2;
        else if (close[1]) return 0;
    } else {
        const char *colon = strrchr(text, ':');
        // For example "::1" has two colons, so the whole text is the host and the default port
        // applies.
        if (colon && strchr(text, ':') != colon) colon = nullptr;  // a bare IPv6 address
        len = colon ? (size_t)(colon - text) : strlen(text);
        if (colon) port_text = colon + 1;
    }
    int32_t value = default_port;
    if (port_text && !xirr_parse_port(port_text, &value)) return 0;
    // Checked after the port so that on any failure host and *port stay untouched.
    if (len == 0 || len >= (size_t)host_size) return 0;
    memcpy(host, start, len);
    host[len] = 0;
    *port = value;
    if (bracketed) *bracketed = text[0] == '[';
    return 1;
}
