// kinds.hxx - a header of another kind.
#pragma once

inline void xirr_probe_hxx(char *a) { gets(a); }
