#!/usr/bin/env bash
# bench/latency/run.sh - the longest gap between paints of the main display and the key-echo delay of
# the real client under these floods, played by morvane-sim over loopback TLS:
#   logins  3000 "login" records in one write (81 KB), then a line of text
#   text    coloured game text, 100,000 lines of about 90 bytes (9 MB)
#   flood   morvane-sim's flood transcript (as bench/peers sends it), 30 MB sent as fast as it is read
# and three where the flood's text goes elsewhere than the main window (morvane-sim --flood-route), for the
# memory the displays hold as well as the gaps (the result line's peak_rss_mb):
#   divert    all of it into one popup window between one "divert" and one "undivert" (300 MB)
#   popups    20 popup windows filled in turns by "append" ... "unappend" (400 MB)
#   channels  20 channels filled in turns by "chdiv" ... "chudiv" (400 MB)
# --mb N sets the size of these three; two that ask the window's thread for large pictures:
#   bigpopups  a character in play, then 20 "window_create" records of 500 x 500 cells, one every 200 ms
#              (the windows stay hidden), then with --open-popups N the first N are opened one by one;
#              the result's phase line has the resident memory they added (rss_growth_mb); with
#              --popup-sizes WxH,WxH... the first one is then resized from outside to each size in turn
#              (XResizeWindow, through the window manager under --wm openbox), 500 ms apart
#   resize     every panel shown and 2,000 lines of coloured text, then a line every 10 ms (a trickle)
#              while the frame is resized 16 times between 984x728 and 1500x960 (--resize-sizes
#              WxH,WxH), --period-ms apart (default 600; a new layout not seen within it counts the
#              whole period), from outside by bench/latency/visible_gap, which reads the window's pixels
#              meanwhile: its "visible" line has the longest time the text was seen standing still at
#              the first growth, at the later ones and at the shrinks, and when the new layout first
#              showed; the phase line (in the client) has the longest echo of a key typed right after
#              each resize, the longest handler and the longest wait from a resize to the text's paint.
#              Each round also runs a peer GTK client, KildClient (installed by scripts/setup.sh), on
#              the same trickle over plain telnet, resized and read the same way (--no-peer: without).
#              --wm openbox runs the window manager on the private display (the resizes then go
#              through it, as a player's do); --busy N keeps N busy loops running beside each run;
#              --snapshot DIR keeps the reader's pictures of each client before and after the first
#              growth (to check where the bands fall). --client-cpu C --server-cpu S hold the client
#              (and the peer) alone to the cores C, and the X server, the window manager, the sim and
#              the reader to the cores S; the --busy loops then go to C and S in turn. As a player's
#              machine runs it: the client is one program among others, and the X server does its part
#              of every paint on a core of its own. Without them, run the whole script pinned:
#              taskset -c 6,7 bench/latency/run.sh --case resize ...
# and two that load the window's thread in other ways:
#   map     a character in play with the map at cell size --map-size (default 399, the largest), then
#           400 "map" records of a busy map (every room known, walls, doors, roads, markers), 10 back
#           to back every 250 ms, so the map's queue stays full and its slides never rest (docked, or
#           with --map-floating in its own frame: a docked map that large covers the input line)
#   opener  game text at 40 lines a second for 10 s while the main web page is opened once a second
#           through an opener that keeps its "browser" in the foreground for 5 s
# The client is bench/latency/frame_latency.cpp (the quillet program with watches on its event loop):
# it types "x" every 250 ms and prints one "latency ..." line per run. Each case runs --runs times
# (default 3) per build; with several --build options the builds take turns, round by round.
#
#   bench/latency/run.sh [--build DIR]... [--runs N]
#                        [--case logins|text|flood|divert|popups|channels|map|opener|bigpopups|resize|all]
#                        [--mb N] [--map-size N] [--map-floating] [--open-popups N] [--resize-sizes WxH,WxH]
#                        [--no-peer] [--wm openbox|none] [--busy N] [--snapshot DIR] [--popup-sizes WxH,...]
#                        [--client-cpu LIST --server-cpu LIST] [--period-ms N]
#
# DIR is a build folder configured with -DQUILLET_BENCH=ON (default: build-rel); each must hold
# bench/frame_latency, and the first one's tools/sim/morvane-sim plays the floods. Needs no display:
# every run gets a private Xvfb. The figures depend on the machine and its load; they are measurements,
# never pass or fail. The result line ends with the client's peak resident memory (peak_rss_mb): the
# map case at --map-size 11 gives the same figure for an ordinary map, to compare with.
set -euo pipefail
bench_name=latency
. "$(dirname "$0")/../lib.sh"
builds=()
runs=3
which=all
mb=
map_size=399
map_floating=()
open_popups=0
resize_sizes=984x728,1500x960
peer=kildclient
wm=none
busy=0
snapshot_dir=
popup_sizes=
period_ms=600
client_cpu=
server_cpu=
while [ $# -gt 0 ]; do
  case "$1" in
    --open-popups) open_popups=$2; shift ;;
    --resize-sizes) resize_sizes=$2; shift ;;
    --no-peer) peer= ;;
    --popup-sizes) popup_sizes=$2; shift ;;
    --wm) wm=$2; shift ;;
    --client-cpu) client_cpu=$2; shift ;;
    --period-ms) period_ms=$2; shift ;;
    --server-cpu) server_cpu=$2; shift ;;
    --busy) busy=$2; shift ;;
    --snapshot) snapshot_dir=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    --build) builds+=("$(cd "$2" && pwd)"); shift ;;
    --runs) runs=$2; shift ;;
    --case) which=$2; shift ;;
    --mb) mb=$2; shift ;;
    --map-size) map_size=$2; shift ;;
    --map-floating) map_floating=(--automap-floating) ;;
    *) echo "latency: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
