#!/usr/bin/env bash
# Installs what is missing, builds qv with its tests and runs every test.
# With --sanitize the tests are built and run under ASan and UBSan instead
# (in build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  export QV_BUILD_DIR=build-sanitize
  scripts/build.sh -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  export QV_BUILD_DIR=build
  scripts/build.sh
fi
cd "$QV_BUILD_DIR"
ctest --output-on-failure -j "$(nproc)"
