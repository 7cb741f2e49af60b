#!/usr/bin/env bash
# bench/peers/run.sh - ingest of one loopback feed by Quillet and by a yardstick terminal client
# (TinTin++ in tmux), side by side.
#
# morvane-sim's flood mode sends the same seeded transcript (about 90-byte ANSI lines, a quarter
# of the words in bold colours, records mixed in) to each client, as fast as the client takes it,
# and ends it with a "login" record and the line "flood end marker". Quillet answers the login with
# its "qxlstatus" line; TinTin++ is given an action that answers the marker with one. The sim times
# the run from its first byte to that answer. Each client runs five times, the clients taking turns
# round by round (so a change in the machine's load falls on all of them); the medians of MB/s,
# lines/s, CPU seconds and peak resident memory are printed in one table, with each client's ratio to
# TinTin++ in lines/s.
#
#   bench/peers/run.sh [--mb N] [--runs N] [--seed N] [--quillet LABEL=PATH]...
#
# --quillet adds another Quillet program to the table (say, a build of an older commit, to compare
# before and after in one run); the one built here is the row "quillet".
#
# Quillet runs under Xvfb (a private display). TinTin++ reads the feed without TLS (the sim's
# --plain mode), which only spares it the decryption. A client that is missing is reported in its
# row and skipped.
set -euo pipefail
bench_name=peers
. "$(dirname "$0")/../lib.sh"
build="$here/build"
mb=50
runs=5
seed=1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb=$2; shift ;;
    --runs) runs=$2; shift ;;
    --seed) seed=$2; shift ;;
    --quillet) extra+=("$2"); shift ;;
    *) echo "peers: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

"$here/scripts/setup.sh" tintin++ tmux
export PATH="$PATH:/usr/games"  # where Debian puts tt++
targets=(morvane-sim)
[ -f "$here/client/main.cpp" ] && targets+=(quillet)
bench_build_release "$build" "${targets[@]}"

sim="$build/tools/sim/morvane-sim"
tmux_socket="quillet-peers-$$"
bench_on_exit() { tmux -L "$tmux_socket" kill-server 2>/dev/null || true; }
bench_workdir peers

# Starts the sim in flood mode ($1: extra option or empty); sets sim_pid, game_port and web_port.
start_sim() {
  bench_start_sim "$sim" --mode flood --flood-mb "$mb" --seed "$seed" --flood-wait 300 --once --exit-after 900 $1 ||
    exit 1
}

# Waits (bounded) for the sim's result line and prints it; empty when none came.
wait_result() { bench_flood_result "$sim_pid" 3000; }

# CPU seconds (user + system) and peak resident memory in MB of a process, from /proc.
proc_usage() {
  local pid=$1 tck cpu rss
  tck=$(getconf CLK_TCK)
  cpu=$(awk -v t="$tck" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$pid/stat" 2>/dev/null) || cpu=
  rss=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null) || rss=
  echo "${cpu:--} ${rss:--}"
}

field() { bench_field "$@"; }
median() { bench_median 2; }

run_tintin() {
  start_sim --plain
  cat >"$work/flood.tin" <<EOF
#config {verbose} {off}
#action {flood end marker} {#send {qxlstatus tintin}}
#session {flood} {127.0.0.1} {$game_port}
EOF
  tmux -L "$tmux_socket" new-session -d -s peers -x 160 -y 50 "exec tt++ $work/flood.tin"
  client_pid=$(tmux -L "$tmux_socket" list-panes -t peers -F '#{pane_pid}')
  result=$(wait_result)
  usage=$(proc_usage "$client_pid")
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  client_pid=
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
  echo "$result $usage"
}

# $1: the Quillet program to run.
run_quillet() {
  start_sim ""
  bench_fresh_home
  HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
    QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/quillet-debug.txt" "$1" &
  client_pid=$!
  result=$(wait_result)
  usage=$(proc_usage "$client_pid")
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  client_pid=
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
  echo "$result $usage"
}

# One run of one client ($1 name, $2... the command), appended to its runs file.
measure_once() {
  local name=$1 line
  shift
  line=$("$@")
  if [ "$(field marker "$line")" != yes ]; then
    echo "peers: $name run did not answer the end marker: $line" >&2
    return
  fi
  set -- $line
  echo "$(field mb_per_s "$line") $(field lines_per_s "$line") ${@: -2:1} ${@: -1}" >>"$work/$name.runs"
}

# One row of the table: the client's name, the medians and the ratio to TinTin++ in lines/s.
row() {
  local name=$1 lines ratio=-
  if [ ! -s "$work/$name.runs" ]; then
    printf '%-16s %12s\n' "$name" "no complete run"
    return
  fi
  lines=$(awk '{print $2}' "$work/$name.runs" | median)
  if [ -s "$work/tintin++.runs" ]; then
    ratio=$(awk -v q="$lines" -v t="$(awk '{print $2}' "$work/tintin++.runs" | median)" \
      'BEGIN { if (t > 0) printf "%.2f", q / t; else print "-" }')
  fi
  printf '%-16s %12s %14s %12s %14s %6s %10s\n' "$name" \
    "$(awk '{print $1}' "$work/$name.runs" | median)" "$lines" \
    "$(awk '{print $3}' "$work/$name.runs" | median)" "$(awk '{print $4}' "$work/$name.runs" | median)" \
    "$(wc -l <"$work/$name.runs")" "$ratio"
}

# The clients: name and program (TinTin++ last).
names=()
programs=()
if [ -x "$build/quillet" ]; then
  names+=(quillet)
  programs+=("$build/quillet")
fi
for e in "${extra[@]}"; do
  [ -x "${e#*=}" ] || { echo "peers: ${e#*=} is not a program" >&2; exit 2; }
  names+=("${e%%=*}")
  programs+=("${e#*=}")
done
if [ ${#names[@]} -gt 0 ] && [ -z "${DISPLAY:-}" ]; then
  bench_start_xvfb  # Quillet needs a display: a private Xvfb for its runs
fi
have_tintin=
command -v tt++ >/dev/null && have_tintin=yes

echo "peers: $mb MB flood, seed $seed, $runs rounds, clients in turn (medians)"
for round in $(seq 1 "$runs"); do
  for i in "${!names[@]}"; do measure_once "${names[$i]}" run_quillet "${programs[$i]}"; done
  [ -n "$have_tintin" ] && measure_once tintin++ run_tintin
done
printf '%-16s %12s %14s %12s %14s %6s %10s\n' client "MB/s" "lines/s" "CPU s" "peak RSS MB" runs "x tintin++"
[ -x "$build/quillet" ] || printf '%-16s %s\n' quillet "skipped: $build/quillet is not built"
for name in "${names[@]}"; do row "$name"; done
if [ -n "$have_tintin" ]; then
  row tintin++
else
  printf '%-16s %s\n' tintin++ "skipped: tt++ is not installed"
fi
