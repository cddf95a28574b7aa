#!/usr/bin/env bash
# Installs what is missing, builds qv and runs it on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd examples
../build/qv lungfish.nex
