/*
 * Turns pointer events into a lift value over time: each event updates the motion state through
 * change(), which starts the clock if needed, and tick() samples the lift until the motion ends.
 */
#include "medalhop.h"

#include <QAbstractAnimation>

/// Qt's animation clock, used only for its ticks: the hop reads the time itself.
class MedalHop::Clock : public QAbstractAnimation
{
public:
    explicit Clock(MedalHop* hop) : QAbstractAnimation(hop), m_hop(hop) {}
    // Minus one means no set end, so the clock runs until tick() stops it.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { m_hop->tick(); }

private:
    MedalHop* m_hop;
};

MedalHop::MedalHop(QObject* parent) : QObject(parent), m_clock(new Clock(this))
{
    m_elapsed.start();
}

double MedalHop::now() const
{
    return static_cast<double>(m_elapsed.nsecsElapsed()) / 1e9;
}

template<typename F> void MedalHop::change(F&& f)
{
    const bool wasBusy = m_hop.busy();
    f();
    if (m_hop.busy() != wasBusy)
        Q_EMIT busyChanged();
    if (m_hop.moving() && m_clock->state() != QAbstractAnimation::Running)
        m_clock->start();
    // Samples at once, without waiting for the clock's next frame.
    tick();
}

void MedalHop::pointerInside()
{
    change([this] { m_hop.pointerInside(now()); });
}

void MedalHop::pointerLeft()
{
    change([this] { m_hop.pointerLeft(); });
}

void MedalHop::kick()
{
    change([this] { m_hop.kick(now()); });
}

void MedalHop::tick()
{
    const qreal lift = m_hop.lift(now());
    if (!m_hop.moving())
        m_clock->stop();
    // Frames that leave the lift unchanged emit nothing, sparing QML bindings a re-evaluation.
    if (lift != m_lift) {
        m_lift = lift;
        Q_EMIT liftChanged();
    }
}
