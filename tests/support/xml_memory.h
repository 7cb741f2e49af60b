// xml_memory.h - the XML reader over a string the test hands over (kept by the reader), and what a memory
// writer wrote as a string: the tests' shorthands over the library's memory bindings.
#pragma once

#include <string>
#include <utility>

#include "xml_file.h"

namespace qtest {

struct xml_string_holder {
    std::string text_copy;
};

// Reads its own copy of the text, so a temporary can be passed.
struct xml_string_reader : private xml_string_holder, public xirr_xml_memory_reader {
    explicit xml_string_reader(std::string text)
        : xml_string_holder{std::move(text)}, xirr_xml_memory_reader(text_copy.data(), text_copy.size())
    {
    }
};

inline std::string written(const xirr_xml_memory_writer &w) { return std::string(w.text(), w.size()); }

}  // namespace qtest
