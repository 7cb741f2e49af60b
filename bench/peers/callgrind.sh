#!/usr/bin/env bash
# bench/peers/callgrind.sh - instructions per byte of server text through the real client, counted by
# callgrind (so the figure does not depend on the machine's load): morvane-sim's flood (as in run.sh)
# into one Quillet program under valgrind, then the instructions spent inside the reading
# (xirr_game_connection::poll and read_more, the tick's and the idle time's, with everything they call:
# TLS, framing, records, ANSI parsing, the text model) and in the whole process, each divided by the flood's bytes. The whole-process figure also
# holds start-up and painting.
#
#   bench/peers/callgrind.sh [--mb N] [--quillet PATH] [--sim PATH]
#
# Defaults: 5 MB, build/quillet and build/tools/sim/morvane-sim. Needs valgrind and Xvfb.
set -euo pipefail
bench_name=callgrind
. "$(dirname "$0")/../lib.sh"
mb=5
quillet="$here/build/quillet"
sim="$here/build/tools/sim/morvane-sim"
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb=$2; shift ;;
    --quillet) quillet=$2; shift ;;
    --sim) sim=$2; shift ;;
    *) echo "callgrind: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
bench_keep_work=${CALLGRIND_KEEP:-}
# A client still under valgrind at exit is killed outright.
bench_on_exit() { [ -n "$client_pid" ] && kill -9 "$client_pid" 2>/dev/null || true; }
bench_workdir callgrind
bench_start_xvfb
bench_start_sim "$sim" --mode flood --flood-mb "$mb" --seed 1 --flood-wait 600 --once --exit-after 1800 || exit 1
bench_fresh_home
HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
  QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" QUILLET_URL_OPENER=/bin/true \
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$quillet" >/dev/null 2>&1 &
client_pid=$!
result=$(bench_flood_result "$client_pid" 18000)
[ -n "$result" ] || { echo "callgrind: the flood did not finish" >&2; exit 1; }
callgrind_control -d "$client_pid" >/dev/null 2>&1
sleep 2
kill -9 "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
client_pid=
bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$result")
out=$(ls -t "$work"/callgrind.out* | head -1)
total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }')
# An older program has no read_more: its poll alone is the reading.
poll=$(callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
  awk '/xirr_game_connection::(poll|read_more)\(/ && !seen[$0 ~ /poll/]++ { gsub(",", "", $1); sum += $1 }
       END { print sum + 0 }')
awk -v b="$bytes" -v t="$total" -v p="$poll" -v q="$quillet" 'BEGIN {
  printf "callgrind %s: bytes=%d reading_ir=%s reading_ir_per_byte=%.1f process_ir=%s process_ir_per_byte=%.1f\n",
    q, b, p, p / b, t, t / b }'
