// server_address.h - the built-in game server and where the QUILLET_GAME_SERVER seam overrides it.
#pragma once

#include <cstdint>

// The built-in host names live here and nowhere else.
#define XIRR_GAME_SERVER_HOST_BUILTIN "game.morvane.net"
#define XIRR_GAME_SERVER_PORT_DEFAULT 3102

struct xirr_host_port {
    char host[256];
    int32_t port;
};

// Parses "host", "host:port", "[v6]" or "[v6]:port". A missing port gives default_port. 1 when valid;
// 0 for an empty or too long host or a port outside 1..65535 (out is then untouched).
int xirr_host_port_parse(const char *text, int32_t default_port, xirr_host_port *out);

// The game server: QUILLET_GAME_SERVER when set and valid, else the built-in host and port 3102.
void xirr_game_server_address(xirr_host_port *out);

// A typed port ("connect 4000"): 1..65535 is used, anything else means the default (0 returned).
int32_t xirr_parse_typed_port(const char *text);
