// builtin_images.cpp - decodes the built-in PNG pictures (compiled in by make_builtin_images) through the
// toolkit's PNG handler.
#include "builtin_images.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "bitmap.h"
#include "debug_log.h"

// Decodes each compiled-in PNG into a new xirr_bitmap held by a global pointer, reading it through
// a memory stream with the toolkit's PNG loader. load_builtin_images decodes only pictures whose
// pointer is still null. A second call after a partial failure therefore retries just the failed
// ones and keeps those already held. It returns 1 only when every picture is held after the call.
extern const unsigned char builtin_logo_png[];
extern const unsigned int builtin_logo_png_size;
extern const unsigned char builtin_scroll_lock_png[];
extern const unsigned int builtin_scroll_lock_png_size;
extern const unsigned char builtin_status_no_fighting_png[];
extern const unsigned int builtin_status_no_fighting_png_size;
extern const unsigned char builtin_status_sleeping_png[];
extern const unsigned int builtin_status_sleeping_png_size;
extern const unsigned char builtin_status_red_hand_png[];
extern const unsigned int builtin_status_red_hand_png_size;
extern const unsigned char builtin_status_blue_hand_png[];
extern const unsigned int builtin_status_blue_hand_png_size;
extern const unsigned char builtin_status_green_hand_png[];
extern const unsigned int builtin_status_green_hand_png_size;

xirr_bitmap *logo_image;
xirr_bitmap *scroll_lock_image;
xirr_bitmap *status_icon_images[XIRR_STATUS_ICON_COUNT];

// Logs at level 1 and gives nullptr when the data does not decode as PNG; on success the caller
// owns the new bitmap.
static xirr_bitmap *decode(const char *what, const unsigned char *data, unsigned int size)
{
    wxMemoryInputStream stream(data, size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
        XIRR_LOG(1, "Error in load_builtin_images(), unable to decode the %s picture.\n", what);
        return nullptr;
    }
    return new xirr_bitmap(image);
}

int load_builtin_images()
{
    // The entries' order is the index each icon takes in status_icon_images.
    const struct { const char *what; const unsigned char *data; unsigned int size; } icons[XIRR_STATUS_ICON_COUNT] = {
        {"no fighting", builtin_status_no_fighting_png, builtin_status_no_fighting_png_size},
        {"sleeping", builtin_status_sleeping_png, builtin_status_sleeping_png_size},
        {"red hand", builtin_status_red_hand_png, builtin_status_red_hand_png_size},
        {"blue hand", builtin_status_blue_hand_png, builtin_status_blue_hand_png_size},
        {"green hand", builtin_status_green_hand_png, builtin_status_green_hand_png_size},
    };
    int ok = 1;
    if (!logo_image) logo_image = decode("logo", builtin_logo_png, builtin_logo_png_size);
    if (!scroll_lock_image)
        scroll_lock_image = decode("scroll lock", builtin_scroll_lock_png, builtin_scroll_lock_png_size);
    // The result reflects both single pictures, whether decoded now or by an earlier call; the
    // loop below can only clear it.
    ok = logo_image && scroll_lock_image;
    for (int i = 0; i < XIRR_STATUS_ICON_COUNT; i++) {
        if (!status_icon_images[i]) status_icon_images[i] = decode(icons[i].what, icons[i].data, icons[i].size);
        // A failed icon does not end the loop: later icons are still decoded.
        if (!status_icon_images[i]) ok = 0;
    }
    return ok;
}
