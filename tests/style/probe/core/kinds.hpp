// kinds.hpp - a header of another kind.
#pragma once

inline void xirr_probe_hpp(char *a, const char *b) { strncpy(a, b, 4); }
