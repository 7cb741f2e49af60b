// updater_bounds_bench.cpp - what a hostile web host or a flood of records can make the client hold:
// the debug log's bytes on disk after a flood of "sound" records, the peak memory a remote manifest of
// many entries takes while it is read, how long a download that trickles a byte a second holds the
// updater, and what one pass of the sound-pack updater does with a pack past each of its limits. Each
// case prints its figures as counters; the same source builds against older trees, so a before/after
// pair is two runs of this program.
//
//   updater_bounds_bench --benchmark_filter=SoundFlood       bytes on disk after 3 million records
//   updater_bounds_bench --benchmark_filter=ManifestMemory   peak resident growth per manifest entry
//   updater_bounds_bench --benchmark_filter=Trickle          seconds the updater is held (capped at 120 s)
//   updater_bounds_bench --benchmark_filter=PackPast         files fetched, whether the pass succeeded,
//                                                            what it logged (printed) and told the player
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config_dir.h"
#include "debug_log.h"
#include "file_manifest.h"
#include "file_updater.h"
#include "soundpack.h"

namespace {

std::string work_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/quillet-bounds-bench-XXXXXX";
        const char *d = mkdtemp(tmpl);
        if (!d) abort();
        dir = d;
        setenv("HOME", dir.c_str(), 1);
        xirr_client_set_up_config_directory("Morvane");
    }
    return dir;
}

int64_t file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
}

// A kilobyte figure from /proc/self/status ("VmRSS:", "VmHWM:").
int64_t status_kb(const char *field)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f)) {
        if (!strncmp(line, field, n)) kb = atoll(line + n);
    }
    fclose(f);
    return kb;
}

// ---- [the flood of "sound" records] -------------------------------------------------------------

void flood(benchmark::State &state, bool new_names)
{
    std::string dir = work_dir();
    const int records = 3000000;
    for (auto _ : state) {
        std::string log = dir + (new_names ? "/flood-new.log" : "/flood-same.log");
        unlink(log.c_str());
        unlink((log + ".old").c_str());
        if (xirr_client_debug_logfile_is_open()) xirr_client_debug_logfile_close();
        xirr_client_set_debug_logfile_name(log.c_str());
        xirr_debug_level = 1;
        char name[64];
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < records; i++) {
            if (new_names) snprintf(name, sizeof name, "missing-%d", i);
            xirr_soundpack::parse_audio_tag(new_names ? name : "nowhere");
        }
        xirr_client_debug_logfile_close();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["records"] = records;
        state.counters["seconds"] = seconds;
        state.counters["MB_on_disk"] = (double)(file_size(log) + file_size(log + ".old")) / 1e6;
    }
}

void BM_SoundFloodSameRecord(benchmark::State &state) { flood(state, false); }
void BM_SoundFloodNewNames(benchmark::State &state) { flood(state, true); }
BENCHMARK(BM_SoundFloodSameRecord)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SoundFloodNewNames)->Iterations(1)->Unit(benchmark::kSecond);

// ---- [a remote manifest of many entries] --------------------------------------------------------

// zlib-compressed manifest text of n lines, each with a hash of hash_length and a name of name_length.
std::string compressed_manifest(int n, int hash_length, int name_length)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit(&z, 6);
    std::string out, line;
    char buffer[65536];
    for (int i = 0; i <= n; i++) {
        int flush = i == n ? Z_FINISH : Z_NO_FLUSH;
        line.clear();
        if (i < n) {
            std::string number = std::to_string(i);
            line = std::string((size_t)hash_length, 'a') + " 12345 ";
            line += std::string((size_t)(name_length > (int)number.size() + 4 ? name_length - number.size() - 4 : 0), 'n');
            line += number + ".ogg\n";
        }
        z.next_in = (Bytef *)line.data();
        z.avail_in = (uInt)line.size();
        do {
            z.next_out = (Bytef *)buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Reads the manifest in a child process and reports its peak resident growth (the child's VmHWM less its
// VmRSS before reading) through a pipe.
void manifest_memory(benchmark::State &state, int entries, int hash_length, int name_length)
{
    std::string data = compressed_manifest(entries, hash_length, name_length);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) abort();
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int64_t before = status_kb("VmRSS:");
            http_fetch_remote_manifest_data f;
            f.begin_inflate();
            int ok = 1;
            for (size_t off = 0; off < data.size() && ok; off += 8192) {
                size_t n = data.size() - off < 8192 ? data.size() - off : 8192;
                ok = f.download_data_callback(data.data() + off, (int)n);
            }
            int64_t result[3] = {status_kb("VmHWM:") - before, (int64_t)f.count, ok};
            f.end_inflate();
            if (write(fds[1], result, sizeof result) != (ssize_t)sizeof result) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        int64_t result[3] = {0, 0, 0};
        if (read(fds[0], result, sizeof result) != (ssize_t)sizeof result) state.SkipWithError("child failed");
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        state.counters["entries_listed"] = entries;
        state.counters["entries_held"] = (double)result[1];
        state.counters["accepted"] = (double)result[2];
        state.counters["peak_growth_MB"] = (double)result[0] / 1024.0;
        state.counters["bytes_per_listed_entry"] = (double)result[0] * 1024.0 / entries;
    }
}

// Typical lines: a SHA-256 hash and a short name.
void BM_ManifestMemoryTypicalLines(benchmark::State &state) { manifest_memory(state, 1000000, 64, 30); }
// Long lines (a 3900-character hash and a 900-character name), about 4.8 KB each.
void BM_ManifestMemoryLongLines(benchmark::State &state) { manifest_memory(state, 100000, 3900, 900); }
BENCHMARK(BM_ManifestMemoryTypicalLines)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ManifestMemoryLongLines)->Iterations(1)->Unit(benchmark::kSecond);

