// sim_script.cpp - scripted mode of morvane-sim (see sim_script.h).
#include "sim_script.h"

#include "sim_records.h"
#include "sim_util.h"

#include <fstream>
#include <unistd.h>

namespace sim {

// These are upper bounds: at most 10000 steps per script, and at most 600000 ms (ten minutes) for
// a wait, timeout or stall.
enum { SCRIPT_MAX_STEPS = 10000, SCRIPT_MAX_WAIT_MS = 600000 };

int load_script(const std::string &path, std::vector<script_step> &steps, std::string &err)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err = "cannot open script " + path;
        return 0;
    }
    // steps is cleared only once the file has opened. After a failure on a later line, it holds
    // the steps accepted before that line.
    steps.clear();
    std::string line;
    int no = 0;
    while (std::getline(f, line)) {
        no++;
        // A CR is stripped from the end of each line, so scripts saved with CRLF endings load like
        // LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#')
            continue;
        // The op ends at the first space after it, and the argument is everything after that one
        // space, inner spaces included. For example, "sendline hello world" gives op "sendline"
        // and raw "hello world".
        size_t sp = line.find(' ', i);
        script_step st;
        st.line_no = no;
        st.op = line.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string raw = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::string why;
        if (st.op == "wait" || st.op == "timeout" || st.op == "stall") {
            long long v;
            if (!parse_int(raw, 0, SCRIPT_MAX_WAIT_MS, v)) {
                err = "line " + std::to_string(no) + ": " + st.op + " needs milliseconds from 0 to 600000";
                return 0;
            }
            // The number is kept as its decimal text. run_script reads it back with std::stoi,
            // which cannot fail because the range was checked here.
            st.arg = std::to_string(v);
        } else if (st.op == "send" || st.op == "sendline" || st.op == "expect" || st.op == "expect-prefix" ||
                   st.op == "record" || st.op == "tag" || st.op == "wait-file") {
            if (!unescape(raw, st.arg, why)) {
                err = "line " + std::to_string(no) + ": " + why;
                return 0;
            }
            // send, sendline and the expects may carry empty text, but the steps that take a name
            // or path may not.
            if ((st.op == "record" || st.op == "tag" || st.op == "wait-file") && st.arg.empty()) {
                err = "line " + std::to_string(no) + ": " + st.op + " needs a name";
                return 0;
            }
        } else if (st.op == "close" || st.op == "reset") {
            if (!raw.empty()) {
                err = "line " + std::to_string(no) + ": " + st.op + " takes no argument";
                return 0;
            }
        } else {
            err = "line " + std::to_string(no) + ": unknown step '" + st.op + "'";
            return 0;
        }
        // The bound is checked before adding, so 10000 steps load and a 10001st line fails.
        if ((int)steps.size() >= SCRIPT_MAX_STEPS) {
            err = "too many steps";
            return 0;
        }
        steps.push_back(st);
    }
    return 1;
}

static void print_recv(int id, const std::string &line)
{
    out_line("game " + std::to_string(id) + " recv " + escape_bytes(line));
}

// Reads and prints lines until the deadline (for "wait"); -1 when the peer left.
static int drain_until(conn &c, int id, int64_t deadline)
{
    for (;;) {
        int left = (int)(deadline - now_ms());
        if (left <= 0)
            return 1;
        std::string line;
        // Reads happen in slices of at most 500 ms, so a stop request is noticed between slices.
        // Going by the checks here, a negative result means the peer is gone and 1 means a line
        // arrived.
        int r = conn_read_line(c, line, left < 500 ? left : 500);
        if (r < 0)
            return -1;
        if (r == 1)
            print_recv(id, line);
        if (stop_requested())
            return 1;
    }
}

