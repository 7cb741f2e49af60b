# bench/lib.sh - the preamble the bench scripts share, sourced (never run) by bash scripts that use
# `set -euo pipefail`: where the repository is, a private work folder cleaned up on exit with every
# process the script started, a private Xvfb, morvane-sim started and its ports read, a fresh HOME for
# the client, the wait for the flood's result line, the release build, and medians.
#
#   . "$(dirname "$0")/../lib.sh"      (from bench/<case>/run.sh; bench/lib.sh from bench/*.sh)
#   bench_name=latency                 (the word every message starts with)
#
# Processes are tracked in the variables sim_pid, client_pid and xvfb_pid: a script sets them when it
# starts one and empties them when it has stopped it; whatever is still set at exit is stopped then. A
# script with more to stop defines bench_on_exit, which runs first.

# The repository this copy of bench/ belongs to.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_name=${bench_name:-bench}
sim_pid=
client_pid=
xvfb_pid=
work=

bench_cleanup() {
  if declare -F bench_on_exit >/dev/null; then bench_on_exit || true; fi
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$work" ] || [ -n "${bench_keep_work:-}" ] || rm -rf "$work"
}

# Makes the private work folder $work (named after $1) and stops everything the script started on exit.
bench_workdir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-$1.XXXXXX")
  trap bench_cleanup EXIT
}

# A private X display for the client (${bench_screen:-1600x1200}, depth 24); exports DISPLAY and sets
# xvfb_pid. Exits when the server has not given its display number within ${1:-100} tenths of a second.
bench_start_xvfb() {
  local tries=${1:-100}
  Xvfb -displayfd 3 -screen 0 "${bench_screen:-1600x1200}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 "$tries"); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "$bench_name: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
}

# A desktop of $bench_screen for one run: Xvfb and openbox, both on the cores $1 (taskset's list); sets
# xvfb_pid and wm_pid. bench_stop_run ends it.
bench_start_desktop() {
  bench_start_xvfb
  taskset -a -p -c "$1" "$xvfb_pid" >/dev/null
  taskset -c "$1" openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
}

# Ends a run: the program client_pid, the sim, and the desktop of bench_start_desktop, in that order.
bench_stop_run() {
  local p
  for p in client_pid sim_pid wm_pid xvfb_pid; do
    [ -n "${!p:-}" ] || continue
    kill "${!p}" 2>/dev/null || true
    wait "${!p}" 2>/dev/null || true
    printf -v "$p" ''
  done
}

# Starts the sim program $1 with the options that follow, its output in $work/sim.log and its CA in
# $work/ca.pem; sets sim_pid and, once it is ready (at most a minute), game_port and web_port.
# Returns 1 (with the sim's output on stderr) when it never said it was ready.
bench_start_sim() {
  local program=$1 ready
  shift
  : >"$work/sim.log"
  "$program" "$@" --ca-file "$work/ca.pem" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 600); do
    grep -q '^morvane-sim ready' "$work/sim.log" && break
    sleep 0.1
  done
  ready=$(grep '^morvane-sim ready' "$work/sim.log") || {
    echo "$bench_name: morvane-sim did not start" >&2
    cat "$work/sim.log" >&2
    return 1
  }
  game_port=$(sed 's/.*game_port=\([0-9]*\).*/\1/' <<<"$ready")
  web_port=$(sed 's/.*web_port=\([0-9]*\).*/\1/' <<<"$ready")
}

