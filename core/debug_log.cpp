// debug_log.cpp - the debug log file, its descriptor wrapper and the warning filter.
//
// The main thread and the sound-pack updater thread both log. Every line is one write() on a descriptor
// opened for appending; the descriptor is held in an atomic and is only ever replaced in place (dup2), so
// a writer never sees a closed or reused number while the log switches files. The recursion limiter's
// depth is per thread. Names and the open itself are serialised by one mutex that is never held while
// logging.
//
// Lines from both threads pass through one small critical section (line_mutex) that compares a line with
// the last one, writes it with its single write() and counts the file's bytes; the roll-over happens
// there too, so no line is ever split between two files. Lock order: lazy_open_mutex, line_mutex,
// then descriptor_mutex or names_mutex.
//
// Index:
//   [Warning filter]
//   [xirr_int_to_text]
//   [xirr_signal_safe_logfile]
//   [The debug log file]
//   [Repeats and the size limit]
//   [Formatting]

#include "debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "fixed_string.h"
#include "free_and_null.h"
#include "regular_file.h"

std::atomic<int32_t> xirr_debug_level{1};

static std::atomic<int> warnings_quiet{0};
static std::atomic<uint32_t> warning_mask{0};

#define LOG_LINE_SIZE 10240
#define RECURSION_LIMIT 25

// ---- [Warning filter] ---------------------------------------------------------------------------

// One bit per subsystem id 0..127.
static std::atomic<uint64_t> muted_subsystems[2];

int xirr_warning_wanted(uint32_t category_mask, int subsystem_id)
{
    if (warnings_quiet.load(std::memory_order_relaxed)) return 0;
    uint32_t bits = category_mask & ~warning_mask.load(std::memory_order_relaxed);
    if (!bits) return 0;
    if ((bits & XIRR_WARN_DETAIL) && xirr_debug_level.load(std::memory_order_relaxed) < 3) return 0;
    if (subsystem_id >= 0 && subsystem_id < 128 &&
        (muted_subsystems[subsystem_id / 64].load(std::memory_order_relaxed) >> (subsystem_id % 64)) & 1)
        return 0;
    return 1;
}

void xirr_warning(const char *message, uint32_t category_mask, int subsystem_id)
{
    if (!xirr_warning_wanted(category_mask, subsystem_id)) return;
    xirr_client_debug_printf("%s\n", message);
}

void xirr_warningf(uint32_t category_mask, int subsystem_id, const char *format, ...)
{
    if (!xirr_warning_wanted(category_mask, subsystem_id)) return;
    char message[XIRR_FIXED_STRING_SIZE];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (n < 0) return;
    xirr_client_debug_printf("%s\n", message);
}

void xirr_mute_warning_subsystem(int subsystem_id, int muted)
{
    if (subsystem_id < 0 || subsystem_id >= 128) return;
    uint64_t bit = (uint64_t)1 << (subsystem_id % 64);
    if (muted)
        muted_subsystems[subsystem_id / 64].fetch_or(bit);
    else
        muted_subsystems[subsystem_id / 64].fetch_and(~bit);
}

void xirr_warnings_enable() { warnings_quiet = 0; }
void xirr_warnings_disable() { warnings_quiet = 1; }
void xirr_set_warning_mask(uint32_t mask) { warning_mask = mask; }

// ---- [xirr_int_to_text] -------------------------------------------------------------------------

int xirr_int_to_text(char *buffer, int32_t value)
{
    char digits[12];
    int n = 0;
    int pos = 0;
    // Digits come from the magnitude of each remainder, so INT32_MIN needs no negation.
    int32_t v = value;
    do {
        int32_t r = v % 10;
        digits[n++] = (char)('0' + (r < 0 ? -r : r));
        v /= 10;
    } while (v != 0);
    if (value < 0) buffer[pos++] = '-';
    while (n > 0) buffer[pos++] = digits[--n];
    buffer[pos] = 0;
    return pos;
}

// ---- [xirr_signal_safe_logfile] -----------------------------------------------------------------

static thread_local int write_depth = 0;
static std::mutex descriptor_mutex;  // serialises open/close/switch, never held around a write

// Files in shared places are taken only when they are ours; elsewhere (a path the player named, or a
// device such as /dev/null) any writable file goes.
static int is_shared_place(const char *path)
{
    return !strncmp(path, "/tmp/", 5) || !strncmp(path, "/var/tmp/", 9) || !strncmp(path, "/dev/shm/", 9);
}

