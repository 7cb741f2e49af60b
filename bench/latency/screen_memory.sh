#!/usr/bin/env bash
# bench/latency/screen_memory.sh - resident memory and start-up of the quillet program on screens of
# several sizes, this tree and earlier commits side by side in one run, and one table.
#
#   bench/latency/screen_memory.sh [--before COMMIT]... [--screens WxH,WxH...] [--runs N] [--settle-s N]
#                                  [--client-cpu LIST] [--server-cpu LIST] [--build-cpus LIST] [--log FILE]
#                                  [--pause-s N] [--tables-only]
#
# Each --before (default 100caea and 2ac7c3a) is built as bench/latency/resize_compare.sh builds one
# (build-before-COMMIT/, this tree's measuring tools), and this tree in build-rel/, on --build-cpus
# (default: all but the last two cores). For each screen of --screens (default 1600x1200, 3840x2160,
# 7680x4320 and 16384x16384) a private Xvfb of that size (depth 24, no window manager) runs --runs rounds
# (default 3), the builds taking turns in each. A run: morvane-sim plays a login and a line of text; the
# program starts (alone on --client-cpu, default 6; the X server, the sim and the watch on --server-cpu,
# default 7), and bench/latency/startup_watch, started just before it, tells from outside when its window
# became viewable and when the sim got its first line (the client status it sends in play). --settle-s
# seconds (default 5) after that line, the program's resident memory (VmRSS; RssAnon: its heap and private
# maps, without the toolkit's shared memory) and its CPU time are read from /proc, and it is stopped;
# the next run waits --pause-s seconds (default 15): a client that held gigabytes (the earlier trees
# on the largest screens) slowed the start of the next one by seconds while its memory went back.
# The table gives per screen and build the median and range over the rounds of: ms to the window shown,
# ms to the first line, resident and anonymous MB, and CPU ms. The whole log goes to --log (default
# $TMPDIR/quillet-screen-memory.log); --tables-only prints the table of that log again, running nothing. Figures depend on the machine and its load: measurements, never
# pass or fail. (Xvfb needs about 1 GB for a 16384 x 16384 framebuffer.)
set -euo pipefail
bench_name=screen_memory
. "$(dirname "$0")/../lib.sh"
befores=()
screens=1600x1200,3840x2160,7680x4320,16384x16384
runs=3
settle_s=5
pause_s=15
client_cpu=6
server_cpu=7
last=$(($(nproc) - 3))
build_cpus="0-$((last > 0 ? last : 0))"
tables_only=
log="${TMPDIR:-/tmp}/quillet-screen-memory.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) befores+=("$2"); shift ;;
    --screens) screens=$2; shift ;;
    --runs) runs=$2; shift ;;
    --settle-s) settle_s=$2; shift ;;
    --pause-s) pause_s=$2; shift ;;
    --client-cpu) client_cpu=$2; shift ;;
    --server-cpu) server_cpu=$2; shift ;;
    --build-cpus) build_cpus=$2; shift ;;
    --log) log=$2; shift ;;
    --tables-only) tables_only=1 ;;
    *) echo "screen_memory: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#befores[@]} -gt 0 ] || befores=(100caea 2ac7c3a)

if [ -z "$tables_only" ]; then
  bench_build_after quillet morvane-sim startup_watch
  names=(after)
  programs=("$after_build/quillet")
  for commit in "${befores[@]}"; do
    bench_build_before "$commit" quillet
    names+=("$commit")
    programs+=("$before_build/quillet")
  done
  sim="$after_build/tools/sim/morvane-sim"
  watch="$after_build/bench/startup_watch"

  bench_workdir screen-memory
  # In play at once, a line of text, then nothing: the client sends its status line when it is in play.
  printf 'record login Kestrel Two\nsendline Welcome to Morvane.\nwait 600000\n' >"$work/login.script"

  # One run of program $1 on the display already started; prints its result line.
  run_one() {
    local program=$1 game_port web_port startup rss anon cpu ticks
    bench_start_sim "$sim" --mode script --script "$work/login.script" --once --exit-after 300 || return
    bench_pin "$server_cpu" "$sim_pid"
    bench_fresh_home
    taskset -c "$server_cpu" "$watch" --name Morvane --log "$work/sim.log" --max-seconds 60 >"$work/startup" &
    local watch_pid=$!
    HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
      QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" QUILLET_URL_OPENER=/bin/true \
      taskset -c "$client_cpu" "$program" >/dev/null 2>&1 &
    client_pid=$!
    wait "$watch_pid" || true
    startup=$(cat "$work/startup")
    sleep "$settle_s"
    rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$client_pid/status" 2>/dev/null || echo -1)
    anon=$(awk '/^RssAnon:/ { printf "%.1f", $2 / 1024 }' "/proc/$client_pid/status" 2>/dev/null || echo -1)
    ticks=$(getconf CLK_TCK)
    cpu=$(awk -v t="$ticks" '{ sub(/.*\) /, ""); split($0, f, " "); printf "%.0f", (f[12] + f[13]) * 1000 / t }' \
      "/proc/$client_pid/stat" 2>/dev/null || echo -1)
    kill "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
    bench_stop_sim
    sleep "$pause_s"
    echo "$startup rss_mb=$rss anon_mb=$anon cpu_ms=$cpu"
  }

  : >"$log"
  IFS=, read -r -a screen_list <<<"$screens"
  for screen in "${screen_list[@]}"; do
    bench_screen=$screen
    bench_start_xvfb 600
    bench_pin "$server_cpu" "$xvfb_pid"
    for round in $(seq 1 "$runs"); do
      for i in "${!programs[@]}"; do
        echo "screen=$screen round $round ${names[$i]}: $(run_one "${programs[$i]}") load=$(cut -d' ' -f1 /proc/loadavg)" |
          tee -a "$log"
      done
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
fi

echo
echo "| screen | build | window shown ms | first line ms | resident MB | anonymous MB | CPU ms |"
echo "|---|---|---|---|---|---|---|"
awk "$bench_awk_stats"'
/^screen=.* round / {
  split($0, parts, ":"); split(parts[1], head, " ")
  row = substr(head[1], 8) "|" head[4]
  if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
  add(row "|w", field("window_ms")); add(row "|l", field("first_line_ms")); add(row "|r", field("rss_mb"))
  add(row "|a", field("anon_mb")); add(row "|c", field("cpu_ms"))
}
END {
  for (r = 1; r <= rows; r++) {
    k = order[r]; split(k, c, "|")
    printf "| %s | %s | %s | %s | %s | %s | %s |\n", c[1], c[2], stat(k "|w"), stat(k "|l"), stat(k "|r"), stat(k "|a"), stat(k "|c")
  }
}' "$log"
