// server_address.cpp - the game server's host and port, built in or from the environment.
#include "server_address.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "http_web_host.h"
#include "words.h"

static int parse_port(const char *text, int32_t *port)
{
    if (!*text) return 0;
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (errno || v < 1 || v > 65535) return 0;
    *port = (int32_t)v;
    return 1;
}

int parse_host_port(const char *text, int32_t default_port, xirr_host_port *out)
{
    // The same "host", "host:port", "[v6]:port" syntax as the web host seam: one parser for both.
    xirr_web_host parsed;
    if (!out || !xirr_parse_web_host(text, default_port, &parsed)) return 0;
    static_assert(sizeof out->host == sizeof parsed.name, "host buffers must match");
    memcpy(out->host, parsed.name, sizeof out->host);
    out->port = parsed.port;
    return 1;
}

void game_server_address(xirr_host_port *out)
{
    const char *env = getenv("QUILLET_GAME_SERVER");
    if (env && *env) {
        if (parse_host_port(env, GAME_SERVER_PORT_DEFAULT, out)) return;
        XIRR_LOG(1, "Error in game_server_address(), bad QUILLET_GAME_SERVER '%s', using the built-in server.\n", env);
    }
    safe_strcpy(out->host, GAME_SERVER_HOST_BUILTIN, (int)sizeof out->host);
    out->port = GAME_SERVER_PORT_DEFAULT;
}

int32_t parse_typed_port(const char *text)
{
    if (!text) return 0;
    char word[16];
    int n = 0;
    while (*text == ' ' || *text == '\t') text++;
    while (*text && *text != ' ' && *text != '\t' && *text != '\n' && n < 15) word[n++] = *text++;
    if (*text && *text != ' ' && *text != '\t' && *text != '\n') return 0;
    word[n] = 0;
    int32_t port;
    return parse_port(word, &port) ? port : 0;
}
