// debug_log.h - the one debug log of the program, and the filtered warnings library code reports through.
//
// Application code logs with XIRR_LOG(level, format, ...), which tests xirr_debug_level before anything is
// formatted; library code calls xirr_warning with a category mask and a subsystem id, or xirr_warningf,
// which checks the filter before it formats.
// Each line is one write() on a descriptor opened for appending, so the main thread and the updater
// thread may log at once. Foreign text is always an argument, never the format.
//
// The log cannot fill the disk, however fast something logs:
// - A line equal to the one before it (a whole line, ending in LF, from either thread) is counted, not
//   written; when a different line comes, one line "(last line repeated N more times)" goes first. The
//   count also goes out when the log is closed or switched and at exit.
// - A log file that grows past its limit (XIRR_DEBUG_LOG_MAX_BYTES) rolls over once: it is renamed to
//   its name plus ".old" (replacing an older one) and a new file is started, so at most twice the limit
//   is on disk. Rolling over keeps every line one append write with no lock around the other thread's
//   writes, and what a player sends with a bug report still holds the recent history whole. When the
//   rename cannot be made (another user's ".old" in /tmp) the file is emptied instead. Standard output
//   is never limited.
#pragma once

#include <atomic>
#include <cstdint>

// Category bits of xirr_warning.
#define XIRR_WARN_RESOURCE   0x001  // memory, thread, socket, TLS context not available
#define XIRR_WARN_RUNTIME    0x002  // an operation failed at run time
#define XIRR_WARN_MISUSE     0x004  // NULL or too small argument, wrong state, duplicate
#define XIRR_WARN_PERF       0x008  // performance (hash bucket past 50 entries)
#define XIRR_WARN_STORED     0x010  // stored file or directory not usable
#define XIRR_WARN_MANIFEST   0x020  // doubtful manifest entry
#define XIRR_WARN_MALFORMED  0x040  // malformed data
#define XIRR_WARN_HANDSHAKE  0x080  // header or handshake failed
#define XIRR_WARN_DETAIL     0x100  // detail and traces, level 3 and above only

// Subsystem ids. Each names where a warning comes from, and can be muted on its own
// (xirr_mute_warning_subsystem); ids outside 0..127 are never muted.
#define XIRR_SUB_GENERAL   1
#define XIRR_SUB_SOCKET    2
#define XIRR_SUB_HTTP      3
#define XIRR_SUB_TLS       5
#define XIRR_SUB_XML       6
#define XIRR_SUB_THREAD    7
#define XIRR_SUB_OGG       8
#define XIRR_SUB_POOL      9
#define XIRR_SUB_SAFELOG   10
#define XIRR_SUB_DOWNLOAD  11
#define XIRR_SUB_MANIFEST  12
#define XIRR_SUB_LOGFILE   70
#define XIRR_SUB_CONFIGDIR 71

// Bytes a debug log file may hold before it rolls over. At level 1 a long day of play logs a few
// kilobytes, and at level 3 a whole sound-pack update logs a few megabytes; 10 MiB holds the tail of any
// session worth reading, and the two files keep at most 20 MiB in /tmp.
#define XIRR_DEBUG_LOG_MAX_BYTES (10 * 1024 * 1024)
// The text of the repeat count, formatted with the count (a long long).
#define XIRR_DEBUG_LOG_REPEAT_FORMAT "(last line repeated %lld more times)\n"

// How much is logged (default 1). Atomic: the updater thread reads it too.
extern std::atomic<int32_t> xirr_debug_level;

