#!/usr/bin/env bash
# Configures and builds qv (and its tests) in build/ (or $QV_BUILD_DIR).
# Extra arguments go to cmake's configure step, e.g. -DQV_SANITIZE=ON or
# -DQV_BUILD_TESTS=OFF.
# $QV_JOBS (default: all processors) limits the parallel jobs; $QV_TARGETS
# (default: every target), a list of targets such as "qv", limits the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON "$@" >/dev/null
targets=()
for t in ${QV_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "${QV_JOBS:-$(nproc)}" "${targets[@]}"
