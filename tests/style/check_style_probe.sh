#!/usr/bin/env bash
# check_style_probe.sh - runs the style checker over the probe fixture and expects exactly the findings
# listed in probe_expected.txt ("file:line: rule"), so a rule that stops matching (or starts matching
# what it should not) fails the test command.
#
# The probe (tests/style/probe/) is laid out like the repository's top: core/, audio/, widgets/,
# panels/, client/, tests/ and tools/, with extras/, a folder that is neither a layer nor outside them.
# It is copied with the checker to a temporary folder made a git repository, so the checker runs there
# exactly as the test command runs it over the tree (files from git, headers found among the five
# folders). The long files are written here rather than kept: 400 lines without an index (a finding),
# 399 lines (none), 400 lines with an index (none) and a 400-line test (none); so are the two files
# with CRLF line ends and a symbolic link. core/not_added.cpp is left out of git's index (the checker must see it all the
# same), and a build folder that .gitignore keeps out holds a banned call the checker must not see.
#
# Usage: check_style_probe.sh [checker]   (the repository's scripts/check_style.sh when not given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checker=${1:-$here/../../scripts/check_style.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts"
cp "$checker" "$work/scripts/check_style.sh"
cp -R "$here/probe/." "$work/"

# The first line, then filler lines up to a total of $2 lines.
long_file() {
  local path=$1 total=$2 first=$3
  { printf '%s\n' "$first"; for ((i = 2; i <= total; i++)); do printf 'int filler_%d;\n' "$i"; done; } >"$work/$path"
}
long_file core/long_no_index.cpp 400 "// long_no_index.cpp - 400 lines and no index."
long_file core/short_enough.cpp 399 "// short_enough.cpp - 399 lines: no index needed."
long_file tests/long_test.cpp 400 "// long_test.cpp - a test of 400 lines: tests are read top to bottom."
{
  printf '%s\n' "// long_with_index.cpp - 400 lines that open with an index." "//" "// Index:" \
    "//   [all]  everything" \
    "// ---- [all] --------------------------------------------------------------------------------------"
  for ((i = 6; i <= 400; i++)); do printf 'int filler_%d;\n' "$i"; done
} >"$work/core/long_with_index.cpp"

# CRLF line ends, written here so that no tool on the way turns them into LF: a header with a right
# index and marker (no finding), and a file with a marker short of column 100 and a banned call split by
# a continuation (a finding each).
marker() { local line="// ---- [$1] "; while [ "${#line}" -lt 100 ]; do line+=-; done; printf '%s' "$line"; }
printf '%s\r\n' "// crlf_clean.h - CRLF line ends, a right index and marker." "//" "// Index:" \
  "//   [all]  everything" "#pragma once" "" "$(marker all)" "int xirr_crlf_value();" >"$work/widgets/crlf_clean.h"
printf '%s\r\n' "// crlf_findings.cpp - CRLF line ends, a short marker and a banned call split by a continuation." \
  "// ---- [short] ----" 'void xirr_crlf(char *a) { strc\' 'py(a, "x"); }' >"$work/widgets/crlf_findings.cpp"

# A symbolic link in a layer to another layer's header (a finding), made here like the files above.
ln -s ../client/probe_client.h "$work/panels/probe_link.h"

mkdir -p "$work/build-probe"
printf '%s\n' '/build*/' >"$work/.gitignore"
printf '%s\n' '// ignored.cpp - in an ignored build folder.' 'void probe_ignored(char *a) { gets(a); }' \
  >"$work/build-probe/ignored.cpp"

(cd "$work" && git init -q . && git add -A -- . ':!core/not_added.cpp')
status=0
(cd "$work" && bash scripts/check_style.sh) >"$work/output.txt" 2>&1 || status=$?

# The findings as "file:line: rule", and the expected ones without comments and blank lines.
sed -n 's/^\([^:]*:[0-9][0-9]*: [a-z-]*\):.*/\1/p' "$work/output.txt" | sort >"$work/found.txt"
sed -e '/^#/d' -e '/^[[:space:]]*$/d' "$here/probe_expected.txt" | sort >"$work/expected.txt"

fail=0
if ! diff -u "$work/expected.txt" "$work/found.txt" >"$work/diff.txt"; then
  echo "check_style_probe: the findings differ from probe_expected.txt (- expected only, + found only):"
  cat "$work/diff.txt"
  fail=1
fi
if [ "$status" -ne 1 ]; then
  echo "check_style_probe: the checker ended $status, not 1 (findings)"
  fail=1
fi
count=$(wc -l <"$work/expected.txt")
if ! grep -qx "check_style: $count finding(s)" "$work/output.txt"; then
  echo "check_style_probe: the checker's closing line does not count $count finding(s)"
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  echo "--- the checker's output:"
  cat "$work/output.txt"
  exit 1
fi
echo "check_style_probe: $count finding(s), as expected"
