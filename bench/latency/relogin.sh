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
bench_name=relogin
. "$(dirname "$0")/../lib.sh"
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
bench_require_builds relogin_latency

bench_workdir relogin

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

bench_start_xvfb 300

# One run with build $1. Prints the client's result line (or why there is none).
run_one() {
  local build=$1 game_port web_port
  bench_start_sim "$sim" --mode script --script "$work/relogin.script" --once --exit-after 600 || return
  bench_fresh_home
  HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
    QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="${RELOGIN_DEBUG_LOG:-$work/debug.txt}" QUILLET_URL_OPENER=/bin/true \
    timeout 400 "$build/bench/relogin_latency" --max-seconds 300 2>/dev/null | grep '^relogin' ||
    echo "relogin: no result"
  bench_stop_sim
}

for round in $(seq 1 "$runs"); do
  for b in "${builds[@]}"; do
    echo "round $round $b: $(run_one "$b")"
  done
done
