// sim_util.cpp - clocks, the seeded generator, byte escaping and the locked stdout writer of
// morvane-sim (see sim_util.h).
#include "sim_util.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace sim {

static std::mutex out_mutex;
static std::atomic<bool> stop_flag{false};

int64_t now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

uint64_t rng::next()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1dull;
}

uint32_t rng::below(uint32_t n)
{
    if (n == 0)
        return 0;
    return (uint32_t)((next() >> 32) % n);
}

std::string escape_bytes(const std::string &bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 8);
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 32 && c < 127) {
            out += (char)c;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int unescape(const std::string &text, std::string &out, std::string &err)
{
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            err = "backslash at the end of the text";
            return 0;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'e': out += '\x1b'; break;
        case 'a': out += '\x07'; break;
        case '\\': out += '\\'; break;
        case ';': out += ';'; break;
        case 's': out += ' '; break;
        case 'x': {
            int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                err = "\\x needs two hexadecimal digits";
                return 0;
            }
            out += (char)(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            err = std::string("unknown escape \\") + e;
            return 0;
        }
    }
    return 1;
}

void out_line(const std::string &line)
{
    std::lock_guard<std::mutex> lock(out_mutex);
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

bool stop_requested()
{
    return stop_flag.load();
}

void request_stop()
{
    stop_flag.store(true);
}

int parse_int(const std::string &text, long long lo, long long hi, long long &out)
{
    if (text.empty())
        return 0;
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi)
        return 0;
    out = v;
    return 1;
}

}  // namespace sim
