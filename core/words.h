// words.h - word walking, comparison, keyword extraction and small string utilities.
//
// A blank is a space, TAB or LF (not CR). A word ends at NUL, TAB, LF or space. Case-insensitive
// comparisons fold only 'A'..'Z'; a word of 400 or more characters never equals or matches anything.
// None of these throw; misuse is reported through xirr_warning and the documented result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fixed_string.h"

// 1 when text starts with a digit, "-digit" or "+"; stores the value (clamped to int) when value != NULL.
int is_number(const char *text, int32_t *value);
// Pointer to the next word after the current one, or NULL. NULL text logs and gives NULL.
const char *next_arg(const char *text);
char *next_arg(char *text);
// Like next_arg but on one line: only spaces skipped, LF/NUL before the next word gives NULL.
const char *next_arg_eol(const char *text);
char *next_arg_eol(char *text);
// Last word of text (the text itself when it holds one word or only blanks).
const char *last_arg(const char *text);
char *last_arg(char *text);

int is_same_word(const char *a, const char *b);
int is_abbrev(const char *word, const char *text);
int is_abbrev_min(const char *word, const char *full, int min_len);
int has_prefix(const char *text, const char *prefix);
int is_option_match(const char *option, const char *name);

int is_word_in_list(const char *word, const char *list);
int list_has_word(const char *list, const char *word);
int are_words_in_list(const char *list, const char *words);
int is_abbrev_in_list(const char *list, const char *word);
int are_abbrevs_in_list(const char *list, const char *words);
int is_abbrev_min_in_list(const char *word, const char *list, int min_len);

// Flags for keyword_matches/extract_keyword.
#define XIRR_KEY_FIRST  1
#define XIRR_KEY_LAST   2
#define XIRR_KEY_ANY    4
#define XIRR_KEY_ABBREV 8

int keyword_matches(const char *word, const char *key, int flags);
int extract_keyword(const char *text, xirr_fixed_string *result, const char *key, int flags);
const char *extract_option(xirr_fixed_string *text, xirr_fixed_string *scratch, const char *key, int *flag);
const char *extract_force_option(xirr_fixed_string *text, xirr_fixed_string *scratch, int *flag);
void remove_keywords(const char *text, xirr_fixed_string *result, const char *keys);

// Iterative: cost is linear in text times pattern, never exponential.
int is_wildcard_match(const char *text, const char *pattern);
// 1 when src fitted in dest_size bytes (NUL included); 0 with dest holding the cut copy otherwise.
int safe_strcpy(char *dest, const char *src, int dest_size);
// Adds or removes keyword in the heap list *list; returns a constant message, or NULL on misuse.
const char *add_remove_keyword_line(const char *keyword, char **list);
// Frees *p (a malloc'd block) and sets it to NULL when both are non-NULL.
template <class T> inline void xirr_free_and_null(T **p)
{
    if (p && *p) {
        free((void *)*p);
        *p = nullptr;
    }
}
// Heap copy (malloc) of text, or NULL for NULL.
char *xirr_strdup(const char *text);
