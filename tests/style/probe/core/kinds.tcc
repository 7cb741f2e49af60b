// kinds.tcc - a template's definitions in a file of its own.

void xirr_probe_tcc(char *a) { strcat(a, "x"); }
