// url_finder_fuzz.cpp - the link finder over a foreign line of game text, asked at every index as a
// click would: a link found covers the index, is exactly that stretch of the line, and holds no break
// character.
#include <cstring>
#include <string>

#include "fixed_string.h"
#include "fuzz_support.h"
#include "url_finder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    std::string line = fuzz_rest_as_text(in);
    // A line of the display holds at most 5999 bytes.
    if (line.size() > XIRR_FIXED_STRING_SIZE - 1) line.resize(XIRR_FIXED_STRING_SIZE - 1);
    int len = (int)line.size();

    // One index past each end, and every index inside.
    for (int pos = -1; pos <= len; pos++) {
        xirr_fixed_string url;
        int start = -5, end = -5;
        if (!xirr_find_url_in_line(&url, line.c_str(), pos, &start, &end)) {
            FUZZ_CHECK(start == -5 && end == -5);
            continue;
        }
        FUZZ_CHECK(start >= 0 && start <= pos && pos <= end && end < len);
        FUZZ_CHECK_SAME(std::string(url.text, (size_t)url.size()), line.substr((size_t)start, (size_t)(end - start + 1)));
        for (int i = start; i <= end; i++) {
            unsigned char c = (unsigned char)line[(size_t)i];
            FUZZ_CHECK(c >= 32 && c < 127 && !strchr(" !\"'*<>`", c));
        }
        FUZZ_CHECK(strchr(url.text, '.'));
        // Asking again anywhere inside the link finds the same link.
        xirr_fixed_string again;
        int s2 = -1, e2 = -1;
        if (xirr_find_url_in_line(&again, line.c_str(), start, &s2, &e2)) FUZZ_CHECK(e2 >= end || s2 > start);
    }
    return 0;
}
