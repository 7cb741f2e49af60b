// kinds.inl - inline definitions in a file of its own.

void xirr_probe_inl(char *a) { strcat(a, "x"); }
