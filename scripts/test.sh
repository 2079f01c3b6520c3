#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UBSan, runs every test,
# then runs the fuzz targets for a bounded time each and checks the Debian package.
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
    # The Debian package: built, checked (contents, Depends, lintian, metadata), and
    # the program unpacked from it run on its own.
    deb=$(scripts/package.sh | tail -n 1)
    /usr/bin/python3 tests/package/check_package.py "$deb"
fi