// ---- [a download that trickles] -----------------------------------------------------------------

std::string zlib_compressed(const std::string &text)
{
    uLongf n = compressBound(text.size());
    std::string out(n, '\0');
    compress((Bytef *)&out[0], &n, (const Bytef *)text.data(), text.size());
    out.resize(n);
    return out;
}

// A listening socket on 127.0.0.1 at a free port (*port); the caller closes it.
int listen_on_loopback(int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    *port = ntohs(a.sin_port);
    listen(fd, 64);
    return fd;
}

// A loopback web host: the manifest lists one file of 100 KB, which it sends one byte a second. It gives
// up after 120 s, so the case ends even where nothing else would end it.
struct trickle_host {
    int listen_fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::string manifest;

    trickle_host()
    {
        manifest = zlib_compressed(std::string(64, 'a') + " 102400 slow.ogg\n");
        listen_fd = listen_on_loopback(&port);
        thread = std::thread([this] { serve(); });
    }
    ~trickle_host()
    {
        stop = true;
        thread.join();
        close(listen_fd);
    }
    void serve()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop && std::chrono::steady_clock::now() < until) {
            pollfd p{listen_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            char request[4096];
            ssize_t got = recv(fd, request, sizeof request - 1, 0);
            request[got > 0 ? got : 0] = 0;
            if (strstr(request, "GET /soundpack/file_manifest_audio.txt.gz ")) {
                std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest.size()) +
                                    "\r\nConnection: close\r\n\r\n" + manifest;
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            } else {
                std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 102400\r\nConnection: close\r\n\r\n";
                send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                while (!stop && std::chrono::steady_clock::now() < until) {
                    if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
                    for (int i = 0; i < 10 && !stop; i++) usleep(100000);
                }
            }
            close(fd);
        }
    }
};

void BM_TrickleDownloadHoldsTheUpdater(benchmark::State &state)
{
    std::string dir = work_dir();
    for (auto _ : state) {
        trickle_host host;
        std::string root = dir + "/trickle-pack";
        mzu_file_updater u;
        u.set_destination_directory(root.c_str());
        u.set_temporary_file((root + "/tmp/update.tmp").c_str());
        u.load_manifest((root + "/update_manifest.lst").c_str());
        std::string where = "127.0.0.1:" + std::to_string(host.port);
        auto t0 = std::chrono::steady_clock::now();
        int result = u.update_from_server(where.c_str(), "/soundpack", "file_manifest_audio.txt.gz");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["held_seconds"] = seconds;
        state.counters["result"] = result;
        state.counters["updated"] = u.updated_count;
    }
}
BENCHMARK(BM_TrickleDownloadHoldsTheUpdater)->Iterations(1)->Unit(benchmark::kSecond);

// ---- [a pack past each limit] -------------------------------------------------------------------

// A loopback web host for one sound pack: the manifest, and any other path answered with file_bytes
// bytes (every file of a case has the same size). Serves until stopped, or 600 s at most.
struct pack_host {
    int listen_fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::string manifest;
    std::string body;

    pack_host(const std::string &manifest_text, int64_t file_bytes) : body((size_t)file_bytes, 'x')
    {
        manifest = zlib_compressed(manifest_text);
        listen_fd = listen_on_loopback(&port);
        thread = std::thread([this] { serve(); });
    }
    ~pack_host()
    {
        stop = true;
        thread.join();
        close(listen_fd);
    }
    void serve()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (!stop && std::chrono::steady_clock::now() < until) {
            pollfd p{listen_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                pollfd q{fd, POLLIN, 0};
                if (poll(&q, 1, 5000) <= 0) break;
                ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, (size_t)got);
            }
            const std::string &reply_body =
                head.find("GET /soundpack/file_manifest_audio.txt.gz ") == 0 ? manifest : body;
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply_body.size()) +
                                "\r\nConnection: close\r\n\r\n";
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            for (size_t off = 0; off < reply_body.size();) {
                ssize_t sent = send(fd, reply_body.data() + off, reply_body.size() - off, MSG_NOSIGNAL);
                if (sent <= 0) break;
                off += (size_t)sent;
            }
            close(fd);
        }
    }
};

