// http_web_host.cpp - the game's web host, built in or from the QUILLET_WEB_HOST seam.
#include "http_web_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"

// Bracketed text takes the name between the brackets and allows only ":port" after ']'.
// Unbracketed text splits at a single colon; two or more colons leave the whole text as the name
// with default_port. out is written only after every check passes. "[::1]:8080" gives name "::1",
// port 8080 and header "[::1]:8080".
int xirr_parse_web_host(const char *text, int32_t default_port, xirr_web_host *out)
{
    if (!text || !*text || !out) return 0;
    const char *start = text;
    size_t len;
    const char *port_text = nullptr;
    if (text[0] == '[') {
        const char *close = strchr(text, ']');
        if (!close) return 0;
        start = text + 1;
        len = (size_t)(close - start);
        if (close[1] == ':') port_text = close + 2;
        else if (close[1]) return 0;
    } else {
        const char *colon = strrchr(text, ':');
        if (colon && strchr(text, ':') != colon) colon = nullptr;  // a bare IPv6 address
        len = colon ? (size_t)(colon - text) : strlen(text);
        if (colon) port_text = colon + 1;
    }
    int32_t port = default_port;
    if (port_text) {
        // "host:" with nothing after the colon is refused instead of taking the default port.
        if (!*port_text) return 0;
        for (const char *p = port_text; *p; p++) {
            if (*p < '0' || *p > '9') return 0;
        }
        errno = 0;
        long v = strtol(port_text, nullptr, 10);
        // The digit loop has already ruled out signs and spaces; errno catches a digit string too
        // long for long.
        if (errno || v < 1 || v > 65535) return 0;
        port = (int32_t)v;
    }
    if (len == 0 || len >= sizeof out->name) return 0;
    memcpy(out->name, start, len);
    out->name[len] = 0;
    out->port = port;
    // Port 80 leaves the port out of the Host header whatever default_port was; a bracketed name
    // gets its brackets back in the header.
    if (port == 80) snprintf(out->header, sizeof out->header, "%s", out->name);
    else if (text[0] == '[') snprintf(out->header, sizeof out->header, "[%s]:%d", out->name, (int)port);
    else snprintf(out->header, sizeof out->header, "%s:%d", out->name, (int)port);
    return 1;
}

void xirr_get_web_host(xirr_web_host *out)
{
    const char *env = getenv("QUILLET_WEB_HOST");
    if (env && *env) {
        if (xirr_parse_web_host(env, XIRR_WEB_HOST_PORT_DEFAULT, out)) return;
        XIRR_LOG(1, "Error in xirr_get_web_host(), bad QUILLET_WEB_HOST '%s', using the built-in host.\n", env);
    }
    // The built-in host is a fixed valid name, so its result is not checked.
    xirr_parse_web_host(XIRR_WEB_HOST_BUILTIN, XIRR_WEB_HOST_PORT_DEFAULT, out);
}
