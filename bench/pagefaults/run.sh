#!/usr/bin/env bash
# bench/pagefaults/run.sh - page faults and CPU time (user and system apart) of the client over a flood.
#
# Each client named with --quillet takes a small flood (--base-mb, default 1) and a large one (--mb,
# default 30) from morvane-sim's flood mode, the clients taking turns round by round. At the end of each
# flood the client's counters are read from /proc (minor faults, user and system CPU seconds, peak
# resident memory); the start-up's share is taken out by the difference of the two floods:
#   faults per MB = (faults after the large flood - faults after the small one) / (mb - base_mb)
# and likewise user and system CPU seconds per MB. Fault counts do not depend on the machine's load;
# the CPU figures do (the load average is printed with them). Medians of the rounds.
#
#   bench/pagefaults/run.sh [--mb N] [--base-mb N] [--runs N] [--seed N] --quillet LABEL=PATH...
#
# Needs a morvane-sim built in build-rel (or --sim PATH) and Xvfb.
set -euo pipefail
bench_name=pagefaults
. "$(dirname "$0")/../lib.sh"
sim="$here/build-rel/tools/sim/morvane-sim"
mb=30
base_mb=1
runs=3
seed=1
names=()
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb=$2; shift ;;
    --base-mb) base_mb=$2; shift ;;
    --runs) runs=$2; shift ;;
    --seed) seed=$2; shift ;;
    --sim) sim=$2; shift ;;
    --quillet) names+=("${2%%=*}"); programs+=("${2#*=}"); shift ;;
    *) echo "pagefaults: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#names[@]} -gt 0 ] || { echo "pagefaults: name at least one client with --quillet LABEL=PATH" >&2; exit 2; }
[ -x "$sim" ] || { echo "pagefaults: $sim is not built (or give --sim PATH)" >&2; exit 2; }
for p in "${programs[@]}"; do [ -x "$p" ] || { echo "pagefaults: $p is not a program" >&2; exit 2; }; done

bench_workdir faults
bench_start_xvfb

# One flood of $2 MB into client $1; prints "faults user_s sys_s peak_rss_mb mb_per_s".
one_flood() {
  local program=$1 size=$2 game_port web_port result tck
  bench_start_sim "$sim" --mode flood --flood-mb "$size" --seed "$seed" --flood-wait 300 --once --exit-after 900 ||
    exit 1
  bench_fresh_home
  HOME="$work/home" QUILLET_GAME_SERVER="127.0.0.1:$game_port" QUILLET_WEB_HOST="127.0.0.1:$web_port" \
    QUILLET_CA_FILE="$work/ca.pem" QUILLET_DEBUG_LOG="$work/debug.txt" "$program" >/dev/null 2>&1 &
  client_pid=$!
  result=$(bench_flood_result "$sim_pid" 3000)
  tck=$(getconf CLK_TCK)
  local stat
  stat=$(awk -v t="$tck" '{ printf "%d %.2f %.2f", $10, $14 / t, $15 / t }' "/proc/$client_pid/stat")
  local rss
  rss=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$client_pid/status")
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  client_pid=
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
  if ! grep -q 'marker=yes' <<<"$result"; then
    echo "pagefaults: the flood did not end with the marker's answer: $result" >&2
    exit 1
  fi
  echo "$stat $rss $(sed -n 's/.*mb_per_s=\([^ ]*\).*/\1/p' <<<"$result")"
}

median() { bench_median 4; }

echo "pagefaults: floods of $base_mb and $mb MB, seed $seed, $runs rounds, clients in turn; load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$runs"); do
  for i in "${!names[@]}"; do
    small=$(one_flood "${programs[$i]}" "$base_mb")
    large=$(one_flood "${programs[$i]}" "$mb")
    read -r f0 u0 s0 _ _ <<<"$small"
    read -r f1 u1 s1 rss rate <<<"$large"
    awk -v f0="$f0" -v f1="$f1" -v u0="$u0" -v u1="$u1" -v s0="$s0" -v s1="$s1" -v d="$((mb - base_mb))" \
      -v rss="$rss" -v rate="$rate" -v tot="$f1" -v ut="$u1" -v st="$s1" \
      'BEGIN { printf "%.1f %.4f %.4f %d %.2f %.2f %s %s\n", (f1 - f0) / d, (u1 - u0) / d, (s1 - s0) / d, tot, ut, st, rss, rate }' \
      >>"$work/${names[$i]}.runs"
    echo "  round $round ${names[$i]}: $(tail -1 "$work/${names[$i]}.runs") (load $(cut -d' ' -f1 /proc/loadavg))"
  done
done
printf '%-12s %12s %12s %12s %12s %9s %9s %9s %8s\n' client "faults/MB" "user s/MB" "sys s/MB" \
  "faults" "user s" "sys s" "RSS MB" "MB/s"
for name in "${names[@]}"; do
  f=$work/$name.runs
  printf '%-12s %12s %12s %12s %12s %9s %9s %9s %8s\n' "$name" \
    "$(awk '{print $1}' "$f" | median)" "$(awk '{print $2}' "$f" | median)" "$(awk '{print $3}' "$f" | median)" \
    "$(awk '{print $4}' "$f" | median)" "$(awk '{print $5}' "$f" | median)" "$(awk '{print $6}' "$f" | median)" \
    "$(awk '{print $7}' "$f" | median)" "$(awk '{print $8}' "$f" | median)"
done
echo "(the last five columns: the whole process after the $mb MB flood, start-up included; load $(cut -d' ' -f1-3 /proc/loadavg))"
