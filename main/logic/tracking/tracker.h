#pragma once

#include "platform/pointer.h"
#include "screeninfo.h"

#include <QList>
#include <QPointF>

#include <functional>

class Clock;
class Defaults;
class LiveCursor;
class Store;

/// The pointer-move handler: turns every movement into metres on the display it
/// happened on, tells the remark engine about activity, and books the distance
/// and refreshes the title at most once a second.
class Tracker
{
public:
    Tracker(const Clock& clock, const Defaults& defaults, Store& store, LiveCursor& live);

    /// The displays, with frame and metres per point.
    QList<ScreenInfo> screens;
    /// Pointer position at the previous event.
    QPointF last;
    /// Index in screens of the display that held last; -1 for none.
    int lastIdx = -1;
    /// Uptime of the last title refresh done here.
    double lastTitleTime = 0;

    /// Called at most once a second, after the pending distance was booked.
    std::function<void()> updateTitle;

    /// One pointer movement, just now; p is where the pointer is.
    void pointerMoved(QPointF p);
    /// Movements in the order they happened, each handled as it would have been
    /// the moment it happened: its own position and time decide the metres, the
    /// stretch of activity, the gestures and the once-a-second booking.
    void pointerMoved(const QList<PointerMotion>& motions);
    /// New displays: the next movement measures nothing, since its segment may
    /// span a display that moved or went away.
    void setScreens(QList<ScreenInfo> list);

private:
    int displayAt(QPointF p) const;
    /// One movement to p at uptime t, handled at uptime now.
    void handle(QPointF p, double t, double now);
    /// The pointer was put at p by a program.
    void jumpTo(QPointF p);

    const Clock& m_clock;
    const Defaults& m_defaults;
    Store& m_store;
    LiveCursor& m_live;
};
