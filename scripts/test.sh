#!/usr/bin/env bash
# Installs what is missing, builds qv with its tests and runs every test:
# first the normal (release) build in build/, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
#   scripts/test.sh             both builds
#   scripts/test.sh --normal    the release build only
#   scripts/test.sh --sanitize  the sanitizer build only
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
case "$which" in
  all | --normal | --sanitize) ;;
  *) echo "usage: scripts/test.sh [--normal | --sanitize]" >&2; exit 2 ;;
esac
scripts/install-deps.sh

run_suite() {
  local dir=$1; shift
  echo "== Building and testing in $dir"
  QV_BUILD_DIR=$dir scripts/build.sh "$@"
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)")
}

if [ "$which" != --sanitize ]; then
  run_suite build
fi
if [ "$which" != --normal ]; then
  # Sanitizer reports end the test that triggers them.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite build-sanitize -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi
