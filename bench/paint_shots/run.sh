#!/bin/sh
# run.sh - screenshots of the same display states from two builds of paint_shots, compared with
# ImageMagick (AE: the number of differing pixels; 0 means identical).
# Usage: bench/paint_shots/run.sh BEFORE_BINARY AFTER_BINARY [WORK_DIR]
set -eu
before=$1
after=$2
work=${3:-$(mktemp -d)}
mkdir -p "$work/before" "$work/after"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$before" "$work/before"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$after" "$work/after"
status=0
for shot in "$work"/before/*.png; do
    name=$(basename "$shot")
    ae=$(compare -metric AE "$shot" "$work/after/$name" null: 2>&1 || true)
    echo "$name AE=$ae"
    [ "$ae" = "0" ] || status=1
done
echo "screenshots in $work"
exit $status
