// not_added.cpp - a file not yet added to git: the checker sees it too.
#include <cstring>

void probe_not_added(char *a, const char *b) { strcat(a, b); }
