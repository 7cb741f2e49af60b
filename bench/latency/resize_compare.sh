#!/usr/bin/env bash
# bench/latency/resize_compare.sh - the resize case of bench/latency/run.sh for this tree and an earlier
# commit side by side, KildClient beside them, on the quiet machine and again with busy loops on the
# same cores, in one command; then one table of what the player saw (the reader's figures) and what the
# client measured inside.
#
#   bench/latency/resize_compare.sh [--before COMMIT] [--runs N] [--busy N] [--loaded-period-ms N] [--client-cpu LIST]
#                                   [--server-cpu LIST] [--cpus LIST] [--build-cpus LIST]
#                                   [--wm openbox|none]... [--log FILE] [--tables-only]
#
# --before (default 100caea) is built from `git archive` into build-before-COMMIT/ (ignored by git) with
# this tree's measuring tools (bench/latency/*.cpp, bench/CMakeLists.txt), and this tree into build-rel/,
# both RelWithDebInfo with the benchmarks, on --build-cpus (default: all but the last two cores).
# Every client (Quillet before and after, KildClient) runs alone on --client-cpu (default 6), and the X
# server, the window manager, morvane-sim and the reader on --server-cpu (default 7), as a player's
# desktop runs them: the X server's share of every paint on a core of its own, not taken from the
# client's. The loaded turn adds --busy loops (default 4), half on each of the two, and gives each
# resize --loaded-period-ms (default 1500; quiet 600) before the next, so a slow new layout is timed
# rather than cut off at the period. --cpus LIST instead
# holds everything together to LIST (the setup of the figures before 2026-12-14). Each --wm (default
# none and openbox; several may be given) runs --runs rounds (default 3) quiet and as many loaded, the
# three clients taking turns in each round. The whole log goes to --log (default
# $TMPDIR/quillet-resize-compare.log); --tables-only prints the tables of that log again, running nothing.
#
# The table has, per client and load, the median and the range over the rounds of: the wait for the new
# layout at the first growth to 1500x960 and the longest time the text stood still then, the same for
# the later growths and for the shrinks (each the round's longest), the trickle's own gap (how often the
# client shows new text when nothing else happens), the reader's own longest time between two polls (a
# poll waits for the X server: a gap no longer than it says as much of the server as of the client), and
# for Quillet the in-process wait from the resize to the end of the main display's first paint at the
# new size (first and later) and the longest key echo after a resize. Below it, each round's longest
# still time at the first growth and at any growth, client beside client.
# The figures are measurements that depend on the machine and its load, never pass or fail.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
before=100caea
runs=3
busy=4
loaded_period=1500
cpus=
client_cpu=6
server_cpu=7
last=$(($(nproc) - 3))
build_cpus="0-$((last > 0 ? last : 0))"
wms=()
tables_only=
log="${TMPDIR:-/tmp}/quillet-resize-compare.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift ;;
    --runs) runs=$2; shift ;;
    --busy) busy=$2; shift ;;
    --loaded-period-ms) loaded_period=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --client-cpu) client_cpu=$2; shift ;;
    --server-cpu) server_cpu=$2; shift ;;
    --build-cpus) build_cpus=$2; shift ;;
    --wm) wms+=("$2"); shift ;;
    --log) log=$2; shift ;;
    --tables-only) tables_only=1 ;;
    *) echo "resize_compare: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#wms[@]} -gt 0 ] || wms=(none openbox)

if [ -z "$tables_only" ]; then
  "$here/scripts/setup.sh" kildclient openbox >&2

  bench_build_after frame_latency visible_gap morvane-sim
  after=$after_build
  bench_build_before "$before" frame_latency
  old=$before_build

  # Where the runs go: everything on --cpus, or the client apart from the rest.
  if [ -n "$cpus" ]; then
    place=(taskset -c "$cpus")
    split=()
    where="all on cores $cpus"
  else
    place=()
    split=(--client-cpu "$client_cpu" --server-cpu "$server_cpu")
    where="client on core $client_cpu; X server, wm, sim and reader on core $server_cpu"
  fi

  : >"$log"
  for wm in "${wms[@]}"; do
    for load in 0 "$busy"; do
      echo "== wm $wm busy $load ($where), $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
      "${place[@]}" "$here/bench/latency/run.sh" --build "$after" --build "$old" --case resize \
        --runs "$runs" --wm "$wm" --busy "$load" --period-ms "$([ "$load" = 0 ] && echo 600 || echo "$loaded_period")" \
        "${split[@]}" |
        sed "s|$after|after|; s|$old|before|; s|^|wm=$wm busy=$load |" | tee -a "$log"
      echo "== done, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
    done
  done
fi

# The table: one row per window manager, load and client.
echo
echo "| wm | busy | client | new layout at the first growth ms | text still then ms | later growths ms (layout / still) | shrinks, text still ms | trickle gap median ms | reader's longest poll gap ms | in-process first / later ms | key echo max ms |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
awk "$bench_awk_stats"'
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

# Round by round: the longest time the text stood still at the first growth, and at any growth (first or
# later), each client beside the others in the same round.
echo
echo "| wm | busy | round | first growth, still ms: after / before / KildClient | any growth, still ms: after / before / KildClient |"
echo "|---|---|---|---|---|"
awk "$bench_awk_stats"'
function or_dash(v) { return v == "" ? "-" : v }
/^wm=.* round / {
  split($0, parts, ":"); split(parts[1], head, " ")
  key = substr(head[1], 4) "|" substr(head[2], 6) "|" head[5]
  if (!(key in seen)) { seen[key] = 1; order[++rows] = key }
  client = head[6] == "after" || head[6] == "before" ? head[6] : "peer"
  first = field("first_growth_gap_ms"); later = field("later_growth_gap_max_ms")
  any = first
  if (later != "" && (any == "" || later + 0 > any + 0)) any = later
  f[key "|" client] = first; a[key "|" client] = any
}
END {
  for (r = 1; r <= rows; r++) {
    k = order[r]; split(k, c, "|")
    printf "| %s | %s | %s | %s / %s / %s | %s / %s / %s |\n", c[1], c[2], c[3], or_dash(f[k "|after"]),
      or_dash(f[k "|before"]), or_dash(f[k "|peer"]), or_dash(a[k "|after"]), or_dash(a[k "|before"]), or_dash(a[k "|peer"])
  }
}' "$log"
