// xdotool.cpp - the tests' xdotool runs (xdotool.h).
#include "xdotool.h"

#include "run_command.h"

namespace qtest {

bool xdotool(const std::vector<std::string> &args, std::string *out, int quiet_ms)
{
    // The program name comes first, and each of the caller's args follows as its own argument,
    // never split by a shell.
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return run_command(all, quiet_ms, out) == 0;
}

bool type_line(const std::string &text, int delay_ms)
{
    // && sends Return only when the typing succeeded.
    return xdotool({"type", "--delay", std::to_string(delay_ms), text}) && xdotool({"key", "Return"});
}

}  // namespace qtest
