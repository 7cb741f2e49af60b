#!/usr/bin/env bash
# check_style.sh - checks the rules of docs/STYLE.md that a script can check, over every C++ file git
# knows of (or the files named on the command line). Prints one line per finding, "file:line: rule:
# what", and ends 1 when there is any, 0 when there is none. The test command runs it first.
#
# The rules:
#   first-line   a file opens with "// <its own file name> - ..."
#   marker       a section marker is "// ---- [name] " padded with dashes to column 100 (a class's
#                members' markers are indented and padded to the same column); a line that looks like a
#                marker in another spelling ("// -- name --", "// ---- name ----", "// [name] ----",
#                "// === [name] ===") is a finding too
#   index        an index opens with "// Index:" and lists "//   [name]  text" lines, each naming a
#                marker of the same file ("[SECTION]" is not a name)
#   long-file    a file of 400 lines or more opens with an index (tests/ and bench/ are lists of cases
#                read top to bottom, and are not held to it)
#   banned-call  strcpy, strncpy, sprintf, vsprintf, strcat, gets, system, popen, called plainly or as
#                std::name or ::name: the fixed-buffer helpers and posix_spawnp say why (docs/STYLE.md)
#   level-guard  "if (xirr_debug_level ...)" outside the debug log: XIRR_LOG checks the level itself,
#                so a guard is only for a log call whose argument costs work to prepare, and then says so
#                on its line: "// style: level guard (what it builds)"
#   layer        a library file includes only headers of its own layer and the layers below it:
#                core <- {audio, widgets} <- panels <- client, and audio <- client. A header is found by
#                its file name among the five folders' headers; tests, bench, fuzz, tools and assets are
#                outside the layers.
#
# tests/style/probe/ is left out of the run over the tree: it holds one violation of each rule on
# purpose, and tests/style/check_style_probe.sh runs this script over it and expects exactly those.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:tests/style/probe/')
fi
[ "${#files[@]}" -gt 0 ] || exit 0
# The libraries' headers, for the layer rule (always the whole tree's, whichever files are checked).
headers=$(git ls-files 'core/*.h' 'audio/*.h' 'widgets/*.h' 'panels/*.h' 'client/*.h' | tr '\n' ' ')

awk -v headers="$headers" '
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
# The layer a path belongs to (its first folder), or "" outside the libraries.
function layer_of(path,    top) {
    top = path; sub(/\/.*/, "", top)
    return (top in may_include) ? top : ""
}
BEGIN {
    # Which layers each layer may include.
    may_include["core"] = " core "
    may_include["audio"] = " core audio "
    may_include["widgets"] = " core widgets "
    may_include["panels"] = " core widgets panels "
    may_include["client"] = " core audio widgets panels client "
    n = split(headers, list, " ")
    for (i = 1; i <= n; i++) {
        base = list[i]; sub(/.*\//, "", base)
        header_layer[base] = layer_of(list[i])
    }
}
FNR == 1 {
    if (NR > 1) end_file()
    this_file = FILENAME
    base = FILENAME; sub(/.*\//, "", base)
    if (index($0, "// " base " - ") != 1) finding("first-line", "the file should open with \"// " base " - ...\"")
    delete markers; delete listed; delete listed_line; nlisted = 0
    in_index = 0; in_block = 0; has_index = 0
    log_file = (FILENAME ~ /(^|\/)core\/debug_log\.(cpp|h)$/)
    file_layer = layer_of(FILENAME)
    held_to_index = (FILENAME !~ /^(tests|bench)\//)
}
{
    line = $0
    lines = FNR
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
        else has_index = 1
        in_index = 1
        next
    }

    # Section markers, and lines spelled nearly like one: two or more dashes (or =) before a bracket
    # or before a text that ends in two or more of them, or a bracketed name followed by them.
    if (line ~ /^[ \t]*\/\/ *[-=][-=]+ *\[/ || line ~ /^[ \t]*\/\/ *\[SECTION\]/ ||
        line ~ /^[ \t]*\/\/ *[-=][-=]+ *[^-= \t].*[-=][-=] *$/ || line ~ /^[ \t]*\/\/ *\[[^]]+\] *[-=][-=]/) {
        if (line !~ /^[ ]*\/\/ ---- \[[^]]+\] -+$/) finding("marker", "a marker is \"// ---- [name] \" and dashes")
        else if (length(line) != 100) finding("marker", "a marker ends at column 100 (this one at " length(line) ")")
        name = line
        if (index(name, "[")) { sub(/^[^[]*\[/, "", name); sub(/\].*/, "", name); markers[name] = 1 }
        next
    }

    code = code_of(line)
    if (code ~ /(^|[^A-Za-z0-9_.>:])((std)?::)?(strcpy|strncpy|sprintf|vsprintf|strcat|gets|system|popen)[ \t]*\(/) {
        match(code, /((std)?::)?(strcpy|strncpy|sprintf|vsprintf|strcat|gets|system|popen)[ \t]*\(/)
        finding("banned-call", substr(code, RSTART, RLENGTH - 1) " (use the fixed-buffer helpers, or posix_spawnp without a shell)")
    }
    if (!log_file && code ~ /if[ \t]*\(.*xirr_debug_level/ && line !~ /\/\/ style: level guard \([^)]+\)/)
        finding("level-guard", "XIRR_LOG checks the level itself; a guard that prepares an argument says so: // style: level guard (...)")
    if (file_layer != "" && line ~ /^[ \t]*#[ \t]*include[ \t]*"/) {
        included = line; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
        wanted = layer_of(included)
        if (wanted == "") { wanted = included; sub(/.*\//, "", wanted); wanted = (wanted in header_layer) ? header_layer[wanted] : "" }
        if (wanted != "" && index(may_include[file_layer], " " wanted " ") == 0) {
            allowed = may_include[file_layer]; gsub(/^ | $/, "", allowed); gsub(/ /, ", ", allowed)
            finding("layer", "\"" included "\" belongs to " wanted "; " file_layer " includes only " allowed)
        }
    }
}
function end_file(    i) {
    for (i = 1; i <= nlisted; i++)
        if (!(listed[i] in markers)) {
            printf "%s:%d: index: [%s] has no marker \"// ---- [%s] ...\" in the file\n", this_file, listed_line[i],
                   listed[i], listed[i]
            found++
        }
    if (held_to_index && lines >= 400 && !has_index) {
        printf "%s:1: long-file: %d lines and no \"// Index:\" of its sections in the first 40 lines\n", this_file, lines
        found++
    }
}
END {
    if (NR > 0) end_file()
    if (found) { printf "check_style: %d finding(s)\n", found; exit 1 }
}
' "${files[@]}"
