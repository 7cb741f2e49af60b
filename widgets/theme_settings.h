// theme_settings.h - the two settings the colour themes read, through a narrow interface the client
// installs at start-up (its configuration store answers them); tests install fakes.
//
// While nothing is installed both values read as 0, as they do while no character is current.
#pragma once

#include <cstdint>

class xirr_theme_settings {
public:
    virtual ~xirr_theme_settings() {}
    // The character's configured button theme value (0 when no character is current).
    virtual int32_t get_current_theme() = 0;
    // The character's configured background theme value (0 when no character is current).
    virtual int32_t get_current_background_theme() = 0;
};

// Installs the settings source (NULL removes it). Not owned: it must outlive every theme switch.
void xirr_set_theme_settings(xirr_theme_settings *settings);
// The installed source, or NULL.
xirr_theme_settings *xirr_get_theme_settings();
