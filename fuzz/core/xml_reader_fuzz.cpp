// xml_reader_fuzz.cpp - the configuration files' XML reader over a foreign file, driven by a sequence
// of calls the input picks (tags, texts, numbers, CDATA, skips) as the file loaders drive it; then a
// write-read round trip: any text (and any bytes as CDATA) the writer writes comes back unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xml_file.h"

namespace {

// A reader over a whole string (the string must outlive it).
struct memory_reader : xirr_xml_memory_reader {
    explicit memory_reader(const std::string &s) : xirr_xml_memory_reader(s.data(), s.size()) {}
};

// What the writer wrote, as a string.
std::string written(const xirr_xml_memory_writer &w) { return std::string(w.text(), w.size()); }

void check_terminated(const char *buffer, int size)
{
    FUZZ_CHECK(memchr(buffer, 0, (size_t)size) != nullptr);
}

// Drives the reader as a loader would, by the call codes in ops.
void read_foreign_file(const std::vector<uint8_t> &ops, const std::string &file)
{
    memory_reader r(file);
    for (uint8_t op : ops) {
        int size = 1 + (op >> 3) * 37;  // 1 .. 1148 bytes, so short and long buffers both come up
        std::vector<char> buffer((size_t)size + 16, 'Z');
        switch (op & 7) {
        case 0:
        case 1:
            r.read_tag(buffer.data(), size);
            check_terminated(buffer.data(), size);
            break;
        case 2:
            if (!r.read_data(buffer.data(), size)) r.skip_data();
            check_terminated(buffer.data(), size);
            break;
        case 3: {
            int32_t value = 17;
            r.read_data(&value);
            break;
        }
        case 4: {
            int n = r.read_cdata((unsigned char *)buffer.data(), size);
            FUZZ_CHECK(n >= 0 && n <= size);
            break;
        }
        case 5: r.skip_data(); break;
        case 6: r.skip_chunk(); break;
        default:
            r.read_block(buffer.data(), size, op & 8);
            check_terminated(buffer.data(), size);
            break;
        }
        // Nothing beyond the size given is ever written.
        for (int i = size; i < size + 16; i++) FUZZ_CHECK(buffer[(size_t)i] == 'Z');
        FUZZ_CHECK(r.depth() >= 0);
        FUZZ_CHECK((r.depth() == 0) == (r.current_tag() == nullptr));
    }
    std::string first_line = file.substr(0, file.find('\n'));
    memory_reader header_reader(file);
    header_reader.check_xml_header_string(first_line.c_str());
}

// The names the character and system files use are our own; the texts inside are foreign.
const char *const element_names[] = {"char_config", "name", "popup_window_geometry", "font_face_name", "uuid", "x"};

void round_trip(const std::string &text, const std::string &bytes, int name_index)
{
    const char *name = element_names[name_index];
    xirr_xml_memory_writer w;
    w.write_header();
    w.write_tag("file", 1);
    w.write_tag(name, 0);
    w.write_string(text.c_str());
    w.end_tag(name, 0);
    w.write_tag("blob", 1);
    w.write_cdata(bytes.data(), (int)bytes.size());
    w.end_tag("blob", 1);
    w.end_tag("file", 1);
    FUZZ_CHECK(!w.failed() && w.depth() == 0);
    const std::string out = written(w);
    for (unsigned char c : out) FUZZ_CHECK(c == '\n' || (c >= 32 && c <= 126));

    // The loaders check the declaration line and read the elements after it.
    std::string header = out.substr(0, out.find('\n'));
    const std::string body = out.substr(header.size() + 1);
    memory_reader r(body);
    FUZZ_CHECK(r.check_xml_header_string(header.c_str()));
    char tag[1000];
    FUZZ_CHECK(r.read_tag(tag, sizeof tag) == 1 && strcmp(tag, "file") == 0);
    FUZZ_CHECK(r.read_tag(tag, sizeof tag) == 1 && strcmp(tag, name) == 0);
    // Exactly the room the text needs, however much of it was escaped.
    std::vector<char> back(text.size() + 1);
    FUZZ_CHECK(r.read_data(back.data(), (int)back.size()) == 1);
    FUZZ_CHECK_SAME(std::string(back.data()), text);
    FUZZ_CHECK(r.read_tag(tag, sizeof tag) == 1 && strcmp(tag, "blob") == 0);
    std::vector<unsigned char> blob(bytes.size() + 1);
    int n = r.read_cdata(blob.data(), (int)blob.size());
    FUZZ_CHECK(n == (int)bytes.size() && memcmp(blob.data(), bytes.data(), bytes.size()) == 0);
    FUZZ_CHECK(r.read_tag(tag, sizeof tag) == 0 && r.depth() == 0);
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
    int name_index = in.ConsumeIntegralInRange<int>(0, (int)(sizeof element_names / sizeof *element_names) - 1);
    std::vector<uint8_t> ops = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 48));
    std::string file = in.ConsumeRemainingBytesAsString();

    read_foreign_file(ops, file);

    // The same bytes as a value: a text (to its first NUL, at most 5999 characters as the
    // configuration store keeps them) and as CDATA.
    std::string text = file.c_str();
    if (text.size() > 5999) text.resize(5999);
    round_trip(text, file.substr(0, 4096), name_index);
    return 0;
}