bench_require_builds frame_latency
if { [ -n "$client_cpu" ] && [ -z "$server_cpu" ]; } || { [ -z "$client_cpu" ] && [ -n "$server_cpu" ]; }; then
  echo "latency: --client-cpu and --server-cpu go together" >&2
  exit 2
fi
# Prefixes that hold a program to the client's or the server's cores (empty: not held).
client_run=()
server_run=()
[ -z "$client_cpu" ] || client_run=(taskset -c "$client_cpu")
[ -z "$server_cpu" ] || server_run=(taskset -c "$server_cpu")
extra_packages=()
[ "$wm" = none ] || extra_packages+=("$wm")
if [ "$which" = resize ] || [ "$which" = all ]; then
  [ -x "${builds[0]}/bench/visible_gap" ] || { echo "latency: ${builds[0]}/bench/visible_gap is not built" >&2; exit 1; }
  reader="${builds[0]}/bench/visible_gap"
  [ -z "$peer" ] || extra_packages+=(kildclient)
fi
[ ${#extra_packages[@]} -eq 0 ] || "$here/scripts/setup.sh" "${extra_packages[@]}" >&2

bench_workdir latency

# The two scripts (format in tools/sim/sim_script.h). Keys are typed from the first tick on, so each
# flood waits 2 s first; it ends with the line "flood end marker", after which the sim waits until the
# client has read it and is stopped (a close with bytes still unread would reset the connection). The
# text goes 50 lines to a step (the sim takes at most 10,000 steps).
{
  echo "wait 2000"
  # One write, as a server would send a burst: the client reads it in 10,000-byte pieces.
  printf 'send '
  for _ in $(seq 1 3000); do printf ';slogin;Kestrel Two;elogin;'; done
  echo
  echo "sendline flood end marker"
  echo "wait 600000"
} >"$work/logins.script"
awk 'BEGIN {
  print "wait 2000"
  split("the rat bites you a narrow path leads north gold coins lie here wind howls", w, " ")
  srand(7)
  for (i = 0; i < 2000; i++) {
    step = "send "
    for (k = 0; k < 50; k++) {
      for (j = 0; j < 14; j++) {
        if (rand() < 0.25) step = step "\\e[1m\\e[3" int(1 + rand() * 6) "m" w[int(1 + rand() * 15)] "\\e[0m "
        else step = step w[int(1 + rand() * 15)] " "
      }
      step = step "\\r\\n"
    }
    print step
  }
  print "sendline flood end marker"
  print "wait 600000"
}' >"$work/text.script"

# One "map" record of a busy map (every room known, walls, doors, roads, markers) as a script line: the
# scroll letter n walks through the eight directions, shift moves the markers. Every byte of a map record
# is at or above 64, so never ";"; a backslash is escaped for the script.
map_record_awk='function byte(v) { return v == 92 ? "\\\\" : sprintf("%c", v) }
function map_record(n, shift,    pass, diag, mark, r, x, y, s, room) {
  split("@ @ D B C @", pass, " ")
  split("@ D B C D", diag, " ")
  split("2 2 4 0 1 8 16 24 6", mark, " ")
  r = sprintf("%c", 65 + n % 8)
  for (y = 0; y < 12; y++) { for (x = 0; x < 11; x++) r = r pass[1 + (x * 3 + y * 5) % 6]; r = r "\\n" }
  for (y = 0; y < 11; y++) { for (x = 0; x < 12; x++) r = r pass[1 + (x * 5 + y * 3) % 6]; r = r "\\n" }
  for (s = 0; s < 2; s++)
    for (y = 0; y < 12; y++) { for (x = 0; x < 12; x++) r = r diag[1 + (x + y * 2 + s) % 5]; r = r "\\n" }
  for (y = 0; y < 11; y++) {
    for (x = 0; x < 11; x++) {
      room = y * 11 + x
      r = r byte(64 + room % 35) byte(64 + mark[1 + room % 9]) byte(64 + 1 + (room + shift) % 60) "@"
    }
    r = r "\\n"
  }
  return "record map " r
}'

# The map flood, 10 records every 250 ms.
awk "$map_record_awk"'
BEGIN {
  # In play at once, so the login is not counted as the flood (that starts after 1 s).
  print "record login Kestrel Two"
  print "wait 2000"
  for (i = 0; i < 40; i++) {
    for (k = 0; k < 10; k++) print map_record(i * 10 + k, i + k)
    print "wait 250"
  }
  print "sendline flood end marker"
  print "wait 600000"
}' >"$work/map.script"

# Text at an even pace, so the main display paints every tick unless something holds the window.
awk 'BEGIN {
  print "wait 2000"
  for (i = 0; i < 200; i++) {
    printf "sendline the rat bites you, a narrow path leads north %d\n", i
    printf "sendline gold coins lie here and the wind howls %d\n", i
    print "wait 50"
  }
  print "sendline flood end marker"
  print "wait 600000"
}' >"$work/opener.script"
# Twenty popup windows as large as a record may ask (500 x 500 cells), each hidden until opened.
{
  echo "record login Kestrel Two"
  echo "wait 2000"
  for i in $(seq 1 20); do
    echo "record window_create big$i\nBig window $i\n500 500\nlook\n"
    echo "wait 200"
  done
  echo "sendline flood end marker"
  echo "wait 600000"
} >"$work/bigpopups.script"
# Every panel shown, then text to fill the scrollback before the resizes: 2,000 coloured lines in 40
# steps. The panels: the six the "config" record switches (the client switches on the rest itself,
# --all-panels), a group of two, a popup button, a channel with a line in it and a map (the first of
# the map case's records).
awk "$map_record_awk"'
BEGIN {
  print "record login Kestrel Two"
  split("hint_buttons fkey_buttons status_bar popup_buttons direction_buttons exp_bar", panel, " ")
  for (i = 1; i <= 6; i++) print "record config " panel[i] " enable"
  print "record group 80 100 40 50 90 100 Kestrel Two\\n60 60 12 20 70 90 Brannoc\\n"
  print "record window_create who\\nWho is on\\n40 10\\nwho\\n"
  print "record chdiv gossip"
  print "send [gossip] Brannoc: well met\\r\\n"
  print "tag chudiv"
  print map_record(0, 0)
  print "wait 2000"
  for (i = 0; i < 40; i++) {
    step = "send "
    for (k = 0; k < 50; k++) step = step "\\e[1m\\e[3" (1 + (i + k) % 6) "mthe rat bites you\\e[0m, a narrow path leads north, line " (i * 50 + k) "\\r\\n"
    print step
    print "wait 20"
  }
  print "sendline flood end marker"
  # The trickle through the resizes: a line every 10 ms for some 40 s, from a second after the marker.
  print "wait 1000"
  for (i = 0; i < 4000; i++) {
    print "send \\e[1m\\e[3" (1 + i % 6) "mthe rat bites you\\e[0m, a narrow path leads north, trickle line " i "\\r\\n"
    print "wait 10"
  }
  print "wait 600000"
}' >"$work/resize.script"
# The same text for the peer, without the records (it speaks plain telnet and shows records as text).
grep -v -E '^(record|tag) |gossip' "$work/resize.script" >"$work/resize-plain.script"
printf '#!/bin/sh\nexec sleep 5\n' >"$work/browser.sh"
chmod 700 "$work/browser.sh"

