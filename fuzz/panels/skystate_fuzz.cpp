// skystate_fuzz.cpp - a foreign "skystate" record as the status bar takes it: the flags, terrain,
// minute and time text parsed, the sky drawn for that state (daylight, sun, moon, stars), the tooltip,
// and the bar with the time text drawn through the glyph table.
#include <cstring>
#include <string>

#include "fuzz_glyphs.h"
#include "fuzz_support.h"
#include "sky_bar.h"
#include "status_bar.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    static fuzz_glyph_table glyphs;
    static xirr_sky_stars stars;
    static bool stars_made = false;
    if (!stars_made) {
        xirr_sky_make_stars(&stars);
        stars_made = true;
    }
    FuzzedDataProvider in(data, size);
    int32_t sky_w = in.ConsumeIntegralInRange<int32_t>(0, 120);
    int32_t sky_h = in.ConsumeIntegralInRange<int32_t>(0, 40);
    int32_t bar_w = in.ConsumeIntegralInRange<int32_t>(0, 900);
    int32_t bar_h = in.ConsumeIntegralInRange<int32_t>(0, 30);
    std::string payload = fuzz_rest_as_text(in);

    auto *record = new xirr_sky_record;
    if (xirr_status_parse_sky(payload.c_str(), record)) {
        FUZZ_CHECK(record->in_open >= 0 && record->in_open <= 1);
        FUZZ_CHECK(record->visible >= 0 && record->visible <= 1);
        FUZZ_CHECK(record->overcast >= 0 && record->overcast <= 1);
        FUZZ_CHECK(record->time_text.size() <= 5999 && !strchr(record->time_text.text, '\n'));

        // What xirr_sky_bar::update keeps, and the sky drawn from it.
        xirr_sky_state state;
        state.in_open = record->in_open;
        state.visible = record->visible;
        state.overcast = record->overcast;
        state.terrain = record->terrain;
        state.minute = xirr_sky_minute(record->minute);
        FUZZ_CHECK(state.minute >= 0 && state.minute <= 1439);
        int32_t light = xirr_sky_daylight(state.minute, record->overcast);
        FUZZ_CHECK(light >= 0 && light <= 255);
        FUZZ_CHECK(xirr_sky_tooltip(&state) != nullptr);
        fuzz_canvas sky(sky_w, sky_h);
        xirr_sky_render(&sky.view, &state, &stars, sky_w, sky_h);

        // The bar with the record's time text.
        xirr_ping_ring ping;
        xirr_ping_add(&ping, (int64_t)record->minute * 1000);
        FUZZ_CHECK(ping.average >= 0 && ping.average <= 99999);
        int32_t icons[XIRR_STATUS_ICONS] = {1, 0, 1, 0, 1};
        xirr_status_bar_layout layout;
        xirr_status_bar_layout_compute(bar_w, bar_h, 9, glyphs.table, &layout);
        xirr_status_bar_view view = {};
        view.ping = &ping;
        view.time_text = record->time_text.text;
        view.time_colour = {255, 255, 0};
        view.icons = icons;
        view.locked = record->terrain & 1;
        fuzz_canvas bar(bar_w, bar_h);
        xirr_status_bar_render(&bar.view, glyphs.table, &view, &layout, bar_w, bar_h);
        for (int32_t x = -1; x <= bar_w; x += 1 + bar_w / 50) {
            int tip = xirr_status_bar_tip_at(&layout, icons, view.locked, x);
            FUZZ_CHECK(xirr_status_bar_tip_text(tip) != nullptr);
        }
    }
    delete record;
    return 0;
}
