// web_links.cpp - the web page table and the help and version texts, then the frame's handlers for the
// Online Info and Help menus, which run them with the frame as the host.
#include "web_links.h"

#include <cstring>

#include "command_line.h"
#include "config_dir.h"
#include "debug_log.h"
#include "http_web_host.h"
#include "frame_adapters.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "server_address.h"
#include "url_opener.h"

// clang-format off
const xirr_web_page xirr_web_pages[XIRR_WEB_PAGE_COUNT] = {
    {XIRR_WEB_MAIN,        XIRR_WEB_ON_WEB_HOST,    "/?qx",        "\nOpening the main Morvane web page in your browser..."},
    {XIRR_WEB_FORUMS,      XIRR_WEB_ON_WEB_HOST,    "/forum",      "\nOpening the Morvane Player Forums in your browser..."},
    {XIRR_WEB_GUIDES,      XIRR_WEB_ON_WEB_HOST,    "/guides?qx",  "\nOpening the Morvane Player Guides page in your browser..."},
    {XIRR_WEB_HELP_SEARCH, XIRR_WEB_ON_SERVER_8080, "/help",       "\nOpening the help page search engine in your browser..."},
    {XIRR_WEB_MAPS,        XIRR_WEB_ON_WEB_HOST,    "/maps?qx",    "\nOpening the Morvane Maps page in your web browser..."},
    {XIRR_WEB_SHOPS,       XIRR_WEB_ON_SERVER_8080, "/shops",      "\nOpening the Morvane Stores and Shops page in your web browser..."},
    {XIRR_WEB_SPELLS,      XIRR_WEB_ON_SERVER_8080, "/spells",     "\nOpening the Morvane Spells and Skills page in your web browser..."},
    {XIRR_WEB_QUESTS,      XIRR_WEB_ON_WEB_HOST,    "/quests?qx",  "\nOpening the Morvane Quest Guides in your web browser..."},
    {XIRR_WEB_AREAS,       XIRR_WEB_ON_SERVER_8080, "/areas",      "\nOpening the Morvane Area list in your web browser..."},
    {XIRR_WEB_RULES,       XIRR_WEB_ON_SERVER_8080, "/rules",      "\nOpening the Morvane Rules in your web browser..."},
    {XIRR_WEB_COMMANDS,    XIRR_WEB_ON_SERVER_8080, "/commands",   "\nOpening the Morvane Command list in your web browser..."},
    {XIRR_WEB_SOCIALS,     XIRR_WEB_ON_SERVER_8080, "/socials",    "\nOpening the Morvane Social list in your web browser..."},
    {XIRR_WEB_FAQ,         XIRR_WEB_ON_SERVER_8080, "/faq",        "\nOpening the Morvane FAQ in your web browser..."},
    {XIRR_WEB_CHANGES,     XIRR_WEB_ON_SERVER_8080, "/changes",    "\nOpening the Morvane Changelog in your web browser..."},
};

// Printed in order by xirr_show_keyboard_help. Each line starts with its own line feed, so the
// entries need no separators between them.
static const char *const keyboard_help_lines[] = {
    "\nPgUp/PgDn         - lock the screen and scroll it half a screen",
    "\nControl Up/Down   - the same as PgUp/PgDn",
    "\n                    It stays locked until scrolled to its end or until",
    "\n                    Escape, Control Q, Enter, a function key or a number",
    "\n                    pad move; typing and editing keys (Backspace, Delete,",
    "\n                    Left, Right, also with Control) unlock it too unless",
    "\n                    Preferences > Locking Scrollback is on. Shift,",
    "\n                    Control, Alt and the lock keys alone keep it locked.",
    "\nEscape            - erase current line",
    "\nControl C         - (break) erase current line and stop all aliases",
    "\nControl \\         - (abort) erase current line and stop all aliases",
    "\nControl K         - erase/kill current line",
    "\nControl M         - toggle automap window",
    "\nControl P         - toggle hitpoint display bar",
    "\nControl S         - freeze screen scrolling",
    "\nControl Z         - freeze screen scrolling",
    "\nControl Q         - unfreeze screen scrolling",
    "\nControl -         - decrease font size",
    "\nControl +         - increase font size",
    "\nControl [         - decrease automap size",
    "\nControl ]         - increase automap size",
    "\nControl {         - decrease input window size",
    "\nControl }         - increase input window size",
    "\nControl 1-9       - quick open/close of popup windows",
    "\nControl-Shift 1-9 - quick enable/disable of various features",
};
// clang-format on

