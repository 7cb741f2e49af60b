// builtins.cpp - the compiler's builtin and the C library's checking spellings of banned calls, beside
// builtins and longer names that are no banned call.
#include "probe_base.h"

void probe_builtins(char *to, const char *from, int n)
{
    __builtin_strcpy(to, from);
    __builtin___sprintf_chk(to, 0, (unsigned long)n, "%s", from);
    __strcpy_chk(to, from, (unsigned long)n);
    __builtin_strcat(to, from);
    __builtin_memcpy(to, from, 4);
    __builtin___snprintf_chk(to, (unsigned long)n, 0, (unsigned long)n, "%s", from);
    int strcpy_count = __builtin_ctz((unsigned)n) + (int)__builtin_strlen(from);
    (void)strcpy_count;
}
