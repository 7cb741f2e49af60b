// colorflash_fuzz.cpp - colour flashes from foreign "event" records: each line of the input is one
// record's data, parsed as the dispatcher does (the "colorflash" word, then the payload into the text
// model), interleaved with animation ticks. The background stays a colour, and every flash is freed
// with the model.
#include <string>

#include "fuzz_support.h"
#include "record_parsers.h"
#include "text_model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    xirr_text_model model;
    const uint32_t background[3] = {0, 0, 40};
    const uint32_t text[3] = {200, 200, 200};
    model.set_colors(text, background);

    while (in.remaining_bytes() > 0) {
        int ticks = in.ConsumeIntegralInRange<int>(0, 40);
        int ms = in.ConsumeIntegralInRange<int>(0, 100);
        std::string line = in.ConsumeRandomLengthString(200);
        line = line.c_str();
        const char *payload = nullptr;
        // Lines that are no colour flash still reach the model's parser: it must take any text.
        if (xirr_parse_event(line.c_str(), &payload) != XIRR_EVENT_COLORFLASH) payload = line.c_str();
        model.parse_colorflash(payload);
        for (int i = 0; i < ticks; i++) {
            model.animation_tick(ms);
            for (int c = 0; c < 3; c++) FUZZ_CHECK(model.background[c] <= 255);
        }
        int32_t rgb[3];
        xirr_text_model::GetColorFromHexString(line.c_str(), rgb);
        for (int c = 0; c < 3; c++) FUZZ_CHECK(rgb[c] >= 0 && rgb[c] <= 255);
    }
    uint32_t now[3];
    model.current_flash_color(now);
    for (int c = 0; c < 3; c++) FUZZ_CHECK(now[c] <= 255);
    return 0;
}
