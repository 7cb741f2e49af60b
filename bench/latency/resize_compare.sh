#!/usr/bin/env bash
# bench/latency/resize_compare.sh - the resize case of bench/latency/run.sh for this tree and an earlier
# commit side by side, KildClient beside them, on the quiet machine and again with busy loops on the
# same cores, in one command; then one table of what the player saw (the reader's figures) and what the
# client measured inside.
#
#   bench/latency/resize_compare.sh [--before COMMIT] [--runs N] [--busy N] [--cpus LIST]
#                                   [--build-cpus LIST] [--wm openbox|none]... [--log FILE]
#
# --before (default 2ac7c3a) is built from `git archive` into build-before-COMMIT/ (ignored by git) with
# this tree's measuring tools (bench/latency/*.cpp, bench/CMakeLists.txt), and this tree into build-rel/,
# both RelWithDebInfo with the benchmarks, on --build-cpus (default: all but the last two cores). Every
# run is held to --cpus (default 6,7: the cores kept free of builds on the shared machine): Xvfb, the
# window manager, the clients, morvane-sim and the reader, and the --busy loops (default 8) of the loaded
# turn. Each --wm (default openbox; several may be given) runs --runs rounds (default 3) quiet and as
# many loaded, the three clients taking turns in each round. The whole log goes to --log (default
# $TMPDIR/quillet-resize-compare.log).
#
# The table has, per client and load, the median and the range over the rounds of: the wait for the new
# layout at the first growth to 1500x960 and the longest time the text stood still then, the same for
# the later growths and for the shrinks (each the round's longest), the trickle's own gap (how often the
# client shows new text when nothing else happens), the reader's own longest time between two polls (a
# poll waits for the X server: a gap no longer than it says as much of the server as of the client), and
# for Quillet the in-process wait from the resize to the end of the main display's first paint at the
# new size (first and later) and the longest key echo after a resize.
# The figures are measurements that depend on the machine and its load, never pass or fail.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
before=2ac7c3a
runs=3
busy=8
cpus=6,7
last=$(($(nproc) - 3))
build_cpus="0-$((last > 0 ? last : 0))"
wms=()
log="${TMPDIR:-/tmp}/quillet-resize-compare.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift ;;
    --runs) runs=$2; shift ;;
    --busy) busy=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --build-cpus) build_cpus=$2; shift ;;
    --wm) wms+=("$2"); shift ;;
    --log) log=$2; shift ;;
    *) echo "resize_compare: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#wms[@]} -gt 0 ] || wms=(openbox)

"$here/scripts/setup.sh" kildclient openbox >&2

# This tree.
after="$here/build-rel"
cmake -S "$here" -B "$after" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BENCH=ON >/dev/null
taskset -c "$build_cpus" cmake --build "$after" -j 4 --target frame_latency visible_gap morvane-sim >/dev/null

# The earlier commit, with this tree's measuring tools.
short=$(git -C "$here" rev-parse --short "$before")
old="$here/build-before-$short"
if [ ! -f "$old/src/CMakeLists.txt" ]; then
  rm -rf "$old/src"
  mkdir -p "$old/src"
  git -C "$here" archive "$before" | tar -x -C "$old/src"
fi
cp "$here"/bench/latency/*.cpp "$old/src/bench/latency/"
cp "$here/bench/CMakeLists.txt" "$old/src/bench/CMakeLists.txt"
# Names the tools use that an earlier tree spelled otherwise ("now then" a pair): the tools are given
# the earlier spelling where the earlier tree's headers do not declare the present one.
for pair in "xirr_char_config_setting char_config_setting"; do
  set -- $pair
  if ! grep -rqw "$1" "$old/src/core" "$old/src/client"; then
    sed -i "s/\b$1\b/$2/g" "$old"/src/bench/latency/*.cpp
  fi
done
cmake -S "$old/src" -B "$old/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BENCH=ON >/dev/null
taskset -c "$build_cpus" cmake --build "$old/build" -j 4 --target frame_latency >/dev/null

: >"$log"
for wm in "${wms[@]}"; do
  for load in 0 "$busy"; do
    echo "== wm $wm busy $load, $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
    taskset -c "$cpus" "$here/bench/latency/run.sh" --build "$after" --build "$old/build" --case resize \
      --runs "$runs" --wm "$wm" --busy "$load" | sed "s|$after|after|; s|$old/build|before|; s|^|wm=$wm busy=$load |" |
      tee -a "$log"
    echo "== done, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
  done
done

# The table: one row per window manager, load and client.
echo
echo "| wm | busy | client | new layout at the first growth ms | text still then ms | later growths ms (layout / still) | shrinks, text still ms | trickle gap median ms | reader's longest poll gap ms | in-process first / later ms | key echo max ms |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
awk '
function field(name,    i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
function stat(key,    n, i, j, t, v) {
  n = split(values[key], v, " ")
  if (n == 0 || values[key] == "") return "-"
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
  return (n % 2 ? v[(n + 1) / 2] : sprintf("%.1f", (v[n / 2] + v[n / 2 + 1]) / 2)) " (" v[1] "-" v[n] ")"
}
function add(key, value) { if (value != "" && value != "-1.0") values[key] = values[key] " " value }
/^wm=.* round / {
  split($0, parts, ":"); split(parts[1], head, " ")
  row = substr(head[1], 4) "|" substr(head[2], 6) "|" head[6]
  if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
  add(row "|fl", field("first_growth_layout_ms")); add(row "|fg", field("first_growth_gap_ms"))
  add(row "|ll", field("later_growth_layout_max_ms")); add(row "|lg", field("later_growth_gap_max_ms"))
  add(row "|sg", field("shrink_gap_max_ms")); add(row "|bg", field("baseline_gap_median_ms"))
  add(row "|echo", field("echo_max_ms")); add(row "|pg", field("poll_gap_max_ms"))
  if (match($0, /\(first [0-9.]+, later [0-9.]+\)/)) {
    split(substr($0, RSTART + 1, RLENGTH - 2), f, /[ ,]+/); add(row "|pf", f[2]); add(row "|pl", f[4])
  }
}
END {
  for (r = 1; r <= rows; r++) {
    k = order[r]; split(k, c, "|")
    printf "| %s | %s | %s | %s | %s | %s / %s | %s | %s | %s | %s / %s | %s |\n", c[1], c[2], c[3], stat(k "|fl"),
      stat(k "|fg"), stat(k "|ll"), stat(k "|lg"), stat(k "|sg"), stat(k "|bg"), stat(k "|pg"), stat(k "|pf"), stat(k "|pl"),
      stat(k "|echo")
  }
}' "$log"
