// kinds.hh - a header of another kind.
#pragma once

inline void probe_hh(char *a) { gets(a); }
