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
here=$(cd "$(dirname "$0")/../.." && pwd)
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
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-callgrind.XXXXXX")
sim_pid=
client_pid=
xvfb_pid=
cleanup() {
  [ -n "$client_pid" ] && kill -9 "$client_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${CALLGRIND_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

"$sim" --mode flood --flood-mb "$mb" --seed 1 --flood-wait 600 --once --exit-after 1800 \
  --ca-file "$work/ca.pem" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 600); do grep -q '^morvane-sim ready' "$work/sim.log" && break; sleep 0.1; done
ready=$(grep '^morvane-sim ready' "$work/sim.log")
game_port=$(sed 's/.*game_port=\([0-9]*\).*/\1/' <<<"$ready")
web_port=$(sed 's/.*web_port=\([0-9]*\).*/\1/' <<<"$ready")
mkdir -m 700 "$work/home"
HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
  QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" QUILLET_URL_OPENER=/bin/true \
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$quillet" >/dev/null 2>&1 &
client_pid=$!
for _ in $(seq 1 18000); do
  grep -q '^flood bytes=' "$work/sim.log" && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
result=$(grep '^flood bytes=' "$work/sim.log" | head -1) || { echo "callgrind: the flood did not finish" >&2; exit 1; }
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
