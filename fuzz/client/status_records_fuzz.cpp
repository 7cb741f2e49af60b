// status_records_fuzz.cpp - foreign "hp", "xpp", "enemyhp" and "icons" records as the frame parses
// them, carried into the status display's figures and drawn: the layout, the labels, the bars, the
// enemy name through the glyph table, the health row of the compact modes, and the tooltips.
#include <cstring>
#include <string>

#include "fuzz_glyphs.h"
#include "fuzz_support.h"
#include "group_display.h"
#include "record_parsers.h"
#include "status_bar.h"
#include "status_display.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    // Built once and shared by every input, so each run pays only for drawing, not for loading
    // glyphs.
    static fuzz_glyph_table glyphs;
    FuzzedDataProvider in(data, size);
    // Widths and heights from 0 let the layout and render run on an empty canvas too.
    int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 700);
    int32_t h = in.ConsumeIntegralInRange<int32_t>(0, 60);
    int32_t mode = in.ConsumeIntegralInRange<int32_t>(0, 2);
    int32_t edges = in.ConsumeIntegralInRange<int32_t>(0, 15);
    int32_t blink = in.ConsumeIntegralInRange<int32_t>(0, 3);
    auto *f = new xirr_status_figures;
    f->health_shown = in.ConsumeBool();
    f->experience_shown = in.ConsumeBool();
    f->enemy_shown = in.ConsumeBool();
    // Four records, one per line of the input, in the order hp, xpp, enemyhp, icons.
    std::string hp_data = in.ConsumeRandomLengthString(200), xpp_data = in.ConsumeRandomLengthString(200),
                enemy_data = in.ConsumeRandomLengthString(6100), icons_data = fuzz_rest_as_text(in);
    // Assigning c_str() cuts each record at its first NUL, as the framing hands records on.
    hp_data = hp_data.c_str();
    xpp_data = xpp_data.c_str();
    enemy_data = enemy_data.c_str();

    // Seeded from the figures, so a record with fewer than six numbers leaves them as they were,
    // while hp still feeds the labels below.
    int32_t hp[6] = {f->health, f->health_max, f->mana, f->mana_max, f->movement, f->movement_max};
    if (xirr_parse_hp(hp_data.c_str(), hp) == 6) {
        f->health = hp[0], f->health_max = hp[1], f->mana = hp[2];
        f->mana_max = hp[3], f->movement = hp[4], f->movement_max = hp[5];
    }
    xirr_parse_xpp(xpp_data.c_str(), f->xp);
    xirr_status_sort_xp(f->xp);
    // After sorting, the eight experience values run from largest to smallest.
    for (int i = 1; i < 8; i++) FUZZ_CHECK(f->xp[i - 1] >= f->xp[i]);
    auto *enemy = new xirr_enemy_record;
    int kind = xirr_parse_enemy_hp(enemy_data.c_str(), enemy);
    f->enemy_percent = enemy->percent;
    // Only a record that carries just a percent keeps the previous enemy name.
    if (kind != XIRR_ENEMY_PERCENT_ONLY) {
        f->enemy_name.clear();
        f->enemy_name.append(enemy->name.text);
    }
    int32_t icons[XIRR_STATUS_ICONS];
    xirr_status_parse_icons(icons_data.c_str(), icons);
    for (int k = 0; k < XIRR_STATUS_ICONS; k++) FUZZ_CHECK(icons[k] == 0 || icons[k] == 1);

    for (int k = 0; k < 3; k++) {
        char label[64];
        // The 'Z' fill shows a write past the 40 bytes given: byte 40 must stay 'Z' and a NUL must
        // fall within the first 40.
        memset(label, 'Z', sizeof label);
        xirr_status_health_label(label, 40, k, k, hp[2 * k], hp[2 * k + 1]);
        FUZZ_CHECK(memchr(label, 0, 40) && label[40] == 'Z');
    }
    char xp_label[64];
    memset(xp_label, 'Z', sizeof xp_label);
    xirr_status_experience_label(xp_label, 40, mode, f->xp[0]);
    FUZZ_CHECK(memchr(xp_label, 0, 40) && xp_label[40] == 'Z');
    int32_t fill = xirr_status_fill(f->health, f->health_max, w);
    // A zero width must give an empty bar, never a negative one.
    FUZZ_CHECK(fill >= 0 && fill <= (w > 0 ? w : 0));

    xirr_status_layout layout;
    xirr_status_layout_compute(f, w, h, glyphs.table, &layout);
    fuzz_canvas canvas(w, h);
    const xirr_rgb frame = {128, 128, 128};
    xirr_group_style style;
    xirr_status_render(&canvas.view, glyphs.table, f, &layout, w, h, mode, edges, blink, &frame, style);
    // The step 1 + w / 40 probes about forty columns (w = 700 gives 18) from -1 to w, so points
    // just outside the layout are asked for a tip as well.
    for (int32_t x = -1; x <= w; x += 1 + w / 40)
        for (int32_t y = -1; y <= h; y += 1 + h / 8) FUZZ_CHECK(xirr_status_tip_text(xirr_status_tip_at(f, &layout, x, y)));
    delete enemy;
    delete f;
    return 0;
}
