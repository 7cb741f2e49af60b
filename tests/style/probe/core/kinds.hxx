// kinds.hxx - a header of another kind.
#pragma once

inline void probe_hxx(char *a) { gets(a); }
