#!/usr/bin/env bash
# The calendar sweep: the tests labelled "calendar" (the store's working day, the
# chart's periods, medals and the achievements' start tab, remarks, and the real
# program with its title, export and import) once at each moment below, in its
# zone. The moments near a change of the hour or the day start 15 seconds before it,
# so that the program starts on one side and moves on the other.
#
#   tests/calendar/sweep.sh BUILD_DIR [PARALLEL]
#
# Runs PARALLEL moments at a time (default 2: each waits on its program more than it
# computes); prints one line per moment and, for a failure, its whole output.
set -euo pipefail
build=${1:?usage: sweep.sh BUILD_DIR [PARALLEL]}
parallel=${2:-2}

moments=(
    "Europe/Berlin 2027-01-01T10:00:00"            # New Year's day
    "America/New_York 2027-01-02T12:00:00"         # 2 January, a Saturday
    "Europe/Berlin 2027-01-03T20:00:00"            # a Sunday evening
    "Asia/Kolkata 2027-03-14T15:00:00"             # the day of pi
    "Australia/Sydney 2028-02-29T09:30:00"         # a leap day
    "Europe/Berlin 2027-03-28T01:59:45+01:00"      # the clocks go forward
    "Europe/Berlin 2027-10-31T02:59:45+02:00"      # and back: 02:00 twice
    "America/New_York 2027-03-14T01:59:45-05:00"   # forward, on the day of pi
    "America/New_York 2027-11-07T01:59:45-04:00"   # and back
    "Europe/Berlin 2027-12-31T23:59:45"            # into the new year
    "America/New_York 2027-06-01T00:00:00"         # midnight exactly
)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
started=$SECONDS
run_one() {
    local zone=${1%% *} now=${1#* } log
    log="$2/$(echo "$1" | tr -c 'A-Za-z0-9\n' _).log"
    if TZ=$zone ROAMWISE_TEST_NOW=$now ctest --test-dir "$3" -L calendar --output-on-failure \
        >"$log" 2>&1; then
        echo "calendar: $now in $zone: passed"
    else
        echo "calendar: $now in $zone: FAILED"
        cat "$log"
        return 1
    fi
}
export -f run_one
printf '%s\n' "${moments[@]}" |
    xargs -d '\n' -P "$parallel" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$logs" "$build"
echo "calendar: ${#moments[@]} moments in $((SECONDS - started)) s"
