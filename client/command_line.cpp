// command_line.cpp - reads the launcher flags from the command line.
#include "command_line.h"

#include "debug_log.h"
#include "words.h"

// One byte more than the 256 characters kept, for the terminator. As a global it starts zeroed, so
// it stays empty until a flag sets it.
char launcher_version[257];

static void set_launcher_version(const char *text)
{
    // Cut to 256 characters by choice: a long version string is still shown, shortened.
    safe_strcpy(launcher_version, text, (int)sizeof launcher_version);
}

void xirr_process_command_line(int argc, const char *const *argv)
{
    for (int i = 0; i < argc; i++) {
        // A null entry in argv is read as empty text, so the logging and word checks never follow
        // a null pointer.
        const char *arg = argv[i] ? argv[i] : "";
        if (i == 0) {
            XIRR_LOG(2, "DEBUG - Command line executable name:  %s\n", arg);
        } else if (is_same_word(arg, "-l")) {
            XIRR_LOG(2, "DEBUG - Command line launcher flag:    %s\n", arg);
            // A "-l" with nothing after it changes nothing. Otherwise its value is consumed here,
            // so the loop never treats it as a flag. Later flags overwrite earlier ones: "-l 2.1
            // -n" ends with the old-launcher text.
            if (i + 1 < argc) {
                i++;
                const char *version = argv[i] ? argv[i] : "";
                XIRR_LOG(2, "DEBUG - Command line launcher version: %s\n", version);
                set_launcher_version(version);
            }
        } else if (is_same_word(arg, "-n")) {
            XIRR_LOG(2, "DEBUG - Command line old launcher:     %s\n", arg);
            set_launcher_version("(old style launcher)");
        } else {
            XIRR_LOG(2, "DEBUG - Unknown command line arg:      %s\n", arg);
        }
    }
}
