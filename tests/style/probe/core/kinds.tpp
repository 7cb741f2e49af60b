// kinds.tpp - a template's definitions in a file of its own.

void xirr_probe_tpp(char *a) { strcat(a, "x"); }
