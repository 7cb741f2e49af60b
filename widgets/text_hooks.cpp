// text_hooks.cpp - the installed frame and settings hooks of the scrollback widgets, with their defaults.
#include "text_hooks.h"

#include "url_opener.h"

// Keeps one copy of the installed hooks; each wrapper below reads it at the moment of the call and
// uses the hook's default whenever its pointer is null, so a later xirr_set_text_hooks takes
// effect on the next call.
static xirr_text_hooks installed = {};

void xirr_set_text_hooks(const xirr_text_hooks *hooks)
{
    // A null argument resets every pointer and the context to null, which puts each wrapper back
    // on its default.
    if (hooks)
        installed = *hooks;
    else
        installed = xirr_text_hooks{};
}

const xirr_text_hooks *xirr_get_text_hooks(void)
{
    return &installed;
}

int xirr_text_hook_url_hotlinking(void)
{
    return installed.url_hotlinking ? installed.url_hotlinking(installed.context) : 1;
}

int xirr_text_hook_compact_mode(void)
{
    return installed.compact_mode ? installed.compact_mode(installed.context) : 0;
}

int xirr_text_hook_transfer_focus_main(wxWindow *window)
{
    return installed.transfer_focus_main ? installed.transfer_focus_main(installed.context, window) : 0;
}

void xirr_text_hook_refresh_status_bar(void)
{
    if (installed.refresh_status_bar) installed.refresh_status_bar(installed.context);
}

void xirr_text_hook_open_url(const char *url)
{
    if (installed.open_url)
        installed.open_url(installed.context, url);
    else
        xirr_http_fork(url);
}
