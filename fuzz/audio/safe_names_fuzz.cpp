// safe_names_fuzz.cpp - names from outside that become paths: a remote manifest's file names (the
// updater's check) and the sound names of "sound" records (the sound pack's check). A name either check
// accepts stays below its folder whatever it holds.
#include <cstring>
#include <string>

#include "file_updater.h"
#include "fixed_string.h"
#include "fuzz_support.h"
#include "soundpack.h"

// The rules both checks promise: components joined by single "/", none empty, "." or "..", no
// backslash and no control byte.
static void check_stays_below(const std::string &name)
{
    FUZZ_CHECK(!name.empty() && name[0] != '/' && name.back() != '/');
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (unsigned char c : name) FUZZ_CHECK(c >= 32 && c != 127 && c != '\\');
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
    std::string name = fuzz_rest_as_text(in);

    if (xirr_sound_name_is_safe(name.c_str())) check_stays_below(name);

    auto *relative = new xirr_fixed_string;
    if (mzu_safe_relative_name(name.c_str(), relative)) {
        std::string out(relative->text, (size_t)relative->size());
        FUZZ_CHECK(out.size() <= 1024 && !relative->is_full());
        check_stays_below(out);
        // Only one leading "/" is dropped; the rest is the name as it came.
        FUZZ_CHECK(out == name || (name[0] == '/' && out == name.substr(1)));
        FUZZ_CHECK(out != "custom" && out.compare(0, 7, "custom/") != 0);
    }
    delete relative;
    return 0;
}
