#!/usr/bin/env bash
# check_style.sh - checks the rules of docs/STYLE.md that a script can check, over every C++ file git
# knows of (or the files named on the command line). Prints one line per finding, "file:line: rule:
# what", and ends 1 when there is any, 0 when there is none. The test command runs it first.
#
# The rules:
#   first-line   a file opens with "// <its own file name> - ..."
#   marker       a section marker is "// ---- [name] " padded with dashes to column 100 (a class's
#                members' markers are indented and padded to the same column)
#   index        an index opens with "// Index:" and lists "//   [name]  text" lines, each naming a
#                marker of the same file ("[SECTION]" is not a name)
#   banned-call  strcpy, strncpy, sprintf, vsprintf, strcat, gets, system, popen: the fixed-buffer
#                helpers and posix_spawnp say why (docs/STYLE.md)
#   level-guard  "if (xirr_debug_level ...)" outside the debug log: XIRR_LOG checks the level itself,
#                so a guard is only for a log call whose argument costs work to prepare, and then says so
#                on its line: "// style: level guard (what it builds)"
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
[ "${#files[@]}" -gt 0 ] || exit 0

awk '
function finding(rule, what) { printf "%s:%d: %s: %s\n", FILENAME, FNR, rule, what; found++ }
# The line with string and character literals blanked and any // comment cut, for the call checks.
function code_of(s,    t) {
    t = s
    gsub(/\\./, "", t)
    gsub(/"[^"]*"/, "\"\"", t)
    gsub(/'"'"'[^'"'"']*'"'"'/, "0", t)
    sub(/\/\/.*/, "", t)
    return t
}
FNR == 1 {
    if (NR > 1) end_file()
    this_file = FILENAME
    base = FILENAME; sub(/.*\//, "", base)
    if (index($0, "// " base " - ") != 1) finding("first-line", "the file should open with \"// " base " - ...\"")
    delete markers; delete listed; delete listed_line; nlisted = 0
    in_index = 0; in_block = 0
    log_file = (FILENAME ~ /(^|\/)core\/debug_log\.(cpp|h)$/)
}
{
    line = $0
    # Block comments hold no markers and no calls.
    if (in_block) { if (index(line, "*/")) in_block = 0; next }
    if (line ~ /^[ \t]*\/\*/ && !index(line, "*/")) { in_block = 1; next }

    # Index: the heading, then its lines.
    if (in_index) {
        if (line ~ /^\/\/   \[[^]]*\]/) {
            name = line; sub(/^\/\/   \[/, "", name); sub(/\].*/, "", name)
            if (name == "SECTION") finding("index", "an index line names its marker: \"//   [name]  text\", not \"[SECTION] name\"")
            else { listed[++nlisted] = name; listed_line[nlisted] = FNR }
            next
        }
        if (line ~ /^\/\/ *\[/) finding("index", "an index line is \"//   [name]  text\" (three spaces before the name)")
        in_index = 0
    }
    if (FNR <= 40 && line ~ /^\/\/ *(Index|Sections|Contents)( [^:]*)?:[ \t]*$/ && line !~ /^\/\/ Index of the implementation files:$/) {
        if (line != "// Index:") finding("index", "an index opens with \"// Index:\"")
        in_index = 1
        next
    }

    # Section markers.
    if (line ~ /^[ \t]*\/\/ *[-=][-=][-=]+ *\[/ || line ~ /^[ \t]*\/\/ *\[SECTION\]/) {
        if (line !~ /^[ ]*\/\/ ---- \[[^]]+\] -+$/) finding("marker", "a marker is \"// ---- [name] \" and dashes")
        else if (length(line) != 100) finding("marker", "a marker ends at column 100 (this one at " length(line) ")")
        name = line; sub(/^[^[]*\[/, "", name); sub(/\].*/, "", name)
        markers[name] = 1
        next
    }

    code = code_of(line)
    if (code ~ /(^|[^A-Za-z0-9_.>:])(strcpy|strncpy|sprintf|vsprintf|strcat|gets|system|popen)[ \t]*\(/) {
        match(code, /(strcpy|strncpy|sprintf|vsprintf|strcat|gets|system|popen)[ \t]*\(/)
        finding("banned-call", substr(code, RSTART, RLENGTH - 1) " (use the fixed-buffer helpers, or posix_spawnp without a shell)")
    }
    if (!log_file && code ~ /if[ \t]*\(.*xirr_debug_level/ && line !~ /\/\/ style: level guard \([^)]+\)/)
        finding("level-guard", "XIRR_LOG checks the level itself; a guard that prepares an argument says so: // style: level guard (...)")
}
function end_file(    i) {
    for (i = 1; i <= nlisted; i++)
        if (!(listed[i] in markers)) {
            printf "%s:%d: index: [%s] has no marker \"// ---- [%s] ...\" in the file\n", this_file, listed_line[i],
                   listed[i], listed[i]
            found++
        }
}
END {
    end_file()
    if (found) { printf "check_style: %d finding(s)\n", found; exit 1 }
}
' "${files[@]}"
