// ansi_model_fuzz.cpp - game text with ANSI escapes through the escape parser into the text model, as
// the main output display takes it: read whole by one display and in pieces of sizes the input picks by
// another, with resizes, repaints, scrolling, mouse selection and copies in between on the second.
// Pieces, re-wraps and a rebuild from the render list must not change the text of any line.
#include <string>
#include <vector>

#include "ansi_parser.h"
#include "fuzz_support.h"
#include "text_model.h"

namespace {

struct quiet_model : xirr_text_model {
    int captured = 0;
    std::string clipboard;
    quiet_model(const int32_t widths[256], int32_t line_height, int32_t width, int32_t height)
    {
        set_metrics(widths, line_height);
        set_view_size(width, height);
    }
    void capture_mouse() override { captured = 1; }
    void release_mouse() override { captured = 0; }
    int has_mouse_capture() override { return captured; }
    void set_clipboard(const char *t, int32_t len) override
    {
        FUZZ_CHECK(len >= 0);
        clipboard.assign(t, (size_t)len);
    }
};

struct checking_painter : xirr_text_painter {
    int32_t width = 0, height = 0, line_height = 1;
    void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3], int32_t selected) override
    {
        FUZZ_CHECK(len >= 0);
        FUZZ_CHECK(y > -line_height && y < height + line_height);
        for (int c = 0; c < 3; c++) FUZZ_CHECK(rgb[c] <= 255);
        volatile char sink = 0;
        for (int32_t i = 0; i < len; i++) sink = (char)(sink ^ text[i]);  // every byte handed over must be readable
        (void)sink;
    }
};

std::vector<std::string> lines_of(xirr_text_model &m)
{
    std::vector<std::string> v;
    xirr_fixed_string s;
    // The current line has no record until text reaches it: it reads as empty.
    for (int32_t i = 0; i <= m.current_line; i++) {
        m.line_text(i, &s);
        v.emplace_back(s.text, (size_t)s.size());
    }
    return v;
}

// Line texts joined, with a mark where a line feed ended a line: wrapping may move where a line breaks
// but never which bytes are shown or where the hard breaks are.
std::string shown_text(xirr_text_model &m)
{
    std::string out;
    for (int32_t i = 0; i <= m.current_line; i++) {
        xirr_fixed_string s;
        m.line_text(i, &s);
        out.append(s.text, (size_t)s.size());
        xirr_textctrl_line *l = m.line_record(i);
        if (l && l->hard_newline) out.push_back('\n');
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    int32_t widths[256];
    int glyph = in.ConsumeIntegralInRange<int>(1, 12);
    for (int i = 0; i < 256; i++) widths[i] = (i >= 32 && i < 127) ? glyph : ((i & 1) ? glyph / 2 : 0);
    int32_t line_height = in.ConsumeIntegralInRange<int32_t>(1, 20);
    int32_t width = in.ConsumeIntegralInRange<int32_t>(0, 1200);
    int32_t height = in.ConsumeIntegralInRange<int32_t>(0, 400);
    uint32_t split_seed = in.ConsumeIntegral<uint32_t>() | 1;
    int32_t largest_piece = in.ConsumeIntegralInRange<int32_t>(1, 3000);
    uint8_t operations = in.ConsumeIntegral<uint8_t>();
    std::string stream = in.ConsumeRemainingBytesAsString();

    quiet_model whole_text(widths, line_height, width, height);
    xirr_ansi_model whole(&whole_text);
    whole_text.set_owner(&whole);
    whole.process_ansi_text(stream.data(), (int32_t)stream.size());

    quiet_model split_text(widths, line_height, width, height);
    xirr_ansi_model split(&split_text);
    split_text.set_owner(&split);
    checking_painter painter;
    painter.width = width;
    painter.height = height;
    painter.line_height = line_height;
    size_t at = 0;
    uint32_t x = split_seed;
    while (at < stream.size()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        size_t piece = 1 + x % (uint32_t)largest_piece;
        if (piece > stream.size() - at) piece = stream.size() - at;
        split.process_ansi_text(stream.data() + at, (int32_t)piece);
        at += piece;
        if (!(operations & 1)) continue;
        switch (x >> 28) {
        case 0: split_text.paint(&painter); break;
        case 1: split.page_up(); break;
        case 2: split.page_down(); break;
        case 3: split.mouse_wheel((int32_t)(x & 0xff) - 128); break;
        case 4: {
            xirr_text_mouse press = {}, drag = {}, release = {};
            press.x = (int32_t)(x & 0x3ff);
            press.y = (int32_t)((x >> 10) & 0x1ff);
            press.left_is_down = press.left_pressed = 1;
            drag = press;
            drag.left_pressed = 0;
            drag.moving = 1;
            drag.x = (int32_t)((x >> 4) & 0x3ff);
            drag.y = (int32_t)((x >> 14) & 0x1ff);
            release = drag;
            release.moving = 0;
            release.left_is_down = 0;
            release.left_released = 1;
            split_text.process_mouse(press);
            split_text.process_mouse(drag);
            split_text.process_mouse(release);
            split_text.copy_selection_to_clipboard();
            break;
        }
        case 5: split.scroll_to_line((int32_t)(x & 0xffff) - 100); break;
        case 6: split_text.animation_tick(20); break;
        default: break;
        }
    }
    split_text.paint(&painter);

    // Pieces change nothing that is shown.
    FUZZ_CHECK_SAME(shown_text(whole_text), shown_text(split_text));

    // A resize wraps again without losing or adding a byte, and wrapping back gives the same lines.
    std::vector<std::string> before = lines_of(split_text);
    std::string shown = shown_text(split_text);
    split_text.set_view_size(width / 2 + 1, height);
    split_text.paint(&painter);
    FUZZ_CHECK_SAME(shown_text(split_text), shown);
    split_text.set_view_size(width, height);
    FUZZ_CHECK(lines_of(split_text) == before);

    // The rebuild from the render list (after a word-wrap change or a resumed update) shows the same
    // text, except that the rebuild's cleaning shows the bytes 28 to 31, which live text keeps, as ".",
    // and that line feeds at the very start of a cleared control are skipped (the live text may have
    // had its first run before them).
    if (operations & 2) {
        whole.rerender();
        std::string rebuilt = shown;
        for (char &c : rebuilt)
            if (c >= 28 && c <= 31) c = '.';
        std::string again = shown_text(whole_text);
        rebuilt.erase(0, rebuilt.find_first_not_of('\n') == std::string::npos ? rebuilt.size()
                                                                              : rebuilt.find_first_not_of('\n'));
        again.erase(0, again.find_first_not_of('\n') == std::string::npos ? again.size() : again.find_first_not_of('\n'));
        FUZZ_CHECK_SAME(again, rebuilt);
    }
    return 0;
}
