// server_address.cpp - the game server's host and port, built in or from the environment.
#include "server_address.h"

#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "host_port.h"
#include "words.h"

int xirr_host_port_parse(const char *text, int32_t default_port, xirr_host_port *out)
{
    if (!out) return 0;
    return xirr_parse_host_port(text, default_port, out->host, (int32_t)sizeof out->host, &out->port, nullptr);
}

void xirr_game_server_address(xirr_host_port *out)
{
    const char *env = getenv("QUILLET_GAME_SERVER");
    if (env && *env) {
        // A set but invalid variable is logged at level 1 and falls through to the built-in
        // address; an empty one is treated as unset and not logged.
        if (xirr_host_port_parse(env, XIRR_GAME_SERVER_PORT_DEFAULT, out)) return;
        XIRR_LOG(1, "Error in xirr_game_server_address(), bad QUILLET_GAME_SERVER '%s', using the built-in server.\n", env);
    }
    safe_strcpy(out->host, XIRR_GAME_SERVER_HOST_BUILTIN, (int)sizeof out->host);
    out->port = XIRR_GAME_SERVER_PORT_DEFAULT;
}

int32_t xirr_parse_typed_port(const char *text)
{
    if (!text) return 0;
    char word[16];
    // Leading spaces and tabs are skipped; the word is then copied until a blank, the end or 15
    // bytes.
    int n = 0;
    while (*text == ' ' || *text == '\t') text++;
    while (*text && *text != ' ' && *text != '\t' && *text != '\n' && n < 15) word[n++] = *text++;
    // A word longer than 15 bytes, such as "4000000000000000", stops with non-blank text left, so
    // it is refused with 0 instead of being cut short and misread.
    if (*text && *text != ' ' && *text != '\t' && *text != '\n') return 0;
    word[n] = 0;
    int32_t port;
    // 0 also stands for any word xirr_parse_port rejects, so the caller falls back to the default.
    return xirr_parse_port(word, &port) ? port : 0;
}
