// kinds.hh - a header of another kind.
#pragma once

inline void xirr_probe_hh(char *a) { gets(a); }
