// char_config_fuzz.cpp - a character file with foreign contents: the "single_config" element read into
// a character record (unknown, refused and out-of-range values included), then saved and read back.
// What a record saves must read back as the same record, so the second save equals the first.
#include <string>

#include "char_config.h"
#include "fuzz_support.h"
#include "qconfig_effects.h"
#include "xml_file.h"

namespace {

// A reader over a whole string (the string must outlive it).
struct memory_reader : xirr_xml_memory_reader {
    explicit memory_reader(const std::string &s) : xirr_xml_memory_reader(s.data(), s.size()) {}
};

// What the writer wrote, as a string.
std::string written(const xirr_xml_memory_writer &w) { return std::string(w.text(), w.size()); }

// Reads the file as the configuration store does: the first element is the record.
void load(const std::string &file, char_config *record)
{
    memory_reader r(file);
    char tag[1000];
    if (r.read_tag(tag, (int)sizeof tag)) record->load_xml(&r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    // No toolkit fonts here: a new record starts with empty font descriptions.
    static const xirr_qconfig_font_hooks no_fonts = {};
    xirr_qconfig_set_font_hooks(&no_fonts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    std::string file((const char *)data, size);

    auto *first = new char_config;
    load(file, first);
    xirr_xml_memory_writer saved;
    FUZZ_CHECK(first->write_xml(&saved) && !saved.failed());

    auto *second = new char_config;
    load(written(saved), second);
    xirr_xml_memory_writer saved_again;
    FUZZ_CHECK(second->write_xml(&saved_again));
    FUZZ_CHECK_SAME(written(saved_again), written(saved));
    delete first;
    delete second;
    return 0;
}
