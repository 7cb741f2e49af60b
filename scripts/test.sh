#!/usr/bin/env bash
# The test command: checks the style page's rules (scripts/check_style.sh), installs what is missing,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test with CTest under one
# private X server; then runs each fuzz target for a bounded time (ctest -L fuzz). Ends non-zero on any
# failure.
#
# One clang build (build-test) serves both: the libraries carry the fuzzer's coverage hooks, the fuzz
# targets link the libFuzzer driver, and the tests link the same libraries (fuzz/CMakeLists.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# First, as it takes a second and a finding fails the run before any build.
bash "$here/scripts/check_style.sh"
"$here/scripts/setup.sh"
build="$here/build-test"
jobs=$(nproc)
# The compilers are named on the command line (not only in CC/CXX), so a build folder configured before
# with another compiler is configured again with these.
# lld links the thirty-odd programs in a third of the time the default linker takes.
# QUILLET_FUZZ_SECONDS from the environment (20 when unset) is given to the build every time, so one run
# with a shorter fuzz time does not stay in the build folder's cache for the next.
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_SANITIZE=ON -DQUILLET_FUZZ=ON -DQUILLET_BENCH=OFF \
  -DQUILLET_FUZZ_SECONDS="${QUILLET_FUZZ_SECONDS:-20}" >/dev/null
cmake --build "$build" -j "$jobs"
status=0
# -noreset: the X server does not reset each time its last client leaves, so a test connecting just then
# is not cut off.
(cd "$build" && xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --timeout 300 -j "$jobs" -LE fuzz "$@") || status=$?

# Each fuzz target runs QUILLET_FUZZ_SECONDS (fuzz/CMakeLists.txt), after the tests so that it never
# takes a core from a test that watches the clock.
(cd "$build" && ctest --output-on-failure -L fuzz -j "$jobs" "$@") || status=$?
exit "$status"