# Stops the sim (if still running) and waits for it.
bench_stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# The build folders the script compares, in the array builds (default: build-rel): each must hold the
# program bench/$1 (exits otherwise); sim is the first one's morvane-sim.
bench_require_builds() {
  [ ${#builds[@]} -gt 0 ] || builds=("$here/build-rel")
  for b in "${builds[@]}"; do
    [ -x "$b/bench/$1" ] || { echo "$bench_name: $b/bench/$1 is not built" >&2; exit 1; }
  done
  sim="${builds[0]}/tools/sim/morvane-sim"
}

# An empty private HOME for the next client run: $work/home, mode 0700.
bench_fresh_home() {
  rm -rf "$work/home"
  mkdir -m 700 "$work/home"
}

# Waits while process $1 lives, at most $2 tenths of a second, for the sim's "flood bytes=" line;
# prints it (nothing when none came).
bench_flood_result() {
  local pid=$1 tries=$2
  for _ in $(seq 1 "$tries"); do
    grep -q '^flood bytes=' "$work/sim.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep '^flood bytes=' "$work/sim.log" | head -1 || true
}

# The value of name=value $1 in the line $2.
bench_field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# The median of the numbers on stdin, one a line, an even count's two middle ones averaged with $1
# decimals (default 2); "-" when there are none.
bench_median() {
  sort -g | awk -v fmt="%.${1:-2}f\n" '{ v[NR] = $1 } END {
    if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf fmt, (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Holds the running process $2 and all its threads to the cores $1 (taskset's list); nothing when $1 is
# empty. For a process another program started (an X server, the sim), whose own command line is not ours.
bench_pin() {
  [ -n "$1" ] || return 0
  taskset -a -p -c "$1" "$2" >/dev/null
}

# An earlier commit $1 built with this tree's measuring tools (bench/latency/*.cpp and *.h, bench/CMakeLists.txt)
# in build-before-COMMIT/ (ignored by git): RelWithDebInfo with the benchmarks, the targets that follow,
# on the cores $build_cpus (taskset's list; all when empty) with 4 jobs. Sets before_build to its build
# folder. The tools are given the earlier tree's spelling of names it spelled otherwise ("now then"
# pairs), where its headers do not declare the present one.
bench_build_before() {
  local commit=$1 short old pair
  shift
  local targets=("$@")
  short=$(git -C "$here" rev-parse --short "$commit")
  old="$here/build-before-$short"
  if [ ! -f "$old/src/CMakeLists.txt" ]; then
    rm -rf "$old/src"
    mkdir -p "$old/src"
    git -C "$here" archive "$commit" | tar -x -C "$old/src"
  fi
  cp "$here"/bench/latency/*.cpp "$here"/bench/latency/*.h "$old/src/bench/latency/"
  cp "$here/bench/CMakeLists.txt" "$old/src/bench/CMakeLists.txt"
  for pair in "xirr_char_config_setting char_config_setting"; do
    set -- $pair
    if ! grep -rqw "$1" "$old/src/core" "$old/src/client"; then
      sed -i "s/\b$1\b/$2/g" "$old"/src/bench/latency/*.cpp
    fi
  done
  cmake -S "$old/src" -B "$old/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BENCH=ON >/dev/null
  bench_cpu_run cmake --build "$old/build" -j 4 --target "${targets[@]}" >/dev/null
  before_build="$old/build"
}

# This tree built as bench_build_before builds an earlier one, in build-rel/. Sets after_build.
bench_build_after() {
  after_build="$here/build-rel"
  cmake -S "$here" -B "$after_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BENCH=ON >/dev/null
  bench_cpu_run cmake --build "$after_build" -j 4 --target "$@" >/dev/null
}

# Runs the command on the cores $build_cpus when that is set.
bench_cpu_run() {
  if [ -n "${build_cpus:-}" ]; then taskset -c "$build_cpus" "$@"; else "$@"; fi
}

# Functions the scripts' awk tables share (awk "$bench_awk_stats"'...'): field(name) is the value of
# name=value on the line; add(key, value) keeps a number under key (none for "", -1 or -1.0: no
# figure); stat(key) is "median (min-max)" of what key holds, or "-".
bench_awk_stats='
function field(name,    i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
function add(key, value) { if (value != "" && value != "-1" && value != "-1.0") values[key] = values[key] " " value }
function stat(key,    n, i, j, t, v, d) {
  n = split(values[key], v, " ")
  if (n == 0 || values[key] == "") return "-"
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
  # The middle of an even count keeps as many decimals as the values have (at least one).
  d = index(v[1], ".") ? length(v[1]) - index(v[1], ".") : 0
  if (d < 1) d = 1
  return (n % 2 ? v[(n + 1) / 2] : sprintf("%." d "f", (v[n / 2] + v[n / 2 + 1]) / 2)) " (" v[1] "-" v[n] ")"
}
'

# Configures the release build in $1 (RelWithDebInfo) if need be and builds the targets that follow.
bench_build_release() {
  local build=$1
  shift
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}

# The steady text of the maximise and paint benchmarks, as a morvane-sim script on stdout: a character
# logged in with every panel shown, 2,000 coloured lines, then a line every 10 ms for some 45 s (the
# sim takes at most 10,000 steps).
bench_steady_text_script() {
  awk 'BEGIN {
    print "record login Kestrel Two"
    split("hint_buttons fkey_buttons status_bar popup_buttons direction_buttons exp_bar", panel, " ")
    for (i = 1; i <= 6; i++) print "record config " panel[i] " enable"
    print "record group 80 100 40 50 90 100 Kestrel Two\\n60 60 12 20 70 90 Brannoc\\n"
    print "wait 1000"
    for (i = 0; i < 40; i++) {
      step = "send "
      for (k = 0; k < 50; k++) step = step "\\e[1m\\e[3" (1 + (i + k) % 6) "mthe rat bites you\\e[0m, a narrow path leads north, line " (i * 50 + k) "\\r\\n"
      print step
      print "wait 20"
    }
    for (i = 0; i < 4500; i++) {
      print "send \\e[1m\\e[3" (1 + i % 6) "mthe rat bites you\\e[0m, a narrow path leads north, trickle line " i "\\r\\n"
      print "wait 10"
    }
    print "wait 600000"
  }'
}
