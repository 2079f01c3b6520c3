#pragma once

#include "pointer.h"

#include <cstdint>
#include <optional>

/// The times an input source stamps its events with, as uptime. A source stamps
/// on a clock of its own (the X server's milliseconds, the kernel's for a
/// device) which keeps the spacing of the events exactly but may stand anywhere
/// against ours: an X server on another machine counts from its own start. No
/// event arrives before it happened, so the least delay seen between a stamp and
/// its arrival is the offset between the two clocks (plus the quickest
/// delivery). That offset may creep up again, slowly, so that a source clock
/// running slower than ours is followed; a source that falls far behind at once
/// (its machine slept) is taken as it comes.
class EventTimes
{
public:
    /// Turns the stamps of a batch read by now (uptime) into uptimes: on the way
    /// in, each motion's uptime holds its stamp in seconds of the source's clock,
    /// oldest first. No time comes out before the previous one or after now.
    void toUptime(QList<PointerMotion>& batch, double now);

private:
    void arrived(double newest, double now);
    double uptimeOf(double stamp);

    std::optional<double> m_offset;
    double m_lastNow = 0;
    double m_lastUptime = 0;
    double m_now = 0;
};

/// The X server's timestamps, milliseconds that wrap every 49.7 days, as seconds
/// that keep growing, for stamps that come in order.
class ServerSeconds
{
public:
    double operator()(uint32_t ms);

private:
    bool m_started = false;
    uint32_t m_last = 0;
    int64_t m_total = 0;
};
