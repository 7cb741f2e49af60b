// window_create_fuzz.cpp - a foreign "window_create" record: the popup window's definition (name,
// title, size, command, options), its Popups menu label in buffers of every size, and the opening
// position check with the sizes the record asks for.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "popup_manager.h"

static void check_line(const xirr_fixed_string &s)
{
    FUZZ_CHECK(s.size() <= XIRR_FIXED_STRING_SIZE - 1 && s.text[s.size()] == 0);
    FUZZ_CHECK(!memchr(s.text, '\n', (size_t)s.size()));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    int32_t label_size = in.ConsumeIntegralInRange<int32_t>(0, 300);
    int32_t x = in.ConsumeIntegral<int32_t>(), y = in.ConsumeIntegral<int32_t>();
    int32_t screen_w = in.ConsumeIntegral<int32_t>(), screen_h = in.ConsumeIntegral<int32_t>();
    std::string payload = fuzz_rest_as_text(in);

    auto *def = new xirr_window_definition;
    const char *error = "unset";
    int ok = xirr_parse_window_definition(payload.c_str(), def, &error);
    FUZZ_CHECK(ok ? error == nullptr : (error != nullptr && strstr(error, "create_window()")));
    // Four lines each ended by a line feed make a definition, and nothing less does.
    int line_feeds = 0;
    for (char c : payload) line_feeds += c == '\n';
    FUZZ_CHECK(ok == (line_feeds >= 4));
    check_line(def->name);
    check_line(def->title);
    check_line(def->command);

    std::vector<char> label((size_t)label_size + 8, 'Z');
    xirr_popup_menu_label(def->name.text, label.data(), label_size);
    for (size_t i = (size_t)label_size; i < label.size(); i++) FUZZ_CHECK(label[i] == 'Z');
    if (label_size > 0) {
        size_t n = strnlen(label.data(), (size_t)label_size);
        FUZZ_CHECK(n < (size_t)label_size);
        for (size_t i = 0; i < n; i++) {
            unsigned char c = (unsigned char)label[i];
            FUZZ_CHECK(c >= 32 && c != 127);
            // Every "&" is doubled, so none is read as a menu accelerator.
            if (c == '&') FUZZ_CHECK(i + 1 < n && label[++i] == '&');
        }
    }

    int32_t w = def->columns;
    int reset = xirr_popup_check_position(&x, &y, w, screen_w, screen_h);
    FUZZ_CHECK(reset >= 0 && reset <= 3);
    if (reset & 1) FUZZ_CHECK(x == 48);
    if (reset & 2) FUZZ_CHECK(y == 48);
    delete def;
    return 0;
}
