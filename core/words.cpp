// words.cpp - word walking, comparisons, keyword extraction and the small string utilities beside them.
//
// Everything here walks the caller's text in place and returns pointers into it; the only heap use is
// the keyword list of add_remove_keyword_line and xirr_strdup. Comparisons give up after 399 matching
// characters so a runaway word costs a bounded amount of work.
//
// Index:
//   [numbers]                  is_number
//   [word walking]             next_arg, next_arg_eol, last_arg
//   [single-word comparisons]  is_same_word, is_abbrev, is_abbrev_min, has_prefix, is_option_match
//   [word lists]               membership of one word or of every word of a list
//   [keywords]                 keyword matching, extraction and removal
//   [other utilities]          wildcards, safe_strcpy, the keyword line, xirr_strdup, hex digits
#include "words.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "debug_log.h"
#include "free_and_null.h"

// Comparisons stop after this many matching characters: a longer word never equals anything.
#define XIRR_WORD_COMPARE_LIMIT 400

static inline int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
static inline int is_word_end(char c) { return c == 0 || is_blank(c); }
// The cast to unsigned char makes bytes above 127 compare as values 128..255 rather than as
// negative numbers; only 'A'..'Z' change, so "Ä" and "ä" stay different.
static inline unsigned char fold(char c)
{
    unsigned char u = (unsigned char)c;
    return (u >= 'A' && u <= 'Z') ? (unsigned char)(u - 'A' + 'a') : u;
}

// ---- [numbers] ----------------------------------------------------------------------------------

