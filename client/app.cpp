// app.cpp - application start-up in its fixed order: debug log, TLS, configuration directory, random
// seed, themes, pictures, fonts, system configuration, command line, main frame, display size, and the
// sound-pack updater.
#include "app.h"

#include <wx/display.h>
#include <wx/image.h>

#include <cstdlib>
#include <unistd.h>

#include "attach_audio.h"
#include "builtin_images.h"
#include "client_hooks.h"
#include "command_line.h"
#include "config_dir.h"
#include "debug_log.h"
#include "font.h"
#include "main_frame.h"
#include "qconfig.h"
#include "random.h"
#include "themes.h"
#include "tls_context.h"
#include "wx_text.h"

// Starts the GUI application. OnInit names the debug log and routes toolkit assertions into it
// before the boot banner, then sets up TLS and the configuration directory; if that directory
// fails, the process ends with status 1. It then seeds randomness and loads hooks, themes, images,
// fonts and system configuration, and hands the command line over as 8-bit text. Next it shows the
// main frame and stores its display's size in screen_width and screen_height. Only then does it
// start the sound-pack updater, whose notices go to that frame.
int32_t screen_width, screen_height;

void xirr_name_debug_log()
{
    // A variable that is set but empty falls through to the auto-opened default name.
    const char *path = getenv("QUILLET_DEBUG_LOG");
    if (path && *path) xirr_client_set_debug_logfile_name(path);
    else xirr_client_set_autoopen_debug_logfile_name("morvane_quillet.txt");
}

static void log_toolkit_assertion(const wxString &file, int line, const wxString &function,
                                  const wxString &condition, const wxString &message)
{
    XIRR_LOG(1, "Toolkit assertion failed: \"%s\" in %s() at %s:%d: %s\n", condition.utf8_str().data(),
             function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
}

void xirr_install_assert_handler() { wxSetAssertHandler(log_toolkit_assertion); }

bool xirr_gui_app::OnInit()
{
    // Both run before the first XIRR_LOG, so the boot banner and any assertion raised during
    // start-up land in the chosen file.
    xirr_name_debug_log();
    xirr_install_assert_handler();
    XIRR_LOG(2, "--------------------------- BOOT START --------------------------\n");
    xirr_ssl_startup();
    if (!xirr_client_set_up_config_directory("Morvane")) {
        XIRR_LOG(1, "Boot failed, unable to get at system config directory.\n");
        // _exit skips stdio's own flushing, so buffered output, including the failure line, is
        // flushed by hand first.
        fflush(nullptr);
        _exit(1);
    }
    random_seed_time();
    xirr_install_client_hooks();
    build_themes();
    wxImage::AddHandler(new wxPNGHandler);
    load_builtin_images();
    xirr_create_global_fonts(default_font_size());
    load_system_config();

    // The command line as 8-bit text.
    xirr_fixed_string *args = new xirr_fixed_string[argc > 0 ? argc : 1];
    // Each array gets at least one slot, so an argc of zero never allocates an empty array; argv8
    // only points into the text args owns.
    const char **argv8 = new const char *[argc > 0 ? argc : 1];
    for (int i = 0; i < argc; i++) {
        xirr_wxstring_to_text(argv[i], &args[i]);
        argv8[i] = args[i].text;
    }
    xirr_process_command_line(argc, argv8);
    delete[] argv8;
    delete[] args;

    switch_themes();

    xirr_mw *frame = new xirr_mw("Morvane", wxDefaultPosition, wxSize(984, 728));
    frame->Show(true);
    SetTopWindow(frame);

    int display = wxDisplay::GetFromWindow(frame);
    // A frame on no display (wxNOT_FOUND) takes display 0's geometry.
    wxRect geometry = wxDisplay(display == wxNOT_FOUND ? 0 : (unsigned)display).GetGeometry();
    screen_width = geometry.GetWidth();
    screen_height = geometry.GetHeight();
    // For example, a reported width of 0 is logged and replaced by 640.
    if (screen_width < 1) {
        XIRR_LOG(1, "Error in OnInit(), got bogus screen/display xsize of %d.  Setting to 640.\n", screen_width);
        screen_width = 640;
    }
    if (screen_height < 1) {
        XIRR_LOG(1, "Error in OnInit(), got bogus screen/display ysize of %d.  Setting to 480.\n", screen_height);
        screen_height = 480;
    }
    XIRR_LOG(2, "OnInit(), got screen/display size of %d, %d.\n", screen_width, screen_height);
    // The frame already exists and is shown here, so the updater's notices have somewhere to go.
    xirr_start_soundpack_updater(frame);
    return true;
}

int xirr_gui_app::OnExit()
{
    XIRR_LOG(2, "--------------------------- PROGRAM EXIT --------------------------\n");
    return 0;
}
