#!/usr/bin/env bash
# bench/latency/paint_count.sh - what one line of steady text costs the toolkit, counted inside the
# client: this tree and an earlier commit side by side in one run, and one table.
#
#   bench/latency/paint_count.sh [--before COMMIT] [--screens WxH,WxH...] [--runs N] [--client-cpu LIST]
#                                [--server-cpu LIST] [--build-cpus LIST] [--log FILE] [--tables-only]
#
# Each client in turn, on a private Xvfb of each screen (default 1600x1200 and 3840x2160) with openbox:
# the sim logs a character in with every panel shown, fills the scrollback with 2,000 lines and then
# sends a line every 10 ms (the text of bench/latency/maximize_compare.sh); bench/latency/maximize_watch
# maximises the window. From 12 s after the window shows, for 10 s, perf counts (uprobes on the
# client's own functions) the paints of the frame, of every self-drawing window, of the text view drawn
# straight into its window (the others are the self-drawing windows' paints less the text view's), the
# scroll bar's settings and the client's poll and writev calls; the
# client's CPU seconds in the same 10 s are read from /proc. The table gives each per paint of the
# text view (a visible update of the text). --before defaults to ae0e8ca, the last tree whose frame,
# main window and scroll bar followed every line. Needs perf (linux-perf) with uprobes; says so and stops where it has none. The
# figures depend on the machine and its load: measurements, never pass or fail.
set -euo pipefail
bench_name=paint_count
. "$(dirname "$0")/../lib.sh"
before=ae0e8ca
screens=1600x1200,3840x2160
runs=2
client_cpu=6
server_cpu=7
last=$(($(nproc) - 3))
build_cpus="0-$((last > 0 ? last : 0))"
tables_only=
log="${TMPDIR:-/tmp}/quillet-paint-count.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift ;;
    --screens) screens=$2; shift ;;
    --runs) runs=$2; shift ;;
    --client-cpu) client_cpu=$2; shift ;;
    --server-cpu) server_cpu=$2; shift ;;
    --build-cpus) build_cpus=$2; shift ;;
    --log) log=$2; shift ;;
    --tables-only) tables_only=1 ;;
    *) echo "paint_count: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# The functions counted: the name the table uses and the function's name as the compiler wrote it.
probes=(frame_paints:xirr_mw::repaint_handler window_paints:xirr_embedded_window::paint_handler
        text_paints:xirr_textctrl::paint_straight scrollbar_sets:xirr_ansi_display::sync_scrollbar)

