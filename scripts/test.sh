#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UBSan, runs every test
# and the calendar sweep (tests/calendar/sweep.sh), then runs the fuzz targets for a
# bounded time each and checks the Debian package.
# Last, the release build and its tests in a root of the other Debian release
# (scripts/debian-root.sh): Debian 13 beside Debian 12, or Debian 12 beside 13.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# The other release's root is made and given its packages while this machine builds:
# that is mostly downloading and unpacking. Only when every test is asked for.
case $(. /etc/os-release && echo "${VERSION_ID:-}") in
    12) other=trixie ;;
    *) other=bookworm ;;
esac
prepared=
if [[ $# -eq 0 ]]; then
    mkdir -p build
    scripts/debian-root.sh "$other" --prepare >build/debian-root-prepare.log 2>&1 &
    prepared=$!
fi

cmake --preset debug >/dev/null
cmake --build --preset debug
if [[ -n "$prepared" ]] && ! wait "$prepared"; then
    cat build/debian-root-prepare.log >&2
    echo "test.sh: the $other root could not be made (above)" >&2
    exit 1
fi
ctest --preset debug "$@"
# The date-sensitive tests again at fixed moments of the calendar (New Year, leap
# days, the clocks changing, a year's last seconds, a weekend, midnight).
if [[ $# -eq 0 ]]; then tests/calendar/sweep.sh build/debug; fi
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
    scripts/debian-root.sh "$other"
fi
