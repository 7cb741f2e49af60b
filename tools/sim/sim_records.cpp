// sim_records.cpp - record and telnet builders of morvane-sim (see sim_records.h).
#include "sim_records.h"

namespace sim {

// The two telnet commands are IAC, then DONT (0xfe) or DO (0xfd), then the ECHO option (0x01),
// followed by a trailing zero so each can also be passed as a C string.
const char IAC_DONT_ECHO[4] = {(char)0xff, (char)0xfe, (char)0x01, 0};
const char IAC_DO_ECHO[4] = {(char)0xff, (char)0xfd, (char)0x01, 0};

// Each ";" becomes ":" so a name or payload cannot end its record early. For example, "a;b"
// becomes "a:b".
static std::string no_semicolons(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        if (c == ';')
            c = ':';
    return out;
}

std::string record(const std::string &name, const std::string &data)
{
    // The name is cleaned once and used for both the start and the end marker, so the two always
    // match. For example, record("hp", "1;2") gives ";shp;1:2;ehp;".
    std::string n = no_semicolons(name);
    return ";s" + n + ";" + no_semicolons(data) + ";e" + n + ";";
}

std::string short_record(const std::string &name)
{
    return ";t" + no_semicolons(name) + ";";
}

std::string text_escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ';')
            out += ";;";
        else if (c == (char)0xff)
            continue;  // IAC would start a telnet command; the client shows nothing for IAC IAC
        else
            out += c;
    }
    return out;
}

size_t first_text_byte(const std::string &out, size_t from)
{
    size_t i = from;
    while (i < out.size()) {
        if ((unsigned char)out[i] == 0xff) {
            // An IAC is taken to start a three-byte command, like the two defined above, so those
            // three bytes are passed over as a whole.
            i += 3;
            continue;
        }
        // Any byte other than ";" counts as text, and so does a ";" that is the last byte of out.
        if (out[i] != ';' || i + 1 >= out.size())
            return i;
        char kind = out[i + 1];
        if (kind == 't') {
            size_t end = out.find(';', i + 2);
            if (end == std::string::npos)
                return std::string::npos;
            i = end + 1;
        } else if (kind == 's') {
            // name, data, then the end marker ";e" NAME ";"
            size_t name_end = out.find(';', i + 2);
            // Each search starts after the previous one, and an npos carries through. A record cut
            // short, such as ";shp;1", therefore yields npos instead of running past the end.
            size_t data_end = name_end == std::string::npos ? name_end : out.find(';', name_end + 1);
            size_t marker_end = data_end == std::string::npos ? data_end : out.find(';', data_end + 1);
            if (marker_end == std::string::npos)
                return std::string::npos;
            i = marker_end + 1;
        } else {
            return i;  // ";;" and a lone ";" are shown
        }
    }
    return std::string::npos;
}

void lead_with_line_feed(std::string &out, size_t from)
{
    size_t at = first_text_byte(out, from);
    if (at == std::string::npos || out[at] == '\r' || out[at] == '\n')
        return;
    // The line feed goes in at from, ahead of any records before the text. Records show nothing,
    // so it still comes first on screen. For ";tbclear;Hi", the result is "\r\n;tbclear;Hi".
    out.insert(from, "\r\n");
}

}  // namespace sim
