#!/usr/bin/env bash
# Installs what is missing, builds qv with its tests and runs every test:
# first the normal (release) build in build/, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/, then
# the fuzz target, built with clang in build-fuzz/ and run for a minute on
# its corpus (scripts/fuzz.sh).
#   scripts/test.sh             all three
#   scripts/test.sh --no-fuzz   both test builds, without the fuzzing
#   scripts/test.sh --normal    the release build only
#   scripts/test.sh --sanitize  the sanitizer build only
#   scripts/test.sh --fuzz      the fuzzing only
# $QV_JOBS (default: all processors) limits the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
case "$which" in
  all | --no-fuzz | --normal | --sanitize | --fuzz) ;;
  *) echo "usage: scripts/test.sh [--no-fuzz | --normal | --sanitize | --fuzz]" >&2; exit 2 ;;
esac
jobs=${QV_JOBS:-$(nproc)}
export QV_JOBS=$jobs
scripts/install-deps.sh

run_suite() {
  local dir=$1; shift
  echo "== Building and testing in $dir"
  QV_BUILD_DIR=$dir scripts/build.sh "$@"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

if [ "$which" = all ] || [ "$which" = --no-fuzz ] || [ "$which" = --normal ]; then
  run_suite build
fi
if [ "$which" = all ] || [ "$which" = --no-fuzz ] || [ "$which" = --sanitize ]; then
  (
    # Sanitizer reports end the test that triggers them.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    run_suite build-sanitize -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  )
fi
if [ "$which" = all ] || [ "$which" = --fuzz ]; then
  scripts/fuzz.sh
fi