// Only a regular file is taken, and the open never waits: a FIFO planted at the path would otherwise
// hang start-up in open(). The log cannot report its own refusal, so that one line goes to stderr.
static int open_log_path(const char *path)
{
    if (!path || !*path) return -1;
    xirr_regular_open_result why;
    int fd = xirr_open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600, &why);
    if (fd < 0) {
        if (why == XIRR_REGULAR_NOT_REGULAR)
            fprintf(stderr, "quillet: debug log '%s' is not a regular file; not used.\n", path);
        return -1;
    }
    if (is_shared_place(path)) {
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Puts newfd in place: an open descriptor keeps its number (dup2), so concurrent writers stay valid.
int xirr_signal_safe_logfile::install(int newfd)
{
    std::lock_guard<std::mutex> lock(descriptor_mutex);
    int old = fd.load();
    if (old >= 0) {
        if (dup3(newfd, old, O_CLOEXEC) < 0) {
            ::close(newfd);
            return 0;
        }
        ::close(newfd);
    } else {
        fd.store(newfd);
    }
    write_failed = 0;
    opens++;
    return 1;
}

int xirr_signal_safe_logfile::open(const char *path)
{
    int newfd = open_log_path(path);
    if (newfd < 0) return 0;
    return install(newfd);
}

int xirr_signal_safe_logfile::open_stdout()
{
    int newfd = fcntl(1, F_DUPFD_CLOEXEC, 0);
    if (newfd < 0) return 0;
    return install(newfd);
}

void xirr_signal_safe_logfile::close()
{
    std::lock_guard<std::mutex> lock(descriptor_mutex);
    int old = fd.exchange(-1);
    if (old >= 0) ::close(old);
}

int xirr_signal_safe_logfile::write(const char *text)
{
    if (write_depth > RECURSION_LIMIT) return 0;
    if (write_depth == RECURSION_LIMIT) {
        write_depth++;
        xirr_warning("Error in xirr_signal_safe_logfile::write(), recursion limiter triggered.",
                     XIRR_WARN_RUNTIME, XIRR_SUB_SAFELOG);
        write_depth--;
        return 0;
    }
    write_depth++;
    if (!text) text = "(null)";
    int result;
    ssize_t r = ::write(fd.load(), text, strlen(text));
    if (r < 0) {
        if (write_failed.load() != 1) {
            failure_reports++;
            xirr_warning("Error in xirr_signal_safe_logfile::write(), write failed.", XIRR_WARN_RUNTIME,
                         XIRR_SUB_SAFELOG);
            write_failed = 1;
        }
        result = 0;
    } else {
        write_failed = 0;
        result = 1;
    }
    write_depth--;
    return result;
}

int xirr_signal_safe_logfile::write_int(int32_t value)
{
    char buffer[16];
    xirr_int_to_text(buffer, value);
    return write(buffer);
}

// ---- [The debug log file] -----------------------------------------------------------------------

// Created on first use and never destroyed, so no static destructor can close it under a logging thread;
// the exit handler closes the descriptor.
static xirr_signal_safe_logfile &log_file()
{
    static xirr_signal_safe_logfile *f = new xirr_signal_safe_logfile;
    return *f;
}

static char *copy_name(const char *s) { return s ? strdup(s) : nullptr; }

static std::mutex names_mutex;
static char *autoopen_name;  // owned (strdup)
static char *explicit_name;  // owned (strdup)
static std::atomic<int> open_failed{0};
static std::once_flag exit_handler_once;

static void close_at_exit()
{
    xirr_client_debug_log_end_repeats();
    log_file().close();
}

static void register_exit_handler()
{
    std::call_once(exit_handler_once, [] { atexit(close_at_exit); });
}

int xirr_client_debug_logfile_is_open() { return log_file().descriptor() >= 0; }

int xirr_client_set_autoopen_debug_logfile_name(const char *name)
{
    if (xirr_client_debug_logfile_is_open()) {
        xirr_warning("Error in xirr_client_set_autoopen_debug_logfile_name(), logfile already open.",
                     XIRR_WARN_MISUSE, XIRR_SUB_LOGFILE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(names_mutex);
    xirr_free_and_null(&autoopen_name);
    xirr_free_and_null(&explicit_name);
    open_failed = 0;
    autoopen_name = copy_name(name);
    return 1;
}

int xirr_client_set_debug_logfile_name(const char *path)
{
    if (xirr_client_debug_logfile_is_open()) {
        xirr_warning("Error in xirr_client_set_debug_logfile_name(), logfile already open.", XIRR_WARN_MISUSE,
                     XIRR_SUB_LOGFILE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(names_mutex);
    xirr_free_and_null(&autoopen_name);
    xirr_free_and_null(&explicit_name);
    open_failed = 0;
    explicit_name = copy_name(path);
    return 1;
}

int xirr_client_debug_logfile_close()
{
    if (!xirr_client_debug_logfile_is_open()) {
        xirr_warning("Error in xirr_client_debug_logfile_close(), no logfile open.", XIRR_WARN_MISUSE,
                     XIRR_SUB_LOGFILE);
        return 0;
    }
    xirr_client_debug_log_end_repeats();
    log_file().close();
    std::lock_guard<std::mutex> lock(names_mutex);
    xirr_free_and_null(&autoopen_name);
    xirr_free_and_null(&explicit_name);
    open_failed = 0;
    return 1;
}

const char *xirr_client_get_autoopen_debug_logfile_name() { return autoopen_name; }

const char *xirr_client_get_debug_logfile_name()
{
    xirr_client_debug_logfile_lazy_open();
    return explicit_name;
}

int xirr_client_debug_logfile_open_failed()
{
    xirr_client_debug_logfile_lazy_open();
    return open_failed;
}

xirr_signal_safe_logfile *xirr_client_get_debug_logfile()
{
    xirr_client_debug_logfile_lazy_open();
    return &log_file();
}

// Serialises the first open between threads; recursive because the open logs its own result.
static std::recursive_mutex lazy_open_mutex;

void xirr_client_debug_logfile_lazy_open()
{
    if (xirr_client_debug_logfile_is_open() || open_failed) return;
    std::lock_guard<std::recursive_mutex> guard(lazy_open_mutex);
    if (xirr_client_debug_logfile_is_open() || open_failed) return;
    {
        std::lock_guard<std::mutex> lock(names_mutex);
        if (!explicit_name && autoopen_name) {
            xirr_fixed_string path;
            path.append("/tmp/");
            path.append(autoopen_name);
            explicit_name = copy_name(path.text);
        }
    }
    xirr_client_try_open_debug_logfile();
}

int xirr_client_try_open_debug_logfile()
{
    if (xirr_client_debug_logfile_is_open()) {
        xirr_warning("Error in xirr_client_try_open_debug_logfile(), logfile already open.", XIRR_WARN_MISUSE,
                     XIRR_SUB_LOGFILE);
        return 0;
    }
    register_exit_handler();
    xirr_fixed_string name;
    int have_name;
    {
        std::lock_guard<std::mutex> lock(names_mutex);
        have_name = explicit_name != nullptr;
        if (have_name) name.append(explicit_name);
    }
    if (!have_name) {
        if (!log_file().open_stdout()) {
            open_failed = 1;
            xirr_warning("xirr_client_try_open_debug_logfile() - unable to use STDOUT for log data.",
                         XIRR_WARN_DETAIL, XIRR_SUB_LOGFILE);
            return 0;
        }
        open_failed = 0;
        xirr_warning("xirr_client_try_open_debug_logfile() - using STDOUT.", XIRR_WARN_DETAIL, XIRR_SUB_LOGFILE);
        return 1;
    }
    xirr_fixed_string msg;
    if (!log_file().open(name.text)) {
        open_failed = 1;
        msg.append("xirr_client_try_open_debug_logfile() failed to open logfile '");
        msg.append(name.text);
        msg.append("'");
        xirr_warning(msg.text, XIRR_WARN_DETAIL, XIRR_SUB_LOGFILE);  // dropped: the flag is set
        return 0;
    }
    open_failed = 0;
    msg.append("xirr_client_try_open_debug_logfile() opened logfile '");
    msg.append(name.text);
    msg.append("'");
    xirr_warning(msg.text, XIRR_WARN_DETAIL, XIRR_SUB_LOGFILE);
    return 1;
}

int xirr_client_switch_debug_logfile(const char *path)
{
    if (!path || !*path) return 0;
    register_exit_handler();
    // A count of the old file's last line belongs in the old file.
    xirr_client_debug_log_end_repeats();
    if (!log_file().open(path)) return 0;
    std::lock_guard<std::mutex> lock(names_mutex);
    xirr_free_and_null(&autoopen_name);
    xirr_free_and_null(&explicit_name);
    explicit_name = copy_name(path);
    open_failed = 0;
    return 1;
}

// ---- [Repeats and the size limit] ---------------------------------------------------------------

static std::mutex line_mutex;              // held across the compare, the one write() and the count
static thread_local int inside_emit;       // this thread is writing a line (a failed write reports back)
static char last_line[LOG_LINE_SIZE];      // the last whole line written
static int last_length = -1;               // its length; -1: nothing to compare with
static long long repeat_count;             // copies of last_line counted and not written
static int at_line_start = 1;              // the last write ended with a LF
static int64_t file_bytes;                 // bytes in the current file, from fstat and then counted
static int counted_open = -1;              // open_count() of the file file_bytes belongs to
static std::atomic<int64_t> size_limit{XIRR_DEBUG_LOG_MAX_BYTES};

void xirr_client_set_debug_logfile_limit(int64_t max_bytes)
{
    size_limit = max_bytes > 0 ? max_bytes : (int64_t)XIRR_DEBUG_LOG_MAX_BYTES;
}

int64_t xirr_client_get_debug_logfile_limit() { return size_limit.load(); }

// Rolls the file over once it is past the limit (line_mutex held). The size is asked of the file again
// first: something else may have emptied it (a test does) since it was counted.
static void roll_over_if_due()
{
    int fd = log_file().descriptor();
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file_bytes = 0;  // standard output, a pipe or a terminal: nothing to bound
        return;
    }
    file_bytes = (int64_t)st.st_size;
    if (file_bytes <= size_limit.load()) return;
    xirr_fixed_string name, old_name;
    {
        std::lock_guard<std::mutex> lock(names_mutex);
        if (explicit_name) name.append(explicit_name);
    }
    if (name.size() == 0) {
        // Standard output sent to a file: the file is the player's, and never cut.
        file_bytes = 0;
        return;
    }
    old_name.append(name.c_str());
    old_name.append(".old");
    int rolled = 0;
    if (!old_name.is_full() && rename(name.c_str(), old_name.c_str()) == 0) {
        rolled = log_file().open(name.c_str());  // the new file takes the old descriptor's number
    }
    // No second file to be had: the one there is starts over, and the bound holds all the same.
    if (!rolled && ftruncate(fd, 0) != 0) return;
    file_bytes = 0;
    counted_open = log_file().open_count();
}

// Counts the bytes of a line just written (line_mutex held).
static void count_bytes(int length)
{
    int opened = log_file().open_count();
    if (opened != counted_open) {
        counted_open = opened;
        struct stat st;
        int fd = log_file().descriptor();
        file_bytes = (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? (int64_t)st.st_size : 0;
    } else {
        file_bytes += length;
    }
    if (file_bytes > size_limit.load()) roll_over_if_due();
}

// Writes the pending repeat count (line_mutex held).
static void write_repeat_count()
{
    if (repeat_count <= 0) return;
    char text[96];
    int n = snprintf(text, sizeof text, XIRR_DEBUG_LOG_REPEAT_FORMAT, repeat_count);
    repeat_count = 0;
    if (n <= 0 || n >= (int)sizeof text) return;
    log_file().write(text);
    at_line_start = 1;
    count_bytes(n);
}

// One line (or piece of one) to the log with one write(). A countable text that is a whole line equal to
// the last whole line is counted instead.
static void emit_line(const char *text, int length, int countable)
{
    if (inside_emit) {
        // The report of this thread's own failed write: the line under way holds the lock.
        log_file().write(text);
        return;
    }
    inside_emit = 1;
    {
        std::lock_guard<std::mutex> lock(line_mutex);
        int whole = countable && at_line_start && length > 0 && text[length - 1] == '\n';
        if (whole && length == last_length && memcmp(text, last_line, (size_t)length) == 0) {
            repeat_count++;
        } else {
            write_repeat_count();
            log_file().write(text);
            if (whole) {
                memcpy(last_line, text, (size_t)length);
                last_length = length;
            } else {
                last_length = -1;
            }
            if (length > 0) at_line_start = text[length - 1] == '\n';
            count_bytes(length);
        }
    }
    inside_emit = 0;
}

void xirr_client_debug_log_end_repeats()
{
    if (inside_emit) return;
    inside_emit = 1;
    {
        std::lock_guard<std::mutex> lock(line_mutex);
        if (log_file().descriptor() >= 0) write_repeat_count();
        repeat_count = 0;
        last_length = -1;
    }
    inside_emit = 0;
}

// ---- [Formatting] -------------------------------------------------------------------------------

// 1 when the log is open (opening it on the first line), 0 when lines are dropped.
static int log_ready()
{
    if (xirr_client_debug_logfile_is_open()) return 1;
    if (open_failed) return 0;
    xirr_client_debug_logfile_lazy_open();
    return !open_failed && xirr_client_debug_logfile_is_open();
}

void xirr_client_debug_printf(const char *format, ...)
{
    if (!log_ready()) return;
    char line[LOG_LINE_SIZE];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    emit_line(line, n < LOG_LINE_SIZE ? n : LOG_LINE_SIZE - 1, 1);
}

void xirr_debug_dump(const void *bytes, int count)
{
    const signed char *p = (const signed char *)bytes;
    for (int i = 0; i < count && p; i++) {
        if (xirr_debug_level < 2) continue;
        int c = p[i];
        if (c != '\n' && (c < 32 || c == 127)) c = '.';
        // A dump is bytes, not lines: a run of blank lines in it is written as it is, never counted.
        char text[2] = {(char)c, 0};
        if (log_ready()) emit_line(text, 1, 0);
    }
    fflush(nullptr);
}
