// url_finder.cpp - the link finder of the text display: break characters, bracket-aware trimming and
// the host-name test for links without a scheme.
#include "url_finder.h"

#include <cstring>

#include "fixed_string.h"

// The test is on the signed value, so bytes of 128 and above break a link like controls do.
static int is_url_break(char c)
{
    if ((signed char)c < 32 || c == 127) return 1;
    return strchr(" !\"'*<>`", c) != nullptr;
}

static int has_url_scheme(const char *p)
{
    return !strncmp(p, "http://", 7) || !strncmp(p, "https://", 8) || !strncmp(p, "ftp://", 6);
}

static int is_lower(char c) { return c >= 'a' && c <= 'z'; }
static int is_digit_1_9(char c) { return c >= '1' && c <= '9'; }
static int is_digit(char c) { return c >= '0' && c <= '9'; }

// A link without a scheme must look like a host name: no "..", every ":" followed by 1..9, and some
// "." followed by two to four lower-case letters that end the text or precede "/" or ":port".
static int looks_like_host(const char *s)
{
    if (strstr(s, "..")) return 0;
    for (const char *p = s; *p; p++)
        if (*p == ':' && !is_digit_1_9(p[1])) return 0;
    for (const char *p = s; *p; p++) {
        if (*p != '.') continue;
        int n = 0;
        while (n < 5 && is_lower(p[1 + n])) n++;
        if (n < 2 || n > 4) continue;
        const char *after = p + 1 + n;
        if (*after == 0 || *after == '/') return 1;
        if (*after == ':' && is_digit_1_9(after[1])) {
            const char *q = after + 2;
            while (is_digit(*q)) q++;
            if (*q == 0 || *q == '/') return 1;
        }
    }
    return 0;
}

int xirr_find_url_in_line(xirr_fixed_string *url, const char *line, int pos, int *start_out, int *end_out)
{
    if (!url || !line) return 0;
    int len = (int)strlen(line);
    if (pos < 0 || pos >= len || is_url_break(line[pos])) return 0;

    int start = pos;
    for (;;) {
        if (has_url_scheme(line + start)) break;
        if (start == 0) break;
        if (is_url_break(line[start - 1])) break;
        start--;
    }
    int end = pos;
    while (end + 1 < len && !is_url_break(line[end + 1])) end++;

    int parens = 0, brackets = 0, braces = 0;
    while (start < end && strchr("()[]{}?,.", line[start])) {
        switch (line[start]) {
        case '(': parens++; break;
        case ')': parens--; break;
        case '[': brackets++; break;
        case ']': brackets--; break;
        case '{': braces++; break;
        case '}': braces--; break;
        default: break;
        }
        start++;
    }
    if (parens < 0) parens = 0;
    if (brackets < 0) brackets = 0;
    if (braces < 0) braces = 0;
    while (end > start) {
        char c = line[end];
        if (c == ',' || c == '.' || c == '?')
            end--;
        else if (c == ')' && parens > 0) {
            parens--;
            end--;
        } else if (c == ']' && brackets > 0) {
            brackets--;
            end--;
        } else if (c == '}' && braces > 0) {
            braces--;
            end--;
        } else
            break;
    }
    if (pos < start || pos > end) return 0;

    int schemed = has_url_scheme(line + start);
    if (!schemed && start < end && memchr(line + start, '@', (size_t)(end - start))) return 0;

    int32_t first = url->size();
    url->append_bytes(line + start, end - start + 1);
    const char *text = url->text + first;
    if (!strchr(text, '.')) return 0;
    if (!schemed && strncmp(text, "www.", 4) != 0 && !looks_like_host(text)) return 0;

    if (start_out) *start_out = start;
    if (end_out) *end_out = end;
    return 1;
}