int run_script(conn &c, int id, const std::vector<script_step> &steps)
{
    const std::string tag = "game " + std::to_string(id) + " ";
    // The timeout starts at 10000 ms. A "timeout" step changes it for every later expect and
    // wait-file.
    int timeout_ms = 10000;
    // ended is set once the connection was closed, reset or found gone. From then on, sends fail
    // and the reading steps stop reading.
    bool ended = false;
    int n = 0;
    for (const script_step &st : steps) {
        n++;
        std::string why;
        // The stop request is checked before every step, so stopping reports the current step as
        // failed.
        if (stop_requested()) {
            why = "sim stopping";
        } else if (st.op == "send" || st.op == "sendline" || st.op == "record" || st.op == "tag") {
            std::string bytes = st.arg;
            if (st.op == "sendline") {
                bytes += "\r\n";
            } else if (st.op == "record") {
                size_t sp = st.arg.find(' ');
                // The argument is split at its first space. For example, "hp 10 20" gives the
                // record name "hp" and the data "10 20". With no space, the data is empty.
                bytes = record(st.arg.substr(0, sp), sp == std::string::npos ? "" : st.arg.substr(sp + 1));
            } else if (st.op == "tag") {
                bytes = short_record(st.arg);
            }
            if (ended || !conn_send(c, bytes, 10000))
                why = "send failed";
        } else if (st.op == "expect" || st.op == "expect-prefix") {
            bool prefix = st.op == "expect-prefix";
            int64_t deadline = now_ms() + timeout_ms;
            bool found = false;
            while (!found && !ended) {
                int left = (int)(deadline - now_ms());
                if (left <= 0 || stop_requested())
                    break;
                std::string line;
                int r = conn_read_line(c, line, left < 500 ? left : 500);
                if (r < 0)
                    break;
                if (r == 0)
                    continue;
                print_recv(id, line);
                // Lines that do not match are printed and dropped. An empty prefix matches the
                // first line that arrives, and a line shorter than the prefix never matches.
                found = prefix ? line.compare(0, st.arg.size(), st.arg) == 0 : line == st.arg;
            }
            if (!found)
                why = (c.peer_closed ? "connection ended" : "timed out") + std::string(" waiting for '") +
                      escape_bytes(st.arg) + "'";
        } else if (st.op == "wait-file") {
            // Lets a test hold the next step back until it has seen what it waits for (it then makes the
            // file), so a script never races the client on a guessed pause.
            int64_t deadline = now_ms() + timeout_ms;
            // The file is checked before any reading, so a file that already exists passes at
            // once.
            bool found = access(st.arg.c_str(), F_OK) == 0;
            while (!found && !ended && !stop_requested()) {
                int64_t left = deadline - now_ms();
                if (left <= 0)
                    break;
                // Reading happens in slices of at most 50 ms, printing lines as they come, so the
                // file is checked again about every 50 ms until the deadline.
                if (drain_until(c, id, now_ms() + (left < 50 ? left : 50)) < 0)
                    ended = true;
                found = access(st.arg.c_str(), F_OK) == 0;
            }
            if (!found)
                why = (ended ? "connection ended" : "timed out") + std::string(" waiting for the file '") +
                      escape_bytes(st.arg) + "'";
        } else if (st.op == "timeout") {
            // std::stoi cannot throw here, because load_script accepted only numbers from 0 to
            // 600000.
            timeout_ms = std::stoi(st.arg);
        } else if (st.op == "wait") {
            // On a connection that has already ended, a wait passes without pausing.
            if (!ended && drain_until(c, id, now_ms() + std::stoi(st.arg)) < 0)
                ended = true;
        } else if (st.op == "stall") {
            int64_t until = now_ms() + std::stoi(st.arg);
            while (now_ms() < until && !stop_requested()) {
                int left = (int)(until - now_ms());
                // The sleep comes in slices of at most 200 ms, so a stop request ends the stall
                // early. Nothing is read meanwhile.
                usleep((useconds_t)(left < 200 ? left : 200) * 1000);
            }
        } else if (st.op == "close") {
            conn_close(c);
            ended = true;
        } else if (st.op == "reset") {
            conn_reset(c);
            ended = true;
        }
        // The first failing step ends the script, and the steps after it never run.
        if (!why.empty()) {
            out_line(tag + "script failed at step " + std::to_string(n) + " (line " + std::to_string(st.line_no) +
                     "): " + why);
            if (!ended)
                conn_close(c);
            return 0;
        }
        out_line(tag + "step " + std::to_string(n) + " " + st.op + " ok");
    }
    out_line(tag + "script ok");
    if (!ended)
        conn_close(c);
    return 1;
}

}  // namespace sim
