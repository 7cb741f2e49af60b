// http_web_host.h - the game's web host (sound-pack manifest and files, the game's web pages), built in
// or taken from the QUILLET_WEB_HOST seam ("host", "host:port" or "[v6]:port"; port 80 otherwise).
#pragma once

#include <cstdint>

#include "fixed_string.h"

#define XIRR_WEB_HOST_BUILTIN "www.morvane.net"
#define XIRR_WEB_HOST_PORT_DEFAULT 80

struct xirr_web_host {
    char name[256];    // what is looked up and connected to
    int32_t port;      // TCP port
    char header[264];  // the Host header text: the name, with ":port" when the port is not 80
};

// Splits "host", "host:port" or "[v6]:port". 1 when valid (out filled); 0 for an empty or too long host
// or a port outside 1..65535 (out untouched).
int xirr_parse_web_host(const char *text, int32_t default_port, xirr_web_host *out);
// QUILLET_WEB_HOST when set and valid (a bad value is logged), else the built-in host on port 80.
// Cannot fail.
void xirr_get_web_host(xirr_web_host *out);