# Adds the probes on binary $1 (dropping those of an earlier run); prints perf's -e options.
add_probes() {
  local bin=$1 p name fn line mangled
  perf probe -q -d 'probe_quillet*:*' >/dev/null 2>&1 || true
  nm "$bin" | awk '$2 ~ /^[Tt]$/ {print $3}' >"$work/syms"
  c++filt <"$work/syms" >"$work/syms.demangled"
  for p in "${probes[@]}"; do
    name=${p%%:*}
    fn=${p#*:}
    line=$(grep -n -F "$fn(" "$work/syms.demangled" | grep -v '\[clone' | head -1 | cut -d: -f1)
    [ -n "$line" ] || continue
    mangled=$(sed -n "${line}p" "$work/syms")
    perf probe -q -x "$bin" --add "$name=$mangled" >/dev/null 2>&1 && printf -- '-e probe_quillet:%s ' "$name"
  done
}

if [ -z "$tables_only" ]; then
  if ! perf probe -q -d 'probe_quillet*:*' >/dev/null 2>&1 && ! perf probe --list >/dev/null 2>&1; then
    echo "paint_count: perf with uprobes is not available here (linux-perf; root)" >&2
    exit 1
  fi
  "$here/scripts/setup.sh" openbox >&2
  bench_build_after quillet morvane-sim maximize_watch
  after=$after_build
  bench_build_before "$before" quillet
  old=$before_build
  sim="$after/tools/sim/morvane-sim"
  watch="$after/bench/maximize_watch"
  bench_workdir paint-count

  bench_steady_text_script >"$work/text.script"

  wm_pid=
  watch_pid=
  bench_on_exit() {
    local p
    for p in $watch_pid $wm_pid; do kill "$p" 2>/dev/null || true; done
    perf probe -q -d 'probe_quillet*:*' >/dev/null 2>&1 || true
  }

  # One run: $1 the client's name, $2 its program, $3 the screen. Prints the counts.
  run_one() {
    local name=$1 program=$2 screen=$3 events counts cpu_from cpu_to
    events=$(add_probes "$program")
    bench_screen=$screen bench_start_desktop "$server_cpu"
    local game_port web_port
    bench_start_sim "$sim" --mode script --script "$work/text.script" --once --exit-after 300 || return
    bench_pin "$server_cpu" "$sim_pid"
    bench_fresh_home
    HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
      QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" QUILLET_URL_OPENER=/bin/true \
      taskset -c "$client_cpu" "$program" >/dev/null 2>&1 &
    client_pid=$!
    # The reader maximises the window seven seconds after it shows; the count starts five seconds later.
    taskset -c "$server_cpu" "$watch" --name Morvane --pid "$client_pid" --band 215,330,400,48 --steady-ms 15000 \
      --rss-after-ms 0 --restore-ms 0 >/dev/null 2>&1 &
    watch_pid=$!
    for _ in $(seq 1 300); do
      DISPLAY=$DISPLAY xdotool search --onlyvisible --name Morvane >/dev/null 2>&1 && break
      sleep 0.1
    done
    sleep 12
    cpu_from=$(awk '{print $14 + $15}' "/proc/$client_pid/stat")
    # shellcheck disable=SC2086
    counts=$(perf stat $events -e syscalls:sys_enter_poll -e syscalls:sys_enter_writev -p "$client_pid" -- sleep 10 2>&1 |
      awk '/probe_quillet:|syscalls:/ { split($2, n, ":"); printf "%s=%s ", n[2], $1 }' | tr -d ',')
    cpu_to=$(awk '{print $14 + $15}' "/proc/$client_pid/stat")
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
    watch_pid=
    bench_stop_run
    echo "${counts}cpu_s=$(awk -v a="$cpu_from" -v b="$cpu_to" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", (b - a) / t }')"
  }

  : >"$log"
  echo "== client on core $client_cpu; X server, openbox, sim and reader on core $server_cpu;" \
    "$(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
  for screen in ${screens//,/ }; do
    for round in $(seq 1 "$runs"); do
      for c in "after $after/quillet" "before $old/quillet"; do
        set -- $c
        echo "screen=$screen round $round $1: $(run_one "$1" "$2" "$screen")" | tee -a "$log"
      done
    done
  done
  echo "== done, $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
fi

# The table: one row per screen and client, each count per paint of the text view (median and range).
echo
echo "| screen | client | text view paints in 10 s | frame paints per text paint | other self-drawing window paints per text paint | scroll bar settings per text paint | poll calls per text paint | writev calls per text paint | CPU s in 10 s |"
echo "|---|---|---|---|---|---|---|---|---|"
awk "$bench_awk_stats"'
/^screen=[0-9].* round / {
  split($0, parts, ":"); split(parts[1], head, " ")
  row = substr(head[1], 8) "|" head[4]
  if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
  t = field("text_paints") + 0
  add(row "|t", t)
  if (t > 0) {
    add(row "|f", sprintf("%.2f", field("frame_paints") / t))
    add(row "|w", sprintf("%.2f", (field("window_paints") - t) / t))
    add(row "|s", sprintf("%.2f", field("scrollbar_sets") / t))
    add(row "|p", sprintf("%.2f", field("sys_enter_poll") / t))
    add(row "|v", sprintf("%.2f", field("sys_enter_writev") / t))
  }
  add(row "|c", field("cpu_s"))
}
END {
  for (r = 1; r <= rows; r++) {
    k = order[r]; split(k, c, "|")
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", c[1], c[2], stat(k "|t"), stat(k "|f"), stat(k "|w"),
      stat(k "|s"), stat(k "|p"), stat(k "|v"), stat(k "|c")
  }
}' "$log"
