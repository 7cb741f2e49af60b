// sim_records.cpp - record and telnet builders of morvane-sim (see sim_records.h).
#include "sim_records.h"

namespace sim {

const char IAC_DONT_ECHO[4] = {(char)0xff, (char)0xfe, (char)0x01, 0};
const char IAC_DO_ECHO[4] = {(char)0xff, (char)0xfd, (char)0x01, 0};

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

}  // namespace sim
