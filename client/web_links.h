// web_links.h - the game's web pages opened in the browser, the keyboard help, the server's help texts
// and the version block: what the Online Info and Help menus and the "//help" and "//version" commands
// print in the main output display.
//
// The fourteen pages are rows of one table (id, host, path, message). Their addresses are built from
// the two built-in hosts, each overridden by its seam: the game's web host (QUILLET_WEB_HOST, standard
// port) and the game server's host (QUILLET_GAME_SERVER) at port 8080. Pages open through the safe
// opener (xirr_mw::open_browser, core/url_opener.h): no shell, the URL as one argument.
//
// The handlers work on an xirr_help_host, so what they print and send is tested without a display;
// the frame is one such host (web_links.cpp).
#pragma once

#include <cstdint>

#include "client_commands.h"
#include "fixed_string.h"

// Page ids (the menu ids of the Online Info and Maps items).
#define XIRR_WEB_MAIN 79
#define XIRR_WEB_FORUMS 80
#define XIRR_WEB_GUIDES 81
#define XIRR_WEB_HELP_SEARCH 82
#define XIRR_WEB_MAPS 83
#define XIRR_WEB_SHOPS 84
#define XIRR_WEB_SPELLS 85
#define XIRR_WEB_QUESTS 86
#define XIRR_WEB_AREAS 87
#define XIRR_WEB_RULES 88
#define XIRR_WEB_COMMANDS 89
#define XIRR_WEB_SOCIALS 90
#define XIRR_WEB_FAQ 91
#define XIRR_WEB_CHANGES 92

#define XIRR_WEB_ON_WEB_HOST 0     // the game's web host, standard port
#define XIRR_WEB_ON_SERVER_8080 1  // the game server's host, port 8080

// Port of the game server host's web pages.
#define XIRR_SERVER_WEB_PORT 8080

struct xirr_web_page {
    int32_t id;
    int32_t host;         // XIRR_WEB_ON_*
    const char *path;     // with its query, e.g. "/?qx"
    const char *message;  // printed once the browser was started
};
#define XIRR_WEB_PAGE_COUNT 14
extern const xirr_web_page xirr_web_pages[XIRR_WEB_PAGE_COUNT];

// The row of an id, or NULL.
const xirr_web_page *xirr_find_web_page(int32_t id);
// The page's address in out (cleared first): "http://" host [":" port] path. An IPv6 host is put in
// brackets. 1 when the id is known, else 0 (out empty).
int xirr_web_page_url(int32_t id, xirr_fixed_string *out);

// What the handlers need of the frame. Printing goes to the main output display.
class xirr_help_host : public xirr_text_sink {
public:
    virtual int connected() = 0;          // the game socket is connected
    virtual int32_t login_state() = 0;    // an xirr_login_state value (login_state.h)
    virtual void begin_client_message() = 0;
    // Straight into the outgoing buffer, no echo, no client commands: 1 stored, 0 refused.
    virtual int send_line(const char *line) = 0;
    virtual void refresh_main() = 0;
    // The safe opener; on failure it has already queued its own apology. 1 opened, 0 not.
    virtual int open_browser(const char *url) = 0;
};

// The separator line in bright yellow, then white again (no line feed before it, no refresh).
void xirr_print_separator(xirr_text_sink *out);

// Opens a page; on success prints "\n", its message and "\n" after begin_client_message and refreshes.
// 1 opened, 0 not (unknown id, or the opener failed: nothing printed here).
int xirr_open_web_page(xirr_help_host *h, int32_t id);

// The keyboard help block (the F1-F12 line only while playing).
void xirr_show_keyboard_help(xirr_help_host *h);
// "help" or "help me": sent to the server while connected and playing, else the block saying why not.
void xirr_show_server_help(xirr_help_host *h, const char *line);
// The version block: client version, launcher version (when not empty), the configuration directory,
// then "version" to the server while playing or "Unable to retrieve server version.".
void xirr_show_version(xirr_help_host *h, const char *launcher, const char *config_directory);

