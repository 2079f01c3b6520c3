#include "eventtimes.h"

#include <algorithm>

namespace {

/// How fast the offset may grow without being seen: a tenth of a percent, ten
/// times more than two quartz clocks drift apart.
constexpr double creep = 0.001;
/// A batch this much later than the offset says is not a slow delivery (the
/// program does not stall this long) but a source clock that stood still.
constexpr double jump = 5.0;

} // namespace

void EventTimes::toUptime(QList<PointerMotion>& batch, double now)
{
    if (batch.isEmpty())
        return;
    arrived(batch.constLast().uptime, now);
    for (PointerMotion& motion : batch)
        motion.uptime = uptimeOf(motion.uptime);
}

void EventTimes::arrived(double newest, double now)
{
    const double delay = now - newest;
    if (!m_offset) {
        m_offset = delay;
    } else {
        const double allowed = *m_offset + creep * std::max(0.0, now - m_lastNow);
        m_offset = delay > *m_offset + jump ? delay : std::min(allowed, delay);
    }
    m_lastNow = now;
    m_now = now;
}

double EventTimes::uptimeOf(double stamp)
{
    const double uptime = std::max(m_lastUptime, std::min(stamp + m_offset.value_or(0), m_now));
    m_lastUptime = uptime;
    return uptime;
}

double ServerSeconds::operator()(uint32_t ms)
{
    if (!m_started) {
        m_started = true;
        m_total = ms;
    } else {
        // The difference as a signed step: a wrap is a small step forwards.
        m_total += int32_t(ms - m_last);
    }
    m_last = ms;
    return double(m_total) / 1000;
}