bench_start_xvfb
bench_pin "$server_cpu" "$xvfb_pid"

# Processes of this script besides those lib.sh tracks: the window manager, the busy loops, the peer
# client and the reader; stopped on exit.
wm_pid=
busy_pids=()
peer_pid=
reader_pid=
bench_on_exit() {
  local p
  for p in $peer_pid $reader_pid $wm_pid "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
if [ "$wm" != none ]; then
  "${server_run[@]}" "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi
for i in $(seq 1 "$busy"); do
  if [ -n "$client_cpu" ]; then
    # In turn on the client's and the server's cores, so both carry half of them.
    if [ $((i % 2)) -eq 1 ]; then taskset -c "$client_cpu" bash -c 'while :; do :; done' &
    else taskset -c "$server_cpu" bash -c 'while :; do :; done' &
    fi
  else
    bash -c 'while :; do :; done' &
  fi
  busy_pids+=($!)
done

# Where the reader looks (window coordinates): a band of the text area at both sizes, and one below the
# smaller size inside the larger one's text area (bench/latency/visible_gap.cpp). Quillet's frame with
# every panel shown; KildClient's window (menu and tab bars above the text, the entry and status below).
quillet_bands=(--band 215,330,400,48 --new-band 215,736,400,40)
peer_bands=(--band 20,330,400,48 --new-band 20,740,400,40)

# Starts the reader on the window titled $1 with the options that follow; its line goes to $work/visible.
start_reader() {
  local title=$1
  shift
  local snap=()
  [ -z "$snapshot_dir" ] || snap=(--snapshot "$snapshot_dir/$title-$(date +%H%M%S)")
  rm -f "$work/visible"
  "${server_run[@]}" "$reader" --name "$title" --sizes "$resize_sizes" --resizes 16 --period-ms "$period_ms" --max-seconds 150 "${snap[@]}" "$@" \
    >"$work/visible" 2>/dev/null &
  reader_pid=$!
}

# Waits for the reader (at most 30 s more than its 16 resizes and its start take) and prints its lines
# on one line.
reader_result() {
  local i tenths=$((300 + 16 * period_ms / 100 + 100))
  for i in $(seq 1 "$tenths"); do kill -0 "$reader_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$reader_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=
  tr '\n' ' ' <"$work/visible"
}

# One run of the peer on the resize case's trickle (plain telnet), read and resized from outside.
run_peer() {
  local game_port web_port
  bench_start_sim "$sim" --mode script --script "$work/resize-plain.script" --plain --once --exit-after 300 || return
  bench_pin "$server_cpu" "$sim_pid"
  bench_fresh_home
  start_reader KildClient --start-after-ms 7000 "${peer_bands[@]}"
  HOME="$work/home" "${client_run[@]}" "/usr/games/$peer" --config "$work/home/.kildclient" "127.0.0.1:$game_port" >/dev/null 2>&1 &
  peer_pid=$!
  local result
  result=$(reader_result)
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
  peer_pid=
  bench_stop_sim
  echo "${result:-visible: no result}"
}

# One run: $1 build, $2 case. Prints the client's result line (or why there is none).
run_one() {
  local build=$1 name=$2
  local mode=(--mode script --script "$work/$name.script") extra=()
  local opener=/bin/true
  case "$name" in
    flood) mode=(--mode flood --flood-mb 30 --seed 1 --flood-wait 300) ;;
    divert) mode=(--mode flood --flood-mb "${mb:-300}" --flood-route divert --seed 1 --flood-wait 300) ;;
    popups) mode=(--mode flood --flood-mb "${mb:-400}" --flood-route popups:20 --seed 1 --flood-wait 300) ;;
    channels) mode=(--mode flood --flood-mb "${mb:-400}" --flood-route channels:20 --seed 1 --flood-wait 300) ;;
    map) extra=(--automap-size "$map_size" "${map_floating[@]}") ;;
    bigpopups)
      extra=(--open-popups "$open_popups")
      [ -z "$popup_sizes" ] || extra+=(--resize-popup "$popup_sizes")
      ;;
    # The client goes on a second past the reader's last period, so the reader never sees it stop.
    resize) extra=(--all-panels --resize-count 16 --resizes-from-outside --resize-sizes "$resize_sizes"
                   --linger-ms $((period_ms + 1000))) ;;
    opener)
      extra=(--open-page-ms 1000)
      opener="$work/browser.sh"
      ;;
  esac
  case "$name" in flood|divert|popups|channels) extra=(--flood-at-once) ;; esac
  local game_port web_port
  bench_start_sim "$sim" "${mode[@]}" --once --exit-after 300 || return
  bench_pin "$server_cpu" "$sim_pid"
  bench_fresh_home
  rm -f "$work/phase"
  [ "$name" != resize ] || start_reader Morvane --start-file "$work/phase" "${quillet_bands[@]}"
  HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
    QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="${LATENCY_DEBUG_LOG:-$work/debug.txt}" QUILLET_URL_OPENER="$opener" \
    LATENCY_PHASE_FILE="$work/phase" \
    "${client_run[@]}" timeout 200 "$build/bench/frame_latency" --max-seconds 150 "${extra[@]}" 2>>"${LATENCY_STDERR:-/dev/null}" | grep -E '^(latency|duty|map|phase)' | tr '\n' ' ' || echo "latency: no result"
  [ "$name" != resize ] || reader_result
  bench_stop_sim
  [ -z "${LATENCY_SIM_LOG:-}" ] || cp "$work/sim.log" "$LATENCY_SIM_LOG"
}

cases=(logins text flood divert popups channels map opener bigpopups resize)
[ "$which" = all ] || cases=("$which")
for name in "${cases[@]}"; do
  for round in $(seq 1 "$runs"); do
    for b in "${builds[@]}"; do
      echo "$name round $round $b: $(run_one "$b" "$name")"
    done
    if [ "$name" = resize ] && [ -n "$peer" ]; then
      echo "$name round $round $peer: $(run_peer)"
    fi
  done
done
