// kinds.cxx - a source of another kind.
#include <cstdio>

void *probe_cxx() { return popen("true", "r"); }
