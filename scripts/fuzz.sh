#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ (or $QV_FUZZ_BUILD_DIR) and runs
# it for $QV_FUZZ_SECONDS seconds (60) on a copy of fuzz/corpus. A crash, a
# timeout or a leak fails the script and names the input that caused it.
# $QV_JOBS (default: all processors) limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
QV_WITH_FUZZ=1 scripts/install-deps.sh

build_dir=${QV_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${QV_FUZZ_SECONDS:-60}
jobs=${QV_JOBS:-$(nproc)}

echo "== Building the fuzz target in $build_dir"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_nexus_reader -j "$jobs"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-fuzz.XXXXXX")
mkdir "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"

echo "== Fuzzing for $seconds seconds (corpus and artifacts in $work)"
status=0
# A large dimensions is a valid request: the sanitizer refuses huge
# allocations (the program then reports the failure) instead of counting
# them as crashes.
ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build_dir/fuzz/fuzz_nexus_reader" -dict="$PWD/fuzz/nexus.dict" -max_len=4096 -timeout=10 \
  -artifact_prefix="$work/artifacts/" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
tail -n 20 "$work/fuzz.log"

artifacts=$(find "$work/artifacts" -type f | sort)
if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
  echo "Fuzzing failed (exit status $status); the whole output is in $work/fuzz.log" >&2
  for a in $artifacts; do echo "Artifact: $a" >&2; done
  exit 1
fi
echo "Fuzzing found nothing"
rm -rf "$work"
