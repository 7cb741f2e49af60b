#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts morvane-sim (the local stand-in game
# server and web host, loopback only) and starts Quillet against it. The sim stops when the client
# exits.
#
#   scripts/run.sh                      play, with a fresh temporary HOME (removed afterwards)
#   scripts/run.sh --home               play with your own HOME (your settings and sound pack)
#   scripts/run.sh --home=DIR           play with DIR as HOME
#   scripts/run.sh --screenshot out.png no display needed: log in under Xvfb and save a screenshot
#
# In the sim's world any name of letters and any non-empty password log in; type "help" there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"

usage() {
  cat <<'EOF'
usage: scripts/run.sh [--home | --home=DIR] [--screenshot out.png]
  (no option)          play, with a fresh temporary HOME (removed afterwards)
  --home               play with your own HOME (your settings and sound pack)
  --home=DIR           play with DIR as HOME
  --screenshot out.png no display needed: log in under Xvfb and save a screenshot
  -h, --help           print this usage and exit
EOF
}

home_mode=fresh
home_dir=
screenshot=
in_xvfb=0
while [ $# -gt 0 ]; do
  case "$1" in
    --home) home_mode=own ;;
    --home=*) home_mode=dir; home_dir=${1#--home=} ;;
    --screenshot) shift; screenshot=${1:-}; [ -n "$screenshot" ] || { echo "run.sh: --screenshot needs a file name" >&2; exit 2; } ;;
    --screenshot=*) screenshot=${1#--screenshot=} ;;
    --in-xvfb) in_xvfb=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

if [ "$in_xvfb" = 0 ]; then
  "$here/scripts/setup.sh"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  targets=(morvane-sim)
  [ -f "$here/client/main.cpp" ] && targets+=(quillet)
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
fi

if [ ! -x "$build/quillet" ]; then
  echo "run.sh: $build/quillet does not exist: the client is not part of this checkout yet, so there is nothing to run." >&2
  exit 1
fi

if [ -n "$screenshot" ] && [ "$in_xvfb" = 0 ]; then
  case "$screenshot" in /*) ;; *) screenshot="$PWD/$screenshot" ;; esac
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "$0" --in-xvfb --screenshot "$screenshot" \
    $([ "$home_mode" = own ] && echo --home) $([ "$home_mode" = dir ] && echo "--home=$home_dir")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display to show Quillet on (DISPLAY is not set); try 'scripts/run.sh --screenshot out.png' to play a short session under Xvfb and save a picture of it." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-run.XXXXXX")
sim_pid=
client_pid=
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null || true
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

case "$home_mode" in
  fresh) client_home="$work/home"; mkdir -m 700 "$client_home" ;;
  own) client_home="$HOME" ;;
  dir) client_home="$home_dir"; mkdir -p "$client_home" ;;
esac

"$build/tools/sim/morvane-sim" --ca-file "$work/ca.pem" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 300); do
  grep -q '^morvane-sim ready' "$work/sim.log" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run.sh: morvane-sim did not start:" >&2; cat "$work/sim.log" >&2; exit 1; }
  sleep 0.1
done
ready=$(grep '^morvane-sim ready' "$work/sim.log" || true)
[ -n "$ready" ] || { echo "run.sh: morvane-sim did not become ready within 30 seconds" >&2; exit 1; }
game_port=$(sed 's/.*game_port=\([0-9]*\).*/\1/' <<<"$ready")
web_port=$(sed 's/.*web_port=\([0-9]*\).*/\1/' <<<"$ready")
echo "run.sh: morvane-sim on 127.0.0.1:$game_port (TLS), web host on 127.0.0.1:$web_port; HOME=$client_home"

export QUILLET_GAME_SERVER="127.0.0.1:$game_port"
export QUILLET_WEB_HOST="127.0.0.1:$web_port"
export QUILLET_CA_FILE="$work/ca.pem"

if [ -z "$screenshot" ]; then
  HOME="$client_home" "$build/quillet" &
  client_pid=$!
  wait "$client_pid" || true
  client_pid=
  exit 0
fi

# Screenshot mode (under Xvfb): log in, walk a step, and take a picture of the whole screen.
HOME="$client_home" "$build/quillet" &
client_pid=$!
timeout 30 xdotool search --sync --onlyvisible --name Morvane >/dev/null 2>&1 ||
  { echo "run.sh: the Quillet window did not appear within 30 seconds" >&2; exit 1; }
for _ in $(seq 1 100); do
  grep -q 'recv _Quillet' "$work/sim.log" && break
  sleep 0.1
done
sleep 1
for line in Kestrel demo south look; do
  xdotool type --delay 40 "$line"
  xdotool key Return
  sleep 1
done
sleep 2
import -window root "$screenshot"
echo "run.sh: screenshot saved to $screenshot"
