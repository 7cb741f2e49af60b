// fresh_pages.cpp - what a page the kernel has not yet given the process costs on this machine, the
// figure that most sets how long a first growth of a window takes here: the X server's buffer for the
// new size, cairo's shared memory and our own buffers all come as fresh pages then. It maps N MiB
// (default 8) of new anonymous memory, writes one byte per page and times it, then writes the same
// pages again (resident now), three times over with a new mapping each. Prints one line:
//   fresh_pages mib=N first_ms=F,F,F per_page_us=P,P,P again_ms=A,A,A
// On a plain Linux machine a fresh page costs well under a microsecond; in a virtual machine that
// gives freed memory back to its host and takes it again on first touch, tens of microseconds.
// It is a measuring tool, never a test.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

static double now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

// Writes a byte to every page of *b (bytes long); the milliseconds it took.
static double touch(volatile uint8_t *b, size_t bytes)
{
    const double from = now_ms();
    for (size_t at = 0; at < bytes; at += 4096) b[at] = 1;
    return now_ms() - from;
}

int main(int argc, char **argv)
{
    const long mib = argc > 1 ? atol(argv[1]) : 8;
    if (mib < 1 || mib > 4096) {
        fprintf(stderr, "usage: fresh_pages [MiB, 1 to 4096]\n");
        return 2;
    }
    const size_t bytes = (size_t)mib << 20;
    char first[128] = "", per_page[128] = "", again[128] = "";
    for (int round = 0; round < 3; round++) {
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return 1;
        const double f = touch((volatile uint8_t *)p, bytes), a = touch((volatile uint8_t *)p, bytes);
        munmap(p, bytes);
        const char *sep = round ? "," : "";
        snprintf(first + strlen(first), sizeof first - strlen(first), "%s%.2f", sep, f);
        snprintf(per_page + strlen(per_page), sizeof per_page - strlen(per_page), "%s%.2f", sep,
                 f * 1000.0 / (double)(bytes / 4096));
        snprintf(again + strlen(again), sizeof again - strlen(again), "%s%.2f", sep, a);
    }
    printf("fresh_pages mib=%ld first_ms=%s per_page_us=%s again_ms=%s\n", mib, first, per_page, again);
    return 0;
}
