#!/usr/bin/env bash
# bench/latency/relogin.sh - the longest gap between paints of the main display while a character logs
# off and in again with a million lines of scrollback, in the real client against morvane-sim over
# loopback TLS. The sim logs "Kestrel Two" in, fills the main display with --lines lines of coloured
# text (default 999,900, about 60 bytes each: the display keeps at most a million lines and
# drops an eighth of them when a line more comes), then sends one line per 20 ms throughout: the
# "logoff" event among them, 100 ms later the "login" record of the same character (so the same font),
# and ends with "relogin end marker". The client is bench/latency/relogin_latency.cpp (the quillet program with a
# watch on its event loop); it prints one "relogin ..." line per run. With several --build options the
# builds take turns, round by round.
#
#   bench/latency/relogin.sh [--build DIR]... [--runs N] [--lines N]
#
# DIR is a build folder configured with -DQUILLET_BENCH=ON (default: build-rel); each must hold
# bench/relogin_latency, and the first one's tools/sim/morvane-sim plays the script. Needs no display:
# the runs share a private Xvfb. The figures are measurements, never pass or fail.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
builds=()
runs=3
lines=999900
while [ $# -gt 0 ]; do
  case "$1" in
    --build) builds+=("$(cd "$2" && pwd)"); shift ;;
    --runs) runs=$2; shift ;;
    --lines) lines=$2; shift ;;
    *) echo "relogin: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#builds[@]} -gt 0 ] || builds=("$here/build-rel")
for b in "${builds[@]}"; do
  [ -x "$b/bench/relogin_latency" ] || { echo "relogin: $b/bench/relogin_latency is not built" >&2; exit 1; }
done
sim="${builds[0]}/tools/sim/morvane-sim"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-relogin.XXXXXX")
sim_pid=
xvfb_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The script (format in tools/sim/sim_script.h): 500 lines to a step, the sim takes at most 10,000.
awk -v lines="$lines" 'BEGIN {
  print "wait 1500"
  print "record login Kestrel Two"
  print "wait 500"
  split("the rat bites you a narrow path leads north gold coins lie here wind howls", w, " ")
  srand(11)
  n = 0
  while (n < lines) {
    step = "send "
    for (k = 0; k < 500 && n < lines; k++) {
      for (j = 0; j < 7; j++) {
        if (rand() < 0.2) step = step "\\e[1m\\e[3" int(1 + rand() * 6) "m" w[int(1 + rand() * 15)] "\\e[0m "
        else step = step w[int(1 + rand() * 15)] " "
      }
      step = step n "\\r\\n"
      n++
    }
    print step
  }
  print "sendline fill end marker"
  print "wait 1500"
  for (i = 1; i <= 25; i++) { print "sendline relogin trickle " i; print "wait 20" }
  print "record event logoff"
  for (i = 1; i <= 5; i++) { print "sendline relogin trickle logged off " i; print "wait 20" }
  print "record login Kestrel Two"
  for (i = 1; i <= 25; i++) { print "sendline relogin trickle after " i; print "wait 20" }
  print "sendline relogin end marker"
  print "wait 600000"
}' >"$work/relogin.script"

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "relogin: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# One run with build $1. Prints the client's result line (or why there is none).
run_one() {
  local build=$1
  : >"$work/sim.log"
  "$sim" --mode script --script "$work/relogin.script" --once --exit-after 600 --ca-file "$work/ca.pem" \
    >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 600); do
    grep -q '^morvane-sim ready' "$work/sim.log" && break
    sleep 0.1
  done
  local ready game_port web_port home="$work/home"
  ready=$(grep '^morvane-sim ready' "$work/sim.log") || { echo "relogin: morvane-sim did not start" >&2; return; }
  game_port=$(sed 's/.*game_port=\([0-9]*\).*/\1/' <<<"$ready")
  web_port=$(sed 's/.*web_port=\([0-9]*\).*/\1/' <<<"$ready")
  rm -rf "$home"
  mkdir -m 700 "$home"
  HOME="$home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
    QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="${RELOGIN_DEBUG_LOG:-$work/debug.txt}" QUILLET_URL_OPENER=/bin/true \
    timeout 400 "$build/bench/relogin_latency" --max-seconds 300 2>/dev/null | grep '^relogin' ||
    echo "relogin: no result"
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

for round in $(seq 1 "$runs"); do
  for b in "${builds[@]}"; do
    echo "round $round $b: $(run_one "$b")"
  done
done
