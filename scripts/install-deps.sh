#!/usr/bin/env bash
# Installs the Debian packages that building and testing qv needs, when they
# are missing. Run as root (or with sudo) on a fresh machine.
set -euo pipefail

packages=(g++ make cmake pkg-config libreadline-dev libncurses-dev)
# The unit and end-to-end tests (left out with QV_WITH_TESTS=0: the program alone).
if [ "${QV_WITH_TESTS:-1}" = 1 ]; then packages+=(libgtest-dev libgmock-dev); fi
if [ "${QV_WITH_BENCH:-0}" = 1 ]; then packages+=(libbenchmark-dev); fi
# The fuzz target: clang and its runtime libraries (libFuzzer, the sanitizers).
if [ "${QV_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
else
  echo "Please install these packages as root: ${missing[*]}" >&2
  exit 1
fi