#define SEPARATOR_TEXT "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-="
// These two lines are kept out of the table because the F-key line is printed only while playing
// and the history line always comes last.
#define FKEY_HELP_LINE "\nF1-F12            - trigger aliases 'f01' through 'f12'"
#define HISTORY_HELP_LINE "\nUp/Down           - look through previous commands"

// ---- [addresses] --------------------------------------------------------------------------------

const xirr_web_page *xirr_find_web_page(int32_t id)
{
    // A linear search over the fourteen rows: the first row with the id wins, and an unknown id
    // gives NULL.
    for (const xirr_web_page &p : xirr_web_pages)
        if (p.id == id) return &p;
    return nullptr;
}

// A host that contains a colon is taken as IPv6 and bracketed, and the port is added only when it
// differs from the standard one. For example, host "::1" with port 8080 and standard port 80 gives
// "[::1]:8080", while a web host at its default port gets no suffix.
static void append_host(xirr_fixed_string *out, const char *host, int32_t port, int32_t standard_port)
{
    int v6 = strchr(host, ':') != nullptr;
    if (v6) out->append("[");
    out->append(host);
    if (v6) out->append("]");
    if (port != standard_port) out->appendf(":%d", (int)port);
}

int xirr_web_page_url(int32_t id, xirr_fixed_string *out)
{
    if (!out) return 0;
    // out is cleared before the lookup, so an unknown id leaves it empty.
    out->clear();
    const xirr_web_page *page = xirr_find_web_page(id);
    if (!page) return 0;
    out->append("http://");
    // Rows on the web host use the name and port that xirr_get_web_host reports. Every other row
    // uses the game server's host at the fixed web port, compared against the standard port 80.
    if (page->host == XIRR_WEB_ON_WEB_HOST) {
        xirr_web_host web;
        xirr_get_web_host(&web);
        append_host(out, web.name, web.port, XIRR_WEB_HOST_PORT_DEFAULT);
    } else {
        // The game server's own host name (as the connection uses it), at its web port.
        xirr_host_port server;
        xirr_game_server_address(&server);
        append_host(out, server.host, XIRR_SERVER_WEB_PORT, 80);
    }
    out->append(page->path);
    return 1;
}

// ---- [texts] ------------------------------------------------------------------------------------

void xirr_print_separator(xirr_text_sink *out)
{
    if (!out) return;
    out->apply_ansi_pair(1, 0x33);
    out->print(SEPARATOR_TEXT);
    out->apply_ansi_pair(0, 0x37);
}

int xirr_open_web_page(xirr_help_host *h, int32_t id)
{
    if (!h) return 0;
    xirr_fixed_string url;
    if (!xirr_web_page_url(id, &url)) {
        XIRR_LOG(2, "Error in xirr_open_web_page() - unknown page %d.\n", (int)id);
        return 0;
    }
    if (!h->open_browser(url.text)) return 0;
    h->begin_client_message();
    h->print("\n");
    // This lookup cannot fail, because xirr_web_page_url has already found the same id.
    h->print(xirr_find_web_page(id)->message);
    h->print("\n");
    h->refresh_main();
    return 1;
}

// Playing online needs both a connected socket and the playing login state; the playing state with
// the socket closed does not count.
static int playing_online(xirr_help_host *h) { return h->connected() && h->login_state() == XIRR_LOGIN_PLAYING; }

void xirr_show_keyboard_help(xirr_help_host *h)
{
    if (!h) return;
    h->begin_client_message();
    h->print("\n");
    xirr_print_separator(h);
    h->print("\nKeyboard controls you can use with this client:");
    h->print("\n");
    for (const char *line : keyboard_help_lines) h->print(line);
    // The F-key line depends only on the login state, not on whether the socket is connected.
    if (h->login_state() == XIRR_LOGIN_PLAYING) h->print(FKEY_HELP_LINE);
    h->print(HISTORY_HELP_LINE);
    xirr_print_separator(h);
    h->print("\n");
    h->refresh_main();
}