// Regular files below folder, the updater's own files and its temporary folder left out.
int count_pack_files(const std::string &folder, bool top)
{
    DIR *d = opendir(folder.c_str());
    if (!d) return 0;
    int n = 0;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (top && (name == "tmp" || name == "update_manifest.lst" || name == "download.lck" ||
                    name == "update_exclude.lst"))
            continue;
        std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) n += count_pack_files(path, false);
        else if (S_ISREG(st.st_mode)) n++;
    }
    closedir(d);
    return n;
}

void remove_tree(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            while (struct dirent *e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") remove_tree(path + "/" + name);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::vector<std::string> pack_notices;

// One pass of the sound-pack updater (built-in limits) against a pack of `entries` files of file_bytes
// each, named by name_of(i), every manifest line's hash hash_length characters long. Prints the lines
// the pass logged (level 3, the progress lines left out) to stderr.
void pack_past(benchmark::State &state, const char *label, int entries, int64_t file_bytes, int hash_length,
               std::string (*name_of)(int))
{
    std::string dir = work_dir();
    std::string text;
    for (int i = 0; i < entries; i++)
        text += std::string((size_t)hash_length, 'a') + " " + std::to_string(file_bytes) + " " + name_of(i) + "\n";
    for (auto _ : state) {
        std::string pack = std::string(xirr_client_get_config_directory()) + "/soundpack";
        remove_tree(pack);
        pack_host host(text, file_bytes);
        std::string where = "127.0.0.1:" + std::to_string(host.port);
        setenv("QUILLET_WEB_HOST", where.c_str(), 1);
        std::string log = dir + "/pack-" + label + ".log";
        unlink(log.c_str());
        if (xirr_client_debug_logfile_is_open()) xirr_client_debug_logfile_close();
        xirr_client_set_debug_logfile_name(log.c_str());
        xirr_debug_level = 3;
        pack_notices.clear();
        xirr_soundpack_set_notice_hook(
            [](void *notices, const char *t) { ((std::vector<std::string> *)notices)->push_back(t); }, &pack_notices);
        auto t0 = std::chrono::steady_clock::now();
        int32_t wait = xirr_soundpack::updater_pass();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        xirr_client_debug_logfile_close();
        xirr_soundpack_set_notice_hook(nullptr, nullptr);
        int lines = 0;
        if (FILE *f = fopen(log.c_str(), "r")) {
            char line[8192];
            while (fgets(line, sizeof line, f)) {
                if (strstr(line, "% complete.") || strstr(line, "opened logfile")) continue;
                lines++;
                fprintf(stderr, "[%s] log: %s", label, line);
            }
            fclose(f);
        }
        for (const auto &n : pack_notices) fprintf(stderr, "[%s] told: %s\n", label, n.c_str());
        state.counters["listed"] = entries;
        state.counters["fetched"] = count_pack_files(pack, true);
        state.counters["pass_succeeded"] = wait == XIRR_UPDATER_SUCCESS_MS;
        state.counters["log_lines"] = lines;
        state.counters["told"] = (double)pack_notices.size();
        state.counters["seconds"] = seconds;
        remove_tree(pack);
    }
}

std::string plain_name(int i) { return "n" + std::to_string(i) + ".ogg"; }
std::string folder_name(int i) { return "f" + std::to_string(i) + "/a.ogg"; }

// Past the list's 20,000 entries (which the pack's 20,000 files equal).
void BM_PackPastEntries(benchmark::State &state) { pack_past(state, "entries", 20500, 16, 64, plain_name); }
// Past 512 MiB: 520 files of 1 MiB, the largest a sound file may be.
void BM_PackPastBytes(benchmark::State &state) { pack_past(state, "bytes", 520, 1048576, 64, plain_name); }
// Past 1,000 folders: one file in each of 1,050.
void BM_PackPastFolders(benchmark::State &state) { pack_past(state, "folders", 1050, 16, 64, folder_name); }
// Past 8 MiB of list text: 9,000 lines of about 1,000 bytes (long hashes).
void BM_PackPastListText(benchmark::State &state) { pack_past(state, "text", 9000, 16, 980, plain_name); }
BENCHMARK(BM_PackPastEntries)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PackPastBytes)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PackPastFolders)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PackPastListText)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
