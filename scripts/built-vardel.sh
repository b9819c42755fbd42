#!/usr/bin/env bash
# Prints the path of a built `vardel` for the other scripts: VARDEL_BIN when it is set (nothing is
# installed or built then), else the one in build/ after installing the packages and building the given
# targets (default: vardel).
#   vardel=$(scripts/built-vardel.sh [TARGET...])
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${VARDEL_BIN:-}" ]; then
  echo "$VARDEL_BIN"
  exit 0
fi
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(vardel)
scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "${targets[@]}" >/dev/null
echo "$(pwd)/build/bin/vardel"
