// manifest_fuzz.cpp - the file manifest from foreign bytes: the remote manifest's lines as they arrive
// in pieces, the same lines gzip-compressed through the inflater (and the raw bytes as a broken
// compressed stream), and a local manifest file with those bytes. The pieces and the compression must
// not change which entries are read.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_manifest.h"
#include "fuzz_support.h"

namespace {

int manifest_fd = -1;

std::vector<std::string> entries_of(const mzu_file_manifest_entry *e)
{
    std::vector<std::string> v;
    for (; e; e = e->next) {
        FUZZ_CHECK(e->name && e->hash);
        v.push_back(std::string(e->hash) + " " + std::to_string(e->size) + " " + e->name);
    }
    return v;
}

std::string gzip(const std::string &raw)
{
    z_stream z = {};
    FUZZ_CHECK(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out(deflateBound(&z, raw.size()) + 32, '\0');
    z.next_in = (Bytef *)raw.data();
    z.avail_in = (uInt)raw.size();
    z.next_out = (Bytef *)out.data();
    z.avail_out = (uInt)out.size();
    FUZZ_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Feeds bytes to the downloader's callback in pieces, as the HTTP engine hands them on.
int feed_compressed(http_fetch_remote_manifest_data *m, const std::string &bytes, uint32_t x, int largest_piece)
{
    size_t at = 0;
    while (at < bytes.size()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        size_t piece = 1 + x % (uint32_t)largest_piece;
        if (piece > bytes.size() - at) piece = bytes.size() - at;
        if (!m->download_data_callback(bytes.data() + at, (int)piece)) return 0;
        at += piece;
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    manifest_fd = memfd_create("manifest", MFD_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    uint32_t x = in.ConsumeIntegral<uint32_t>() | 1;
    int largest_piece = in.ConsumeIntegralInRange<int>(1, 3000);
    std::string text = in.ConsumeRemainingBytesAsString();

    // The lines whole, as a reference.
    auto *whole = new http_fetch_remote_manifest_data();
    int whole_ok = whole->add_text(text.data(), (int)text.size());
    if (whole_ok && whole->line.size() > 0) whole_ok = whole->add_text("\n", 1);
    FUZZ_CHECK(whole_ok == !whole->failed);
    FUZZ_CHECK(whole_ok || (whole->head == nullptr && whole->count == 0));
    std::vector<std::string> expected = entries_of(whole->head);
    FUZZ_CHECK((int)expected.size() == whole->count);

    // The same lines compressed, inflated piece by piece, end as the same entries.
    auto *inflated = new http_fetch_remote_manifest_data();
    FUZZ_CHECK(inflated->begin_inflate());
    int inflated_ok = feed_compressed(inflated, gzip(text), x, largest_piece);
    FUZZ_CHECK(inflated_ok == whole_ok);
    if (inflated_ok) {
        FUZZ_CHECK(inflated->stream_ended || inflated->limit_reached != MZU_LIMIT_NONE);
        FUZZ_CHECK(entries_of(inflated->head) == expected);
    }
    inflated->end_inflate();
    mzu_file_manifest_entry *taken = inflated->take_entries();
    FUZZ_CHECK(inflated->count == 0 && inflated->head == nullptr);
    while (taken) {
        mzu_file_manifest_entry *next = taken->next;
        delete taken;
        taken = next;
    }

    // The raw bytes as a compressed stream: mostly broken, never more than a refusal.
    auto *raw = new http_fetch_remote_manifest_data();
    FUZZ_CHECK(raw->begin_inflate());
    feed_compressed(raw, text, x, largest_piece);
    raw->end_inflate();
    raw->end_inflate();

    // A local manifest file holding the bytes.
    if (manifest_fd >= 0 && ftruncate(manifest_fd, 0) == 0 &&
        pwrite(manifest_fd, text.data(), text.size(), 0) == (ssize_t)text.size()) {
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", manifest_fd);
        mzu_file_manifest local;
        int n = local.load_file(path);
        FUZZ_CHECK(n >= -1 && (n < 0 || n == local.count));
        for (mzu_file_manifest_entry *e = local.head; e; e = e->next) FUZZ_CHECK(local.find_name(e->name));
    }
    delete whole;
    delete inflated;
    delete raw;
    return 0;
}
