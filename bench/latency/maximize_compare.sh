#!/usr/bin/env bash
# bench/latency/maximize_compare.sh - steady text in a maximised window on screens of several sizes:
# this tree, an earlier commit and KildClient side by side in one run, and one table.
#
#   bench/latency/maximize_compare.sh [--before COMMIT] [--screens WxH,WxH...] [--runs N] [--busy N]
#                                     [--client-cpu LIST] [--server-cpu LIST] [--build-cpus LIST]
#                                     [--huge] [--grow] [--no-peer] [--log FILE] [--tables-only]
#
# --before (default 314254a) is built as bench/latency/resize_compare.sh builds one (build-before-COMMIT/,
# this tree's measuring tools), and this tree in build-rel/, on --build-cpus (default: all but the last
# two cores). For each screen of --screens (default 1600x1200, 1920x1080, 2560x1440, 3840x2160 and
# 7680x4320) a private Xvfb of that size runs openbox and --runs rounds (default 2), the clients taking
# turns in each: the client alone on --client-cpu (default 6); the X server, openbox, morvane-sim and
# the reader on --server-cpu (default 7); --busy N (default 0) busy loops, half on each. A run: the sim
# logs a character in with every panel shown, fills the scrollback with 2,000 lines and then sends a line
# every 10 ms (KildClient gets the same text over plain telnet); bench/latency/maximize_watch, seven
# seconds after the window shows, maximises it through openbox and reports the first maximise (the
# longest time the text stood still in the 5 s after the request), then 10 s of steady text (the gaps
# between changes of a band of the text, the client's CPU seconds, its resident memory and the shared
# part), resident memory 20 s after the request, and 30 s after the window was restored, then 15 s later
# the client's CPU seconds in 10 s, the text long ended (idle). strace counts
# the client's shmget calls in the 10 s of steady text (each is a new shared-memory segment). --huge
# adds a 16384x16384 screen where, after the restore, the window is made 16000 x 16000 for 5 s and then
# 1500 x 960, and resident memory is read 30 s later (Quillet only). --grow adds an 8192x8192 screen
# where each client's window, seven seconds after it shows, is made 8000 x 8000 and the reader gives
# the time until no part of it is left unpainted (maximize_watch --grow).
# The whole log goes to --log (default $TMPDIR/quillet-maximize-compare.log); --tables-only prints the
# tables of that log again, running nothing. The figures depend on the machine and its load: measurements,
# never pass or fail.
set -euo pipefail
bench_name=maximize_compare
. "$(dirname "$0")/../lib.sh"
before=314254a
screens=1600x1200,1920x1080,2560x1440,3840x2160,7680x4320
runs=2
busy=0
client_cpu=6
server_cpu=7
last=$(($(nproc) - 3))
build_cpus="0-$((last > 0 ? last : 0))"
huge=
grow=
peer=kildclient
tables_only=
log="${TMPDIR:-/tmp}/quillet-maximize-compare.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift ;;
    --screens) screens=$2; shift ;;
    --runs) runs=$2; shift ;;
    --busy) busy=$2; shift ;;
    --client-cpu) client_cpu=$2; shift ;;
    --server-cpu) server_cpu=$2; shift ;;
    --build-cpus) build_cpus=$2; shift ;;
    --huge) huge=1 ;;
    --grow) grow=1 ;;
    --no-peer) peer= ;;
    --log) log=$2; shift ;;
    --tables-only) tables_only=1 ;;
    *) echo "maximize_compare: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$tables_only" ]; then
  extra=(openbox strace)
  [ -z "$peer" ] || extra+=(kildclient)
  "$here/scripts/setup.sh" "${extra[@]}" >&2
  bench_build_after quillet morvane-sim maximize_watch
  after=$after_build
  bench_build_before "$before" quillet
  old=$before_build
  sim="$after/tools/sim/morvane-sim"
  watch="$after/bench/maximize_watch"
  bench_workdir maximize

  bench_steady_text_script >"$work/text.script"
  grep -v -E '^(record|tag) ' "$work/text.script" >"$work/plain.script"

  wm_pid=
  busy_pids=()
  strace_pid=
  watch_pid=
  bench_on_exit() {
    local p
    for p in $watch_pid $strace_pid $wm_pid "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  }

  # One run: $1 the client's name in the log (after, before, KildClient), $2 its program, $3 the
  # screen's size, $4 extra options for the reader. Prints the reader's line and the shmget count.
  run_one() {
    local name=$1 program=$2 screen=$3 reader_extra=$4
    bench_screen=$screen bench_start_desktop "$server_cpu"
    local game_port web_port title band mode=(--mode script --script "$work/text.script")
    [ "$name" != KildClient ] || mode=(--mode script --script "$work/plain.script" --plain)
    bench_start_sim "$sim" "${mode[@]}" --once --exit-after 300 || return
    bench_pin "$server_cpu" "$sim_pid"
    bench_fresh_home
    if [ "$name" = KildClient ]; then
      title=KildClient
      band=20,330,400,48
      HOME="$work/home" taskset -c "$client_cpu" "$program" --config "$work/home/.kildclient" "127.0.0.1:$game_port" \
        >/dev/null 2>&1 &
    else
      title=Morvane
      band=215,330,400,48
      HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
        QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" QUILLET_URL_OPENER=/bin/true \
        taskset -c "$client_cpu" "$program" >/dev/null 2>&1 &
    fi
    client_pid=$!
    : >"$work/strace.txt"
    strace -f -qq -ttt --seccomp-bpf -e trace=shmget -o "$work/strace.txt" -p "$client_pid" 2>/dev/null &
    strace_pid=$!
    local result
    result=$(taskset -c "$server_cpu" "$watch" --name "$title" --pid "$client_pid" --band "$band" $reader_extra || true)
    local from to shm
    from=$(bench_field steady_from "$result")
    to=$(bench_field steady_to "$result")
    shm=$(awk -v f="${from:-0}" -v t="${to:-0}" '$2 + 0 >= f && $2 + 0 <= t && /shmget/ { n++ } END { print n + 0 }' "$work/strace.txt")
    kill "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    strace_pid=
    bench_stop_run
    echo "${result:-maximize no result} shmget=$shm"
  }

  for i in $(seq 1 "$busy"); do
    if [ $((i % 2)) -eq 1 ]; then taskset -c "$client_cpu" bash -c 'while :; do :; done' &
    else taskset -c "$server_cpu" bash -c 'while :; do :; done' &
    fi
    busy_pids+=($!)
  done

  : >"$log"
  echo "== client on core $client_cpu; X server, openbox, sim and reader on core $server_cpu; busy $busy;" \
    "$(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
  list=${screens//,/ }
  [ -z "$huge" ] || list="$list 16384x16384"
  [ -z "$grow" ] || list="$list grow"
  for screen in $list; do
    for round in $(seq 1 "$runs"); do
      clients=("after $after/quillet" "before $old/quillet")
      [ -z "$peer" ] || [ "$screen" = 16384x16384 ] || clients+=("KildClient /usr/games/$peer")
      for c in "${clients[@]}"; do
        set -- $c
        extra="--idle-ms 10000 --idle-after-ms 15000"
        size=$screen
        [ "$screen" != 16384x16384 ] || extra="--huge 16000x16000 --idle-ms 10000 --idle-after-ms 15000"
        if [ "$screen" = grow ]; then
          extra="--grow 8000x8000"
          size=8192x8192
        fi
        echo "screen=$screen round $round $1: $(run_one "$1" "$2" "$size" "$extra")" | tee -a "$log"
      done
    done
  done
  echo "== done, $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
fi

# The table: one row per screen and client, median and range over the rounds.
echo
echo "| screen | client | window | RSS before MB | first maximise: text still ms | steady CPU s in 10 s | idle CPU s in 10 s | gap median ms | gap max ms | RSS MB | shared MB | shmget in 10 s | RSS 20 s after | RSS 30 s after restore | 16000 then 1500x960: RSS at 16000 / 30 s after |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
awk "$bench_awk_stats"'
/^screen=[0-9].* round / {
  split($0, parts, ":"); split(parts[1], head, " ")
  row = substr(head[1], 8) "|" head[4]
  if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
  size[row] = field("size")
  add(row "|rb", field("before_rss_mb"))
  add(row "|fs", field("first_still_ms")); add(row "|cpu", field("steady_cpu_s")); add(row "|idle", field("idle_cpu_s"))
  add(row "|gm", field("gap_median_ms")); add(row "|gx", field("gap_max_ms"))
  add(row "|rss", field("steady_rss_mb")); add(row "|sh", field("shared_mb")); add(row "|shm", field("shmget"))
  add(row "|ra", field("rss_after_mb")); add(row "|rr", field("restored_rss_mb"))
  add(row "|hr", field("huge_rss_mb")); add(row "|br", field("back_rss_mb"))
}
END {
  for (r = 1; r <= rows; r++) {
    k = order[r]; split(k, c, "|")
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s / %s |\n", c[1], c[2], size[k], stat(k "|rb"), stat(k "|fs"),
      stat(k "|cpu"), stat(k "|idle"), stat(k "|gm"), stat(k "|gx"), stat(k "|rss"), stat(k "|sh"), stat(k "|shm"), stat(k "|ra"),
      stat(k "|rr"), stat(k "|hr"), stat(k "|br")
  }
}' "$log"

# The growth to 8000 x 8000: the time until no part of the window was left unpainted.
if grep -q '^screen=grow ' "$log"; then
  echo
  echo "| client | 8000 x 8000: whole picture ms | unpainted points left |"
  echo "|---|---|---|"
  awk "$bench_awk_stats"'
  /^screen=grow round / {
    split($0, parts, ":"); split(parts[1], head, " ")
    row = head[4]
    if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
    add(row "|w", field("whole_ms")); add(row "|u", field("unpainted_points"))
  }
  END { for (r = 1; r <= rows; r++) printf "| %s | %s | %s |\n", order[r], stat(order[r] "|w"), stat(order[r] "|u") }' "$log"
fi