void xirr_show_server_help(xirr_help_host *h, const char *line)
{
    if (!h || !line) return;
    // While playing, the line goes to the server and nothing is printed locally; if the outgoing
    // buffer refuses it, the refusal is only logged.
    if (playing_online(h)) {
        if (!h->send_line(line)) XIRR_LOG(1, "Error in xirr_show_server_help() - the outgoing buffer refused '%s'.\n", line);
        return;
    }
    h->begin_client_message();
    h->print("\n");
    xirr_print_separator(h);
    h->print("\n");
    // Off line, the reason printed depends on the socket: when connected but not yet playing it
    // asks for a login, otherwise for a connection.
    if (h->connected())
        h->print("\nSorry, but in-game help isn't available until after you have logged in.");
    else
        h->print("\nYou must be connected to the server to view the in-game help.");
    h->print("\n(The on-line help is the same, you could try there instead.)");
    h->print("\n");
    xirr_print_separator(h);
    h->print("\n");
    h->refresh_main();
}

void xirr_show_version(xirr_help_host *h, const char *launcher, const char *config_directory)
{
    if (!h) return;
    h->begin_client_message();
    h->print("\n");
    xirr_print_separator(h);
    h->print("\nMorvane Client Version: ");
    h->print(XIRR_CLIENT_VERSION);
    // The launcher line is left out for a null or empty version, while a null directory prints as
    // an empty value.
    if (launcher && launcher[0]) {
        h->print("\nLauncher Version:          ");
        h->print(launcher);
    }
    h->print("\nClient config directory:   ");
    h->print(config_directory ? config_directory : "");
    h->print("\n");
    xirr_print_separator(h);
    h->print("\n");
    // The local block is printed before "version" is sent; off line, the fallback sentence takes
    // the place of the request.
    if (playing_online(h)) {
        if (!h->send_line("version")) XIRR_LOG(1, "Error in xirr_show_version() - the outgoing buffer refused 'version'.\n");
    } else {
        h->print("\nUnable to retrieve server version.");
    }
    h->refresh_main();
}

// ---- [the frame as the host] --------------------------------------------------------------------

namespace {

// Adapts the frame to xirr_help_host for a single call: each handler below builds one on the
// stack, hands it over and drops it when the call returns.
class frame_help_host final : public xirr_main_text<xirr_help_host> {
public:
    using xirr_main_text::xirr_main_text;
    int connected() override { return f->connection.is_connected(); }
    int32_t login_state() override { return f->login_state; }
    void begin_client_message() override { f->begin_client_message(); }
    // send_line is served by append_outgoing_line, and its 1 or 0 is the result that the handlers
    // log on.
    int send_line(const char *line) override { return append_outgoing_line(line); }
    void refresh_main() override
    {
        // Nothing is refreshed while the frame has no main window.
        if (f->main_window) f->main_window->refresh_display();
    }
    int open_browser(const char *url) override { return f->open_browser(url); }
};

}  // namespace

void xirr_mw::open_web_page_id(int32_t id)
{
    frame_help_host host(this);
    // The result is dropped: xirr_open_web_page logs an unknown id, and a failed opener has
    // already queued its own apology.
    xirr_open_web_page(&host, id);
}

// The plain Online Info entry opens the main page.
void xirr_mw::open_web_page() { open_web_page_id(XIRR_WEB_MAIN); }

void xirr_mw::show_keyboard_help()
{
    frame_help_host host(this);
    xirr_show_keyboard_help(&host);
}

void xirr_mw::show_basic_help()
{
    frame_help_host host(this);
    // The basic and more help entries differ only in the line they send: "help" or "help me".
    xirr_show_server_help(&host, "help");
}

void xirr_mw::show_more_help()
{
    frame_help_host host(this);
    xirr_show_server_help(&host, "help me");
}

void xirr_mw::show_version()
{
    frame_help_host host(this);
    // The launcher version is the frame's own; the configuration directory is looked up again at
    // each call.
    xirr_show_version(&host, launcher_version, xirr_client_get_config_directory());
}

void xirr_mw::print_separator_line()
{
    frame_help_host host(this);
    xirr_print_separator(&host);
}

void xirr_mw::open_pending_url()
{
    // The opener is never waited for: one that could not run after all is known a little later.
    xirr_fixed_string failed;
    // A failure reported since the last call is apologized for before any new address is opened,
    // even when none is pending.
    if (xirr_url_opener_take_failure(&failed)) apologize_for_browser(failed.text);
    if (!pending_url_waiting) return;
    // The flag is cleared before opening, so a pending address is tried once whatever open_browser
    // returns.
    pending_url_waiting = 0;
    open_browser(pending_url);
}

