// themes.cpp - the colour theme tables (data), the configured-value map and the theme switches.
#include "themes.h"

#include "debug_log.h"
#include "theme_settings.h"

// Button themes, 26 colours each, indexed as in themes.h, in the order of enum xirr_theme_id.
static const xirr_button_theme button_theme_data[XIRR_THEME_COUNT] = {
    {{  // Red
        /*  0 */ {192, 0, 0}, {192, 0, 0}, {255, 192, 0}, {80, 0, 0}, {255, 255, 255}, {96, 96, 96},
        /*  6 */ {64, 0, 0}, {255, 255, 255}, {128, 96, 0}, {48, 0, 0}, {255, 255, 255}, {128, 128, 128},
        /* 12 */ {64, 0, 0}, {255, 255, 255}, {64, 64, 64}, {48, 0, 0}, {192, 192, 192}, {128, 128, 128},
        /* 18 */ {48, 0, 0}, {255, 255, 255}, {96, 96, 96}, {32, 0, 0}, {255, 255, 255}, {48, 48, 48},
        /* 24 */ {32, 0, 0}, {96, 96, 96},
    }},
    {{  // Brown
        /*  0 */ {160, 96, 64}, {160, 96, 64}, {160, 96, 64}, {80, 48, 32}, {255, 255, 255}, {96, 96, 96},
        /*  6 */ {64, 48, 32}, {255, 255, 255}, {128, 96, 64}, {48, 32, 16}, {255, 255, 255}, {128, 128, 128},
        /* 12 */ {64, 48, 32}, {255, 255, 255}, {64, 64, 64}, {48, 32, 16}, {192, 192, 192}, {128, 128, 128},
        /* 18 */ {48, 32, 16}, {255, 255, 255}, {96, 96, 96}, {32, 24, 16}, {255, 255, 255}, {48, 48, 48},
        /* 24 */ {32, 24, 16}, {96, 96, 96},
    }},
    {{  // Yellow
        /*  0 */ {192, 192, 0}, {192, 192, 0}, {255, 255, 0}, {96, 96, 96}, {255, 255, 255}, {192, 192, 0},
        /*  6 */ {64, 64, 64}, {255, 255, 255}, {192, 192, 0}, {48, 48, 48}, {255, 255, 255}, {255, 255, 0},
        /* 12 */ {64, 64, 64}, {255, 255, 255}, {128, 128, 0}, {48, 48, 48}, {192, 192, 192}, {255, 255, 0},
        /* 18 */ {48, 48, 48}, {255, 255, 255}, {192, 192, 0}, {32, 32, 32}, {255, 255, 255}, {96, 96, 48},
        /* 24 */ {32, 32, 32}, {96, 96, 96},
    }},
    {{  // YGreen
        /*  0 */ {144, 192, 0}, {144, 192, 0}, {192, 255, 0}, {72, 96, 0}, {255, 255, 255}, {144, 192, 0},
        /*  6 */ {48, 64, 0}, {255, 255, 255}, {144, 192, 0}, {32, 48, 0}, {255, 255, 255}, {192, 255, 0},
        /* 12 */ {48, 64, 0}, {255, 255, 255}, {96, 128, 0}, {32, 48, 0}, {192, 192, 192}, {192, 255, 0},
        /* 18 */ {32, 48, 0}, {255, 255, 255}, {144, 192, 0}, {16, 32, 0}, {255, 255, 255}, {72, 96, 48},
        /* 24 */ {16, 32, 0}, {96, 96, 96},
    }},
    {{  // Green
        /*  0 */ {0, 192, 0}, {0, 192, 0}, {128, 255, 128}, {0, 80, 0}, {255, 255, 255}, {48, 96, 48},
        /*  6 */ {0, 64, 0}, {255, 255, 255}, {0, 128, 0}, {0, 48, 0}, {255, 255, 255}, {64, 128, 64},
        /* 12 */ {0, 64, 0}, {255, 255, 255}, {32, 64, 32}, {0, 48, 0}, {192, 192, 192}, {64, 128, 64},
        /* 18 */ {0, 48, 0}, {255, 255, 255}, {48, 96, 48}, {0, 32, 0}, {255, 255, 255}, {24, 48, 24},
        /* 24 */ {0, 32, 0}, {96, 96, 96},
    }},
    {{  // Cyan
        /*  0 */ {48, 144, 192}, {48, 144, 192}, {64, 192, 255}, {0, 64, 80}, {255, 255, 255}, {48, 144, 192},
        /*  6 */ {0, 48, 64}, {255, 255, 255}, {32, 96, 128}, {0, 32, 48}, {255, 255, 255}, {64, 192, 255},
        /* 12 */ {0, 48, 64}, {255, 255, 255}, {0, 96, 128}, {0, 32, 48}, {192, 192, 192}, {0, 192, 255},
        /* 18 */ {0, 32, 48}, {255, 255, 255}, {0, 144, 192}, {0, 24, 32}, {255, 255, 255}, {24, 72, 96},
        /* 24 */ {0, 24, 32}, {96, 96, 96},
    }},
    {{  // Blue
        /*  0 */ {48, 48, 192}, {48, 48, 192}, {64, 64, 255}, {0, 0, 80}, {255, 255, 0}, {48, 48, 192},
        /*  6 */ {0, 0, 64}, {255, 255, 0}, {32, 32, 128}, {0, 0, 48}, {255, 255, 0}, {64, 64, 255},
        /* 12 */ {0, 0, 64}, {255, 255, 0}, {0, 0, 128}, {0, 0, 48}, {192, 192, 192}, {0, 0, 255},
        /* 18 */ {0, 0, 48}, {255, 255, 0}, {0, 0, 192}, {0, 0, 32}, {255, 255, 0}, {24, 24, 96},
        /* 24 */ {0, 0, 32}, {96, 96, 96},
    }},
    {{  // Purple
        /*  0 */ {192, 96, 192}, {192, 96, 192}, {255, 192, 255}, {80, 0, 80}, {255, 255, 255}, {96, 48, 96},
        /*  6 */ {64, 0, 64}, {255, 255, 255}, {128, 64, 128}, {48, 0, 48}, {255, 255, 255}, {128, 64, 128},
        /* 12 */ {64, 0, 64}, {255, 255, 255}, {64, 32, 64}, {48, 0, 48}, {192, 192, 192}, {128, 64, 128},
        /* 18 */ {48, 0, 48}, {255, 255, 255}, {96, 48, 96}, {32, 0, 32}, {255, 255, 255}, {48, 24, 48},
        /* 24 */ {32, 0, 32}, {96, 96, 96},
    }},
    {{  // Grey
        /*  0 */ {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {80, 80, 80}, {255, 255, 255}, {128, 128, 128},
        /*  6 */ {64, 64, 64}, {255, 255, 255}, {96, 96, 96}, {48, 48, 48}, {255, 255, 255}, {128, 128, 128},
        /* 12 */ {64, 64, 64}, {255, 255, 255}, {64, 64, 64}, {32, 32, 32}, {192, 192, 192}, {128, 128, 128},
        /* 18 */ {48, 48, 48}, {255, 255, 255}, {96, 96, 96}, {32, 32, 32}, {255, 255, 255}, {64, 64, 64},
        /* 24 */ {32, 32, 32}, {96, 96, 96},
    }},
};

// Background themes: light, middle, dark.
static const xirr_background_theme background_theme_data[XIRR_THEME_COUNT] = {
    {{{80, 0, 0}, {56, 0, 0}, {32, 0, 0}}},  // Red
    {{{80, 32, 16}, {56, 24, 16}, {32, 16, 8}}},  // Brown
    {{{80, 80, 0}, {56, 56, 0}, {32, 32, 0}}},  // Yellow
    {{{48, 80, 0}, {32, 56, 0}, {16, 32, 0}}},  // YGreen
    {{{0, 80, 0}, {0, 48, 0}, {0, 32, 0}}},  // Green
    {{{0, 56, 80}, {0, 40, 64}, {0, 24, 48}}},  // Cyan
    {{{0, 0, 96}, {0, 0, 64}, {0, 0, 32}}},  // Blue
    {{{80, 0, 80}, {56, 0, 56}, {32, 0, 32}}},  // Purple
    {{{64, 64, 64}, {32, 32, 32}, {16, 16, 16}}},  // Grey
};

// Indexed by xirr_theme_id, so each name sits at the same position as its tables in
// button_theme_data and background_theme_data; xirr_theme_name checks the index before reading it.
static const char *const theme_names[XIRR_THEME_COUNT] = {"Red",  "Brown", "Yellow", "YGreen", "Green",
                                                          "Cyan", "Blue",  "Purple", "Grey"};

// Configured value -> theme; any value not listed selects Blue.
static const struct {
    // The configured number as the settings source returns it. Each value is listed once, so the
    // first match in the linear search is the only match.
    int32_t value;
    // The theme that value selects. The id is then used directly as an index into button_tables
    // and background_tables.
    xirr_theme_id theme;
} theme_values[] = {
    {0, XIRR_THEME_YELLOW}, {2, XIRR_THEME_RED},    {40, XIRR_THEME_BROWN},  {50, XIRR_THEME_YGREEN},
    {60, XIRR_THEME_GREEN}, {70, XIRR_THEME_CYAN},  {80, XIRR_THEME_PURPLE}, {90, XIRR_THEME_GREY},
};

// Written only by switch_button_theme. Renderers read it at draw time, so a theme change is a
// switch followed by a repaint.
const xirr_button_theme *active_button_theme = nullptr;
// Written only by switch_background_theme, which sets it to a real table on every path before it
// returns.
const xirr_background_theme *active_background_theme = nullptr;

// The built tables: NULL until build_themes.
static const xirr_button_theme *button_tables[XIRR_THEME_COUNT];
// build_themes fills both arrays with pointers into the constant data. Before that every entry is
// NULL through static zero initialisation, and the switches replace such an entry with the Blue
// constants.
static const xirr_background_theme *background_tables[XIRR_THEME_COUNT];

// Read on every switch, so a newly installed source takes effect at the next switch and not
// before.
static xirr_theme_settings *theme_settings = nullptr;  // installed, not owned

// Replaces any earlier source without deleting it, since the source is not owned here.
void xirr_set_theme_settings(xirr_theme_settings *settings) { theme_settings = settings; }

xirr_theme_settings *xirr_get_theme_settings() { return theme_settings; }

// Stores only the addresses of the constant tables, so a second call leaves the same pointers in
// place.
void build_themes()
{
    for (int i = 0; i < XIRR_THEME_COUNT; i++) button_tables[i] = &button_theme_data[i];
    for (int i = 0; i < XIRR_THEME_COUNT; i++) background_tables[i] = &background_theme_data[i];
}

// Scans the eight listed pairs in order. For example, 60 matches {60, GREEN} and returns GREEN,
// while 1, -5 or 100 match nothing and fall through to Blue.
xirr_theme_id xirr_theme_for_value(int32_t value)
{
    for (const auto &v : theme_values)
        if (v.value == value) return v.theme;
    // Covers every unlisted value, so the result is always a valid id below XIRR_THEME_COUNT.
    return XIRR_THEME_BLUE;
}

const xirr_button_theme *xirr_button_theme_table(int id)
{
    // Negative ids and ids of XIRR_THEME_COUNT or more give NULL. A valid id also gives NULL while
    // build_themes has not run.
    return (id >= 0 && id < XIRR_THEME_COUNT) ? button_tables[id] : nullptr;
}

const xirr_background_theme *xirr_background_theme_table(int id)
{
    return (id >= 0 && id < XIRR_THEME_COUNT) ? background_tables[id] : nullptr;
}

// Returns an empty string rather than NULL for an out-of-range id, so callers may print the result
// without a check.
const char *xirr_theme_name(int id) { return (id >= 0 && id < XIRR_THEME_COUNT) ? theme_names[id] : ""; }

void switch_background_theme()
{
    // Cleared before the lookup. It is always set again below, because a NULL table is replaced by
    // the Blue constants.
    active_background_theme = nullptr;
    // With no source installed the value is 0, which selects Yellow, the same as when no character
    // is current.
    const int32_t value = theme_settings ? theme_settings->get_current_background_theme() : 0;
    // xirr_theme_for_value always gives an in-range id, so this index is valid. The entry is NULL
    // only before build_themes.
    const xirr_background_theme *table = background_tables[xirr_theme_for_value(value)];
    if (!table) {
        // Renderers never see NULL: the Blue constants stand in even before the tables are built.
        table = &background_theme_data[XIRR_THEME_BLUE];
        // The number logged is the configured value as it was read, not the theme id it mapped to.
        XIRR_LOG(2, "Error in switch_background_theme() - null theme for index %d.\n", value);
    }
    // Reached on every path, so after any switch the pointer refers to a valid table.
    active_background_theme = table;
}

void switch_button_theme()
{
    active_button_theme = nullptr;
    // Follows the same steps as the background switch but reads the button setting. With no
    // source, 0 selects Yellow's button table once the tables are built.
    const int32_t value = theme_settings ? theme_settings->get_current_theme() : 0;
    const xirr_button_theme *table = button_tables[xirr_theme_for_value(value)];
    if (!table) {
        // Falls back to the Blue constants, so renderers are never handed NULL, even before
        // build_themes.
        table = &button_theme_data[XIRR_THEME_BLUE];
        XIRR_LOG(2, "Error in switch_button_theme() - null theme for index %d.\n", value);
    }
    active_button_theme = table;
}

void switch_themes()
{
    // Each switch reads its own setting and changes only its own pointer; the background pointer
    // is updated first.
    switch_background_theme();
    switch_button_theme();
}
