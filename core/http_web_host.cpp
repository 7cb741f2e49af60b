// http_web_host.cpp - the game's web host, built in or from the QUILLET_WEB_HOST seam.
#include "http_web_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "host_port.h"

int xirr_parse_web_host(const char *text, int32_t default_port, xirr_web_host *out)
{
    if (!out) return 0;
    char name[sizeof out->name];
    int32_t port;
    int bracketed;
    if (!xirr_parse_host_port(text, default_port, name, (int32_t)sizeof name, &port, &bracketed)) return 0;
    memcpy(out->name, name, sizeof out->name);
    out->port = port;
    if (port == 80) snprintf(out->header, sizeof out->header, "%s", out->name);
    else if (bracketed) snprintf(out->header, sizeof out->header, "[%s]:%d", out->name, (int)port);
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
    xirr_parse_web_host(XIRR_WEB_HOST_BUILTIN, XIRR_WEB_HOST_PORT_DEFAULT, out);
}
