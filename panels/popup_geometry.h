// popup_geometry.h - xirr_popup_geometry, a popup window's stored place, the one struct both sides use:
// the popup manager asks the frame for it (panel_services.h) and the character record keeps a named
// list of them (client/char_config.h) that goes to and from the character's file.
#pragma once

#include <cstdint>

// Position and outer size in pixels (width 0: sized from the cells) and the size in character cells.
// The defaults of a name never stored are x 48, y 48, every size 0.
struct xirr_popup_geometry {
    int32_t x = 48;
    int32_t y = 48;
    int32_t columns = 0;  // as the server last gave them; not kept in the character's file
    int32_t rows = 0;
    int32_t width = 0;
    int32_t height = 0;
};
