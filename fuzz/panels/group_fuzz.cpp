// group_fuzz.cpp - the group display from a foreign "group" record: the payload parsed into members,
// the panel's height, every row drawn (names through the glyph table) and the tooltip hit test.
#include <cstring>

#include "fuzz_glyphs.h"
#include "fuzz_support.h"
#include "group_display.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    // Built once and kept across inputs; codes whose index % 17 is 3 have no glyph, so rows also
    // meet missing glyphs.
    static fuzz_glyph_table glyphs;
    FuzzedDataProvider in(data, size);
    // A width of 0 gives the canvas a null pixel view, so the render also runs with no pixels.
    int32_t width = in.ConsumeIntegralInRange<int32_t>(0, 400);
    int32_t large = in.ConsumeIntegralInRange<int32_t>(1, 40);
    int32_t small = in.ConsumeIntegralInRange<int32_t>(1, 30);
    int32_t placement = in.ConsumeIntegralInRange<int32_t>(0, 2);
    xirr_group_style style;
    style.display = in.ConsumeIntegralInRange<int32_t>(0, 2);
    style.inverted = in.ConsumeBool();
    std::string payload = fuzz_rest_as_text(in);

    // Set to -1 so the count check below fails if the parser never writes it.
    int32_t count = -1;
    struct group_member *list = xirr_group_parse_payload(payload.c_str(), &count);
    int32_t listed = 0;
    for (const struct group_member *m = list; m; m = m->next) {
        listed++;
        FUZZ_CHECK(m->mode >= XIRR_GROUP_ROW_NORMAL && m->mode <= XIRR_GROUP_ROW_SEPARATED);
        FUZZ_CHECK(m->name.size() <= XIRR_FIXED_STRING_SIZE - 1 && !memchr(m->name.text, '\n', (size_t)m->name.size()));
    }
    FUZZ_CHECK(count == listed);

    int32_t height = xirr_group_required_height(list, large, small);
    FUZZ_CHECK(height >= 1);
    // Caps the canvas at 3000 rows, at most 400 × 3000 × 4 bytes.
    int32_t drawn_height = height > 3000 ? 3000 : height;
    fuzz_canvas canvas(width, drawn_height);
    const xirr_rgb frame = {200, 200, 200};
    xirr_group_render(&canvas.view, glyphs.table, list, width, drawn_height, large, small, placement, style, &frame);
    // Probes one row above and one below the drawn area; for height 3000 the step is 1 + 3000/64 =
    // 47.
    for (int32_t y = -1; y <= drawn_height; y += 1 + drawn_height / 64) {
        const struct group_member *hit = xirr_group_hit(list, y, large, small);
        // A miss (null) passes; any hit must be one of the parsed members.
        bool in_list = hit == nullptr;
        for (const struct group_member *m = list; m && !in_list; m = m->next) in_list = m == hit;
        FUZZ_CHECK(in_list);
    }
    xirr_group_free(list);
    return 0;
}
