#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UBSan, runs every test,
# then runs the fuzz targets for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug "$@"
# The readers of outside input, fuzzed for a bounded time each (clang, libFuzzer);
# skipped when only some tests were asked for.
if [[ $# -eq 0 ]]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    ctest --preset fuzz
fi
