#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

/// One movement of the pointer: where it went, and when.
struct PointerMotion
{
    /// Where the pointer is after the movement, in global coordinates.
    QPointF position;
    /// Seconds of uptime (Clock::uptime) at which it moved.
    double uptime = 0;
    /// A program put the pointer here (a warp): no hand moved it, so nothing is
    /// measured from the previous position, and the next step starts from here.
    bool jump = false;
};

/// The pointer as the whole desktop sees it: every movement, wherever it happens
/// and whichever program it goes to.
class Pointer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Reports at once every movement that has arrived and waits for its batch,
    /// before the history is saved for good (quitting, going to sleep): a movement
    /// made before that moment is counted in what is saved.
    virtual void flush() {}
    /// Something on screen follows the pointer (a remark beside it, an open panel
    /// that a click elsewhere closes): movements and presses are read about every
    /// display frame. Otherwise they are read in longer batches, since the title
    /// changes once a second and each movement keeps its own time.
    virtual void setFollowed(bool /*followed*/) {}

Q_SIGNALS:
    /// The pointer moved: every position it took since the last report, oldest
    /// first, each with the time of its own movement. A source may gather a frame's
    /// worth of movements into one report, so the times, not the moment of the
    /// report, say when each happened.
    void moved(const QList<PointerMotion>& motions);
};
