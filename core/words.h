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
#include "free_and_null.h"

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

// Single words (a NULL argument gives 0).
// 1 when the words at a and b are equal ignoring case.
int is_same_word(const char *a, const char *b);
// Length of word when it equals the start of text ignoring case (text may go on); 0 otherwise or empty.
int is_abbrev(const char *word, const char *text);
// is_abbrev, but only when that length is at least min_len, min_len < 1, or word is all of full's word.
int is_abbrev_min(const char *word, const char *full, int min_len);
// 1 when prefix (case-sensitive; "" included) starts text.
int has_prefix(const char *text, const char *prefix);
// 1 when option ("-f", "--a") names name ("foo", "--all"): same dashes, then a prefix of name's rest.
int is_option_match(const char *option, const char *name);

// Lists are words separated by blanks. 1 when found (every one found for the "are_" forms); 0 otherwise
// and for NULL arguments, except that are_abbrevs_in_list gives 1 for NULL words.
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

// 1 when word stands for key: "--key" for a key "-key", else equal, or with XIRR_KEY_ABBREV a prefix.
int keyword_matches(const char *word, const char *key, int flags);
// Removes the first word matching key at the places flags allow; result (cleared first) gets the rest.
// 1 when found and removed; 0 otherwise (with XIRR_KEY_ANY result then holds the words it copied).
int extract_keyword(const char *text, xirr_fixed_string *result, const char *key, int flags);
// Option key anywhere, abbreviations allowed. Not found: *flag 0 and text's own characters come back.
// Found: *flag 1 and scratch's characters, or NULL when nothing remains. NULL or empty text: NULL, *flag 0.
// flag may be NULL. The pointer returned is into text or scratch (the caller's).
const char *extract_option(xirr_fixed_string *text, xirr_fixed_string *scratch, const char *key, int *flag);
const char *extract_force_option(xirr_fixed_string *text, xirr_fixed_string *scratch, int *flag);
// Appends text (NULL as "(null)") to result, then removes every occurrence of each word of keys.
void remove_keywords(const char *text, xirr_fixed_string *result, const char *keys);

// Iterative: cost is linear in text times pattern, never exponential.
int is_wildcard_match(const char *text, const char *pattern);
// 1 when src fitted in dest_size bytes (NUL included); 0 with dest holding the cut copy otherwise.
int safe_strcpy(char *dest, const char *src, int dest_size);
// Adds or removes keyword in the heap list *list (malloc'd, owned by the caller, may be NULL); "NULL"
// deletes the list. Returns a constant message, or NULL on misuse (logged).
const char *add_remove_keyword_line(const char *keyword, char **list);
// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other byte. Cannot fail.
int xirr_hex_digit_value(int c);
// Heap copy (malloc) of text, or NULL for NULL.
char *xirr_strdup(const char *text);
