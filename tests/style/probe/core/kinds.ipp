// kinds.ipp - template bodies of another kind.

template <class T> void xirr_probe_ipp(char *a, T b) { vsprintf(a, "%d", b); }
