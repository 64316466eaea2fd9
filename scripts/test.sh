#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the Linux and Windows presets and runs
# CTest on both (the Windows executables under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

status=0
cmake --preset linux
cmake --build --preset linux
ctest --preset linux || status=1

if [[ -f cmake/mingw-w64.cmake ]]; then
  cmake --preset windows
  cmake --build --preset windows
  ctest --preset windows || status=1
fi
exit $status