int is_number(const char *text, int32_t *value)
{
    if (!text) return 0;
    // A '-' counts only when a digit follows it, so "-x" and a lone "-" are not numbers.
    int ok = (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9') ||
             text[0] == '+';
    if (!ok) return 0;
    if (value) {
        // strtol with a clamp: the same value as atoi in range, a defined one outside it.
        errno = 0;
        long v = strtol(text, nullptr, 10);
        // Where long is wider than 32 bits, "99999999999" parses in full and is clamped here to
        // INT32_MAX; where long is 32 bits, strtol itself already stops at that limit.
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        *value = (int32_t)v;
    }
    return 1;
}

// ---- [word walking] -----------------------------------------------------------------------------

const char *next_arg(const char *text)
{
    if (!text) {
        xirr_warning("Error in next_arg(), NULL pointer passed in.", XIRR_WARN_DETAIL, XIRR_SUB_GENERAL);
        return nullptr;
    }
    // Skips leading blanks, then the current word, then the blanks after it. For example "  go
    // north " gives "north", while "north  " gives NULL because only the end is left.
    const char *p = text;
    while (is_blank(*p)) p++;
    while (!is_word_end(*p)) p++;
    while (is_blank(*p)) p++;
    return *p ? p : nullptr;
}

// The non-const overload only casts: the result points into the caller's own writable buffer.
char *next_arg(char *text) { return const_cast<char *>(next_arg((const char *)text)); }

const char *next_arg_eol(const char *text)
{
    if (!text) {
        xirr_warning("Error in next_arg_eol(), NULL pointer passed in.", XIRR_WARN_DETAIL, XIRR_SUB_GENERAL);
        return nullptr;
    }
    // Only spaces are skipped here, so a TAB stays part of a word, and an LF ends the scan. For
    // example "say hi\nx" gives "hi", while "hi\nx" gives NULL.
    const char *p = text;
    while (*p == ' ') p++;
    while (*p && *p != '\n' && *p != ' ') p++;
    while (*p == ' ') p++;
    return (*p == 0 || *p == '\n') ? nullptr : p;
}

char *next_arg_eol(char *text) { return const_cast<char *>(next_arg_eol((const char *)text)); }

const char *last_arg(const char *text)
{
    if (!text) {
        xirr_warning("Error in last_arg(), NULL pointer passed in.", XIRR_WARN_DETAIL, XIRR_SUB_GENERAL);
        return nullptr;
    }
    // last_arg steps with next_arg until it gives NULL, so with "  a" it returns text itself,
    // leading blanks included, not "a".
    const char *last = text;
    const char *p;
    while ((p = next_arg(last)) != nullptr) last = p;
    return last;
}

char *last_arg(char *text) { return const_cast<char *>(last_arg((const char *)text)); }

// ---- [single-word comparisons] ------------------------------------------------------------------

int is_same_word(const char *a, const char *b)
{
    if (!a || !b) return 0;
    // Equal only when both words end at the same index: "go" against "gone" stops at index 2,
    // where just one has ended.
    for (int i = 0; i < XIRR_WORD_COMPARE_LIMIT; i++) {
        int end_a = is_word_end(a[i]), end_b = is_word_end(b[i]);
        if (end_a && end_b) return 1;
        if (end_a || end_b || fold(a[i]) != fold(b[i])) return 0;
    }
    return 0;
}

int is_abbrev(const char *word, const char *text)
{
    if (!word || !text || !word[0]) return 0;
    // The first characters are compared whatever they are.
    if (fold(word[0]) != fold(text[0])) return 0;
    int i = 1;
    // Runs until word ends; a text that ends sooner fails the comparison against its NUL, so text
    // is never read past its end. is_abbrev("no", "north") returns 2.
    for (; !is_word_end(word[i]); i++) {
        if (i >= XIRR_WORD_COMPARE_LIMIT - 1) return 0;
        if (fold(word[i]) != fold(text[i])) return 0;
    }
    return i;
}

int is_abbrev_min(const char *word, const char *full, int min_len)
{
    int n = is_abbrev(word, full);
    if (!n) return 0;
    // is_abbrev_min("no", "north", 3) fails because n is 2 and 'r' follows, while
    // is_abbrev_min("go", "go", 3) returns 2 because full's word ends there.
    if (n >= min_len || min_len < 1 || is_word_end(full[n])) return n;
    return 0;
}

int has_prefix(const char *text, const char *prefix)
{
    if (!text || !prefix) return 0;
    // With an empty prefix n is 0 and strncmp compares nothing, so the result is 1.
    size_t n = strlen(prefix);
    return strncmp(text, prefix, n) == 0;
}

int is_option_match(const char *option, const char *name)
{
    if (!option || !name || option[0] != '-') return 0;
    int name_dashes = 0;
    while (name[name_dashes] == '-') name_dashes++;
    // A name without dashes needs exactly one dash in the option. A name with dashes needs the
    // same count: "--a" matches "--all", but "--f" does not match "foo".
    int option_dashes = name_dashes ? name_dashes : 1;
    for (int i = 0; i < option_dashes; i++)
        if (option[i] != '-') return 0;
    const char *o = option + option_dashes;
    const char *n = name + name_dashes;
    // The option's next character must be no further dash and must equal the name's first one, so
    // the option and the name have the same number of dashes. The comparison is case-sensitive.
    if (o[0] == '-' || o[0] != n[0]) return 0;
    if (!o[0]) return 1;  // "-" against an empty name
    // An option longer than the name meets the name's NUL and fails, so "-food" does not match
    // "foo".
    for (int i = 1; o[i] && o[i] != ' '; i++)
        if (o[i] != n[i]) return 0;
    return 1;
}

// ---- [word lists] -------------------------------------------------------------------------------

// First word of a list (its leading blanks skipped), or NULL for a list without words.
static const char *first_word(const char *list)
{
    while (is_blank(*list)) list++;
    return *list ? list : nullptr;
}

int is_word_in_list(const char *word, const char *list)
{
    if (!word || !list) return 0;
    for (const char *w = first_word(list); w; w = next_arg(w))
        if (is_same_word(word, w)) return 1;
    return 0;
}

// Same test as is_word_in_list with the arguments in the other order.
int list_has_word(const char *list, const char *word) { return is_word_in_list(word, list); }

int are_words_in_list(const char *list, const char *words)
{
    if (!list || !words) return 0;
    // A words list holding only blanks has no first word, so it counts as found (1).
    for (const char *w = first_word(words); w; w = next_arg(w))
        if (!is_word_in_list(w, list)) return 0;
    return 1;
}

int is_abbrev_in_list(const char *list, const char *word)
{
    if (!list || !word) return 0;
    for (const char *w = first_word(list); w; w = next_arg(w))
        if (is_abbrev(word, w) >= 1) return 1;
    return 0;
}

int are_abbrevs_in_list(const char *list, const char *words)
{
    if (!words) return 1;
    if (!list) return 0;
    for (const char *w = first_word(words); w; w = next_arg(w))
        if (!is_abbrev_in_list(list, w)) return 0;
    return 1;
}

int is_abbrev_min_in_list(const char *word, const char *list, int min_len)
{
    if (!word || !list) return 0;
    for (const char *w = first_word(list); w; w = next_arg(w))
        if (is_abbrev_min(word, w, min_len)) return 1;
    return 0;
}

// ---- [keywords] ---------------------------------------------------------------------------------

int keyword_matches(const char *word, const char *key, int flags)
{
    if (!word || !key) return 0;
    // An empty word has no second character to look at.
    if (key[0] == '-' && word[0] && is_same_word(word + 1, key)) return 1;
    if (!(flags & XIRR_KEY_ABBREV)) return is_same_word(word, key);
    if (key[0] != '-') return is_abbrev(word, key) >= 1;
    if (word[0] != '-') return 0;
    // A lone "-" matches only the key "-".
    if (is_word_end(word[1])) return is_word_end(key[1]);
    // With XIRR_KEY_ABBREV a dashed key needs the word's rest to start the key's rest: "-f" and
    // "-for" match "-force", while "-fz" and "--f" do not.
    for (int i = 1; !is_word_end(word[i]); i++) {
        if (i >= XIRR_WORD_COMPARE_LIMIT - 1) return 0;
        if (is_word_end(key[i]) || fold(word[i]) != fold(key[i])) return 0;
    }
    return 1;
}

int extract_keyword(const char *text, xirr_fixed_string *result, const char *key, int flags)
{
    if (!result) return 0;
    result->clear();
    if (!text || !key) return 0;

    if ((flags & (XIRR_KEY_FIRST | XIRR_KEY_ANY)) && keyword_matches(text, key, flags)) {
        // The first word matched, so result gets everything after it. When nothing follows, result
        // stays empty and the call still returns 1.
        const char *rest = next_arg(text);
        if (rest) result->append(rest);
        return 1;
    }
    if (flags & (XIRR_KEY_LAST | XIRR_KEY_ANY)) {
        const char *last = last_arg(text);
        if (keyword_matches(last, key, flags)) {
            const char *end = last;
            while (end > text && (end[-1] == ' ' || end[-1] == '\t')) end--;
            result->append_bytes(text, (int)(end - text));
            return 1;
        }
    }
    if (flags & XIRR_KEY_ANY) {
        // Rebuilds the text word by word, with single spaces between the words kept before the
        // match; the rest after the match is appended unchanged. For example "a  -f  b c" with key
        // "-force" and XIRR_KEY_ABBREV gives "a b c".
        result->copy_word(text);
        for (const char *w = next_arg(text); w; w = next_arg(w)) {
            if (keyword_matches(w, key, flags)) {
                const char *rest = next_arg(w);
                if (rest) {
                    result->append(" ");
                    result->append(rest);
                }
                return 1;
            }
            result->append(" ");
            result->copy_word(w);
        }
        return 0;
    }
    return 0;
}

const char *extract_option(xirr_fixed_string *text, xirr_fixed_string *scratch, const char *key, int *flag)
{
    if (flag) *flag = 0;
    if (!text || !scratch || text->size() == 0) return nullptr;
    if (!extract_keyword(text->text, scratch, key, XIRR_KEY_ANY | XIRR_KEY_ABBREV)) return text->text;
    if (flag) *flag = 1;
    // The option was found but nothing remained: NULL, not an empty string, although *flag is 1.
    return scratch->size() ? scratch->text : nullptr;
}

const char *extract_force_option(xirr_fixed_string *text, xirr_fixed_string *scratch, int *flag)
{
    return extract_option(text, scratch, "-force", flag);
}

void remove_keywords(const char *text, xirr_fixed_string *result, const char *keys)
{
    if (!result) return;
    // result is appended to, not cleared, so earlier contents stay in front.
    result->append(text);
    if (!keys) return;
    // Extraction reads result while it writes a fresh string, so it needs a scratch copy.
    xirr_fixed_string scratch;
    for (const char *k = first_word(keys); k; k = next_arg(k)) {
        while (extract_keyword(result->text, &scratch, k, XIRR_KEY_ANY)) *result = scratch;
    }
}

// ---- [other utilities] --------------------------------------------------------------------------

int is_wildcard_match(const char *text, const char *pattern)
{
    if (!text || !pattern) return 0;
    // An empty text matches every pattern.
    if (!*text) return 1;
    // The part before the first '*': text running out there counts as a match.
    while (*pattern && *pattern != '*') {
        if (!*text) return 1;
        if (*text != *pattern) return 0;
        text++;
        pattern++;
    }
    // A pattern without '*' must consume the whole text: "ab" against "ab" gives 1, "abc" against
    // "ab" gives 0.
    if (!*pattern) return *text == 0;

    // Classic two-pointer glob: on a mismatch, let the last '*' swallow one more character.
    // Each text position is revisited at most once per star, so the cost stays polynomial.
    const char *star = nullptr;
    const char *star_text = nullptr;
    // Trace of "abcbd" against "a*bd": after the prefix, star marks "bd" and text "bcbd". 'b'
    // matches, then 'd' fails on 'c', so star retries from "cbd", then from "bd", which matches to
    // the end.
    while (*text) {
        if (*pattern == '*') {
            while (*pattern == '*') pattern++;
            // A trailing star takes whatever text is left.
            if (!*pattern) return 1;
            star = pattern;
            star_text = text;
        } else if (*pattern && *pattern == *text) {
            pattern++;
            text++;
        } else if (star) {
            pattern = star;
            text = ++star_text;
        } else {
            return 0;
        }
    }
    while (*pattern == '*') pattern++;
    return *pattern == 0;
}

int safe_strcpy(char *dest, const char *src, int dest_size)
{
    if (!dest) {
        xirr_warning("Error in safe_strcpy(), NULL dest.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    if (dest_size < 1) {
        xirr_warning("Error in safe_strcpy(), dest too short.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    if (!src) {
        dest[0] = 0;
        xirr_warning("Error in safe_strcpy(), NULL src.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    // Copies at most dest_size bytes, NUL included. With dest_size 4 and src "abcd" no NUL
    // arrives, so the last byte is overwritten, giving "abc" and 0.
    for (int i = 0; i < dest_size; i++) {
        dest[i] = src[i];
        if (!src[i]) return 1;
    }
    dest[dest_size - 1] = 0;
    xirr_warningf(XIRR_WARN_MISUSE, XIRR_SUB_GENERAL, "Error in safe_strcpy(), src overflow. String was: ->%s<-", src);
    return 0;
}

static size_t word_length(const char *w)
{
    size_t n = 0;
    while (!is_word_end(w[n])) n++;
    return n;
}

const char *add_remove_keyword_line(const char *keyword, char **list)
{
    if (!keyword || !list) {
        xirr_warning("Error in add_remove_keyword_line(), null dest?", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return nullptr;
    }
    // The comparison folds case, so "null" deletes the list too.
    if (is_same_word(keyword, "NULL")) {
        if (!*list) return "List is already empty.";
        xirr_free_and_null(list);
        return "List deleted.";
    }
    if (*list && is_word_in_list(keyword, *list)) {
        // Dropping words and blanks never lengthens the list, so the old length plus the NUL
        // always fits. Kept words are rejoined with single spaces, and every copy of keyword goes.
        size_t cap = strlen(*list) + 1;
        char *kept = (char *)malloc(cap);
        if (!kept) {
            xirr_warning("Error in add_remove_keyword_line(), out of memory.", XIRR_WARN_RESOURCE,
                         XIRR_SUB_GENERAL);
            return nullptr;
        }
        size_t used = 0;
        for (const char *w = first_word(*list); w; w = next_arg(w)) {
            if (is_same_word(keyword, w)) continue;
            size_t n = word_length(w);
            if (used) kept[used++] = ' ';
            memcpy(kept + used, w, n);
            used += n;
        }
        kept[used] = 0;
        xirr_free_and_null(list);
        // An emptied list is not kept as an empty string; the buffer is freed.
        if (used) *list = kept;
        else free(kept);
        return "Keyword removed.";
    }
    // Only keyword's first word is added: "foo bar" adds "foo".
    size_t n = word_length(keyword);
    size_t old = *list ? strlen(*list) : 0;
    // Room for keyword, a space and the old list, and the NUL. Keyword "foo" with old list "bar
    // baz" needs 3 + 8 + 1 = 12 bytes, giving "foo bar baz" with the new word first.
    char *fresh = (char *)malloc(n + (old ? old + 1 : 0) + 1);
    if (!fresh) {
        xirr_warning("Error in add_remove_keyword_line(), out of memory.", XIRR_WARN_RESOURCE, XIRR_SUB_GENERAL);
        return nullptr;
    }
    memcpy(fresh, keyword, n);
    if (old) {
        fresh[n] = ' ';
        memcpy(fresh + n + 1, *list, old);
        n += old + 1;
    }
    fresh[n] = 0;
    free(*list);
    *list = fresh;
    return "Keyword added.";
}

char *xirr_strdup(const char *text)
{
    if (!text) return nullptr;
    // The size includes the NUL, so a single memcpy copies the terminator too; a failed malloc
    // gives NULL.
    size_t n = strlen(text) + 1;
    char *copy = (char *)malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

int xirr_hex_digit_value(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // Both cases map alike: 'a' and 'A' give 10, 'f' and 'F' give 15.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
