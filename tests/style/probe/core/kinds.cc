// kinds.cc - a source of another kind.
#include <cstdlib>

int probe_cc() { return system("true"); }
