// builtin_images.h - the seven built-in pictures, decoded once at start-up and kept for the whole run.
#pragma once

class xirr_bitmap;

#define XIRR_STATUS_ICON_COUNT 5

// Null until load_builtin_images; owned by this module for the whole run.
extern xirr_bitmap *logo_image;                            // 192 x 43
extern xirr_bitmap *scroll_lock_image;                     // 21 x 21
extern xirr_bitmap *status_icon_images[XIRR_STATUS_ICON_COUNT];  // 17 x 17 each

// Decodes the logo, the scroll-lock icon and the five status icons (the PNG handler must be registered).
// 1 when all seven decoded; 0 when any failed (logged; that picture stays null).
int load_builtin_images();
