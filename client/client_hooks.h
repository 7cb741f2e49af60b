// client_hooks.h - connects the lower layers to the client: the text displays' frame services, the main
// window's settings, the theme settings, the configuration store's fonts and its effects on the frame.
#pragma once

// Installs every hook that does not need the frame (fonts, themes, text displays). Called by start-up
// before the fonts are built.
void install_client_hooks();
// Installs the frame as the configuration store's effects; NULL uninstalls it.
class xirr_mw;
void install_frame_effects(xirr_mw *frame);