// Logs message and a line feed unless filtered: warnings disabled, no category bit left after the mask,
// the detail bit below level 3, or the subsystem muted. message is never a format.
void xirr_warning(const char *message, uint32_t category_mask, int subsystem_id);
// 1 when a warning of this category and subsystem would be logged now: callers that build the message
// piece by piece ask first.
int xirr_warning_wanted(uint32_t category_mask, int subsystem_id);
// As xirr_warning with a printf format, formatted only when the warning is wanted. The text is cut at
// 5999 characters, as a message built in an xirr_fixed_string would be.
void xirr_warningf(uint32_t category_mask, int subsystem_id, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Mutes (1) or unmutes (0) every warning of one subsystem.
void xirr_mute_warning_subsystem(int subsystem_id, int muted);

// The one logging entry for application code: the level is checked before anything is formatted, so a
// line that is not logged costs one atomic load. Use it as XIRR_LOG(2, "DEBUG - %s\n", name); foreign
// text is always an argument, never the format.
#define XIRR_LOG(level, ...)                                                               \
    do {                                                                                   \
        if (xirr_debug_level.load(std::memory_order_relaxed) >= (level))                   \
            xirr_client_debug_printf(__VA_ARGS__);                                         \
    } while (0)
void xirr_client_debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes bytes as characters (LF kept; <32, >=128 and 127 as '.') at level 2 and above, then flushes stdio.
void xirr_debug_dump(const void *bytes, int count);
void xirr_warnings_enable();
void xirr_warnings_disable();
void xirr_set_warning_mask(uint32_t mask);

// A descriptor wrapper that writes with write() only and stops runaway recursion (25 nested writes).
class xirr_signal_safe_logfile {
public:
    xirr_signal_safe_logfile() = default;
    ~xirr_signal_safe_logfile() { close(); }
    xirr_signal_safe_logfile(const xirr_signal_safe_logfile &) = delete;
    xirr_signal_safe_logfile &operator=(const xirr_signal_safe_logfile &) = delete;

    // Opens path for appending (created 0600); refuses links, non-regular files and files of other users.
    // 1 when the new descriptor is open. An already open descriptor is replaced in place (dup2), so a
    // writer on another thread never sees it closed or reused.
    int open(const char *path);
    // Duplicates standard output; 1 when the duplicate is 0 or above.
    int open_stdout();
    void close();
    // 1 when written with one write() call.
    int write(const char *text);
    int write_int(int32_t value);
    int descriptor() const { return fd.load(); }
    // 1 after a failed write was reported, 0 after a successful write.
    int write_failed_flag() const { return write_failed.load(); }
    // How many times a failed write started a report (diagnostics for tests).
    int failure_report_count() const { return failure_reports.load(); }
    // Counts every descriptor put in place by open or open_stdout: a change tells the log that the file
    // behind the number is another one.
    int open_count() const { return opens.load(); }

private:
    int install(int newfd);
    std::atomic<int> fd{-1};
    std::atomic<int> write_failed{0};
    std::atomic<int> failure_reports{0};
    std::atomic<int> opens{0};
};

// Decimal text of value with a NUL, no library call; returns the characters written.
int xirr_int_to_text(char *buffer, int32_t value);

int xirr_client_set_autoopen_debug_logfile_name(const char *name);
int xirr_client_set_debug_logfile_name(const char *path);
int xirr_client_debug_logfile_close();
int xirr_client_debug_logfile_is_open();
const char *xirr_client_get_autoopen_debug_logfile_name();
const char *xirr_client_get_debug_logfile_name();
int xirr_client_debug_logfile_open_failed();
xirr_signal_safe_logfile *xirr_client_get_debug_logfile();
void xirr_client_debug_logfile_lazy_open();
int xirr_client_try_open_debug_logfile();
// Switches the open log to path at once (//debugfilename): the new file is opened first and takes over
// the old descriptor number; on failure the old log stays in use. 1 when switched.
int xirr_client_switch_debug_logfile(const char *path);
// Writes a pending repeat count now and forgets the last line, so the next line is written whatever it
// is (a test that empties the log file calls it first). Cannot fail.
void xirr_client_debug_log_end_repeats();
// The size at which a log file rolls over (XIRR_DEBUG_LOG_MAX_BYTES unless set; tests set a small one).
// A value below 1 restores the default.
void xirr_client_set_debug_logfile_limit(int64_t max_bytes);
int64_t xirr_client_get_debug_logfile_limit();
