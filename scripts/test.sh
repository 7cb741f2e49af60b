#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test with CTest under one private X server; then builds the fuzz targets with clang
# (build-fuzz) and runs each for a bounded time (ctest -L fuzz). Ends non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build="$here/build-test"
jobs=$(nproc)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_SANITIZE=ON -DQUILLET_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
status=0
# -noreset: the X server does not reset each time its last client leaves, so a test connecting just then
# is not cut off.
(cd "$build" && xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --timeout 300 -j "$jobs" "$@") || status=$?

# The fuzz build: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, only the fuzz
# targets and the libraries they link; each target runs QUILLET_FUZZ_SECONDS (fuzz/CMakeLists.txt).
fuzz="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_FUZZ=ON \
  -DQUILLET_TESTS=OFF -DQUILLET_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j "$jobs" --target fuzz_targets
(cd "$fuzz" && ctest --output-on-failure -L fuzz -j "$jobs" "$@") || status=$?
exit "$status"
