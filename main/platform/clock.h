#pragma once

#include <QDateTime>
#include <QTimeZone>

/// Where the logic gets its time from. Wall time for everything booked by date,
/// uptime for activity timing, so a test can walk a year in a millisecond.
class Clock
{
public:
    virtual ~Clock() = default;
    /// The present moment (wall clock; may jump when the user or NTP sets it).
    virtual QDateTime now() const = 0;
    /// Seconds of a monotonic clock that stands still while the machine sleeps.
    virtual double uptime() const = 0;
};

/// The machine's own clocks: the system wall clock and CLOCK_MONOTONIC, which on
/// Linux does not advance during suspend.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    double uptime() const override;
};

/// The zone days and hours are counted in. Qt reads zone names, zoneinfo files
/// and POSIX rules from TZ; for anything it cannot read, the C library's present
/// offset is better than counting in UTC.
QTimeZone localZone();
