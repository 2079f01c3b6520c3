#include "tracker.h"

#include "logic/language/language.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "platform/clock.h"

#include <cmath>

namespace {

/// A pause longer than this starts a new stretch of activity.
constexpr double activityGap = 300;

} // namespace

Tracker::Tracker(const Clock& clock, const Defaults& defaults, Store& store, LiveCursor& live)
    : m_clock(clock), m_defaults(defaults), m_store(store), m_live(live)
{}

void Tracker::setScreens(QList<ScreenInfo> list)
{
    screens = std::move(list);
    lastIdx = -1;
}

int Tracker::displayAt(QPointF p) const
{
    // The pointer stays on one display for thousands of events in a row.
    if (lastIdx >= 0 && lastIdx < screens.size() && screens[lastIdx].contains(p))
        return lastIdx;
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(p))
            return i;
    }
    return -1;
}

void Tracker::pointerMoved(QPointF p)
{
    const double now = m_clock.uptime();
    handle(p, now, now);
}

void Tracker::pointerMoved(const QList<PointerMotion>& motions)
{
    const double now = m_clock.uptime();
    for (const PointerMotion& motion : motions) {
        if (motion.jump)
            jumpTo(motion.position);
        else
            handle(motion.position, motion.uptime, now);
    }
}

void Tracker::jumpTo(QPointF p)
{
    // Not the user's doing: no metres, no activity, no remark about a display, and
    // the gestures start afresh from here.
    last = p;
    lastIdx = displayAt(p);
    m_live.jumpedTo(p);
}

void Tracker::handle(QPointF p, double t, double now)
{
    const int idx = displayAt(p);
    if (idx >= 0) {
        if (idx == lastIdx) {
            const double dx = p.x() - last.x();
            const double dy = p.y() - last.y();
            m_store.pending += std::sqrt(dx * dx + dy * dy) * screens[idx].mpp;
        } else if (lastIdx >= 0 && screens.size() >= 2) {
            m_live.action(QStringLiteral("display"),
                          isRU(m_defaults) ? QStringLiteral("Ого, второй дисплей")
                                           : QStringLiteral("Whoa, second display"),
                          LiveCursor::idleToShow);
        }
    }
    last = p;
    lastIdx = idx;

    if (t - m_live.lastMove > activityGap)
        m_live.activeSince = t;
    m_live.lastMove = t;
    m_live.movedAgain();

    m_live.trackShake(p, t);
    m_live.trackSpiral(p, t);

    if (t - lastTitleTime >= 1) {
        lastTitleTime = t;
        // Booked as of the movement, which a batch handles up to a frame later:
        // an hour or a working day may have turned in between.
        m_store.commit(m_clock.now().addMSecs(-qRound64((now - t) * 1000)));
        if (updateTitle)
            updateTitle();
    }
}
