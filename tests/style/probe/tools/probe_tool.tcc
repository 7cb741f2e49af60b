// probe_tool.tcc - a tool's template definitions: outside the layers, a C++ file is read all the same.

void probe_tool_tcc(char *a) { strcpy(a, "x"); }
