// fuzz_support.h - what every fuzz target shares: the debug log set up so that the logging paths run on
// the foreign bytes too, and the check that stops a run when a parser breaks its own contract.
//
// The log goes to QUILLET_DEBUG_LOG (ctest sets one per target) at level 3, so every warning that
// formats foreign text is formatted; the file is emptied now and then so a long run does not fill the
// disk. Without QUILLET_DEBUG_LOG nothing is logged.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "debug_log.h"

static inline void fuzz_setup_log()
{
    const char *path = getenv("QUILLET_DEBUG_LOG");
    if (!path || !*path) {
        xirr_debug_level = 0;
        return;
    }
    xirr_client_set_debug_logfile_name(path);
    xirr_debug_level = 3;
}

// Call once per input: every 4096 inputs the log file is cut back to nothing.
static inline void fuzz_trim_log()
{
    static uint32_t inputs;
    if ((++inputs & 4095) != 0 || !xirr_client_debug_logfile_is_open()) return;
    int fd = xirr_client_get_debug_logfile()->descriptor();
    if (fd >= 0 && ftruncate(fd, 0) != 0) {
        // A log that cannot be emptied only costs disk space; the run goes on.
    }
}

// A broken promise of the code under test: printed and turned into a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            abort();                                                                          \
        }                                                                                     \
    } while (0)

// Two texts that must be equal; when they are not, both are printed (bytes outside 32..126 as \xNN)
// before the crash, so the report shows the difference.
static inline void fuzz_print_escaped(const char *label, const std::string &s)
{
    fprintf(stderr, "%s (%zu bytes): \"", label, s.size());
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') fputc(c, stderr);
        else fprintf(stderr, "\\x%02x", c);
    }
    fprintf(stderr, "\"\n");
}
#define FUZZ_CHECK_SAME(a, b)                                                                 \
    do {                                                                                      \
        const std::string fuzz_a_ = (a), fuzz_b_ = (b);                                       \
        if (fuzz_a_ != fuzz_b_) {                                                             \
            fuzz_print_escaped(#a, fuzz_a_);                                                  \
            fuzz_print_escaped(#b, fuzz_b_);                                                  \
        }                                                                                     \
        FUZZ_CHECK(fuzz_a_ == fuzz_b_);                                                       \
    } while (0)

// The rest of the input as a NUL-terminated text, as a record's data reaches its parser (NUL bytes
// inside end it there, as they would in the C string the parser is handed).
static inline std::string fuzz_rest_as_text(FuzzedDataProvider &in)
{
    std::string s = in.ConsumeRemainingBytesAsString();
    return std::string(s.c_str());
}
