#include "tracker.h"

#include "logic/language/language.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

/// A pause longer than this starts a new stretch of activity.
constexpr double activityGap = 300;

/// The part of the segment a..b that lies in r, as fractions of its length from a
/// (Liang and Barsky's clipping); nothing when it misses r.
std::optional<std::pair<double, double>> within(const QRectF& r, QPointF a, QPointF b)
{
    double t0 = 0;
    double t1 = 1;
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double lo[2] = {r.left() - a.x(), r.top() - a.y()};
    const double hi[2] = {r.right() - a.x(), r.bottom() - a.y()};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (lo[axis] > 0 || hi[axis] < 0)
                return std::nullopt;
            continue;
        }
        double enter = lo[axis] / d[axis];
        double leave = hi[axis] / d[axis];
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
    }
    if (t0 > t1)
        return std::nullopt;
    return std::pair{t0, t1};
}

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
        } else if (lastIdx >= 0) {
            // A step from one display onto another: each display's part of it at
            // that display's size, as the pointer really went. A part in a gap
            // between them, where no pointer can be, counts nothing.
            const double length = std::hypot(p.x() - last.x(), p.y() - last.y());
            for (const int i : {lastIdx, idx}) {
                if (const auto part = within(screens[i].frame, last, p))
                    m_store.pending += (part->second - part->first) * length * screens[i].mpp;
            }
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
