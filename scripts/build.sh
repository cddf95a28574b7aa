#!/usr/bin/env bash
# Configures and builds qv (and its tests) in build/ (or $QV_BUILD_DIR).
# Extra arguments go to cmake's configure step, e.g. -DQV_SANITIZE=ON.
# $QV_JOBS (default: all processors) limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j "${QV_JOBS:-$(nproc)}"
