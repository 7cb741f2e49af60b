// kinds_c.c - a C source: read like the others.
#include <string.h>

void probe_c(char *a, const char *b) { strcpy(a, b); }
