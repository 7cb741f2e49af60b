// base64_fuzz.cpp - base64 decoding of foreign text into a bounded buffer and into a fixed string, and
// the encode-decode round trip of foreign bytes.
#include <cstring>
#include <vector>

#include "base64.h"
#include "fixed_string.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    int room = in.ConsumeIntegralInRange<int>(-1, 64);
    std::string text = fuzz_rest_as_text(in);

    // Decoding never stores more than the room it is given, and never more than one byte per character.
    std::vector<unsigned char> out((size_t)(room > 0 ? room : 0) + 1);
    int n = xirr_base64_decode(room > 0 ? out.data() : nullptr, room, text.c_str());
    FUZZ_CHECK(n >= 0 && n <= (room > 0 ? room : 0) && n <= (int)text.size());

    xirr_fixed_string s;
    int fitted = xirr_base64_decode_string(&s, text.c_str());
    FUZZ_CHECK(s.size() <= XIRR_FIXED_STRING_SIZE - 1 && s.text[s.size()] == 0);
    // Both decoders read the same bytes the same way.
    if (n > 0 && fitted) FUZZ_CHECK(memcmp(out.data(), s.text, (size_t)n) == 0);

    // Whatever was encoded decodes back to the same bytes while it fits.
    xirr_fixed_string encoded;
    if (xirr_base64_encode(&encoded, data, (int)size)) {
        std::vector<unsigned char> back(size + 1);
        int m = xirr_base64_decode(back.data(), (int)size + 1, encoded.text);
        FUZZ_CHECK(m == (int)size);
        FUZZ_CHECK(size == 0 || memcmp(back.data(), data, size) == 0);
    }
    return 0;
}
