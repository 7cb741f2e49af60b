// command_line.h - the client's command line: "-l VERSION" (launcher version) and "-n" (old launcher).
#pragma once

// At most 256 characters; shown by the version command. Empty at start-up.
extern char launcher_version[257];

// Walks the arguments (8-bit text; argv[0] is the program's path), sets launcher_version and logs each
// argument at debug level 2 and above. Unknown arguments are only logged. Cannot fail.
void xirr_process_command_line(int argc, const char *const *argv);
