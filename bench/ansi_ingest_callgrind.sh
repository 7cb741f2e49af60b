#!/usr/bin/env bash
# bench/ansi_ingest_callgrind.sh - instructions per byte of coloured game text through the ANSI parser and
# the text model (ansi_ingest_bench --once), counted by callgrind inside the ingest loop only, so the
# figure does not depend on the machine's load. Also prints the model's digest: two builds that give the
# same digest left every line, piece, colour, width and saved run the same.
#
#   bench/ansi_ingest_callgrind.sh [--mb N] [--bench PATH]
#
# Defaults: 5 MB and build-rel/bench/ansi_ingest_bench. Needs valgrind.
set -euo pipefail
bench_name=ansi_ingest_callgrind
. "$(dirname "$0")/lib.sh"
mb=5
bench="$here/build-rel/bench/ansi_ingest_bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb=$2; shift ;;
    --bench) bench=$2; shift ;;
    *) echo "ansi_ingest_callgrind: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$bench" ] || { echo "ansi_ingest_callgrind: no $bench (a build with -DQUILLET_BENCH=ON; --bench PATH)" >&2; exit 1; }
bench_workdir ansi-ingest-callgrind
out="$work/callgrind.out"
result=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*ingest_pieces*' \
  "$bench" --once "$mb" 2>/dev/null)
bytes=$(sed 's/.*bytes=\([0-9]*\).*/\1/' <<<"$result")
ir=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }')
echo "$result"
awk -v ir="$ir" -v b="$bytes" 'BEGIN { printf "instructions=%d per_byte=%.2f\n", ir, ir / b }'
if [ -n "${CALLGRIND_TOP:-}" ]; then
  callgrind_annotate "$out" 2>/dev/null | awk 'NR <= 60'
fi
