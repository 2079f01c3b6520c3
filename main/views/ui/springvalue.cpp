/*
 * Drives a spring from Qt's animation clock and reports its motion through change signals. A new
 * target either snaps the value or starts the clock, whose ticks call advance() until the spring
 * is at rest, when snap() stops the clock and lands exactly on the target. The state changes
 * through setState() alone, so bindings hear of every move.
 */
#include "springvalue.h"

/// Qt's animation clock, which ticks every animation of the program together
/// and stops when none runs. Its time is whole milliseconds since start.
class SpringValue::Clock : public QAbstractAnimation
{
public:
    explicit Clock(SpringValue* spring) : QAbstractAnimation(spring), m_spring(spring) {}

    // -1 means no set duration, so the clock runs until snap() stops it.
    int duration() const override { return -1; }

    void restart()
    {
        // A stopped animation starts again from time 0. With the old time left here, the first
        // differences would be negative and those ticks lost.
        m_lastMs = 0;
        start();
    }

protected:
    void updateCurrentTime(int ms) override
    {
        const int dtMs = ms - m_lastMs;
        m_lastMs = ms;
        if (dtMs > 0)
            m_spring->advance(dtMs / 1000.0);
    }

    void updateState(State newState, State oldState) override
    {
        // Only entering or leaving Running changes what running() returns.
        if ((newState == Running) != (oldState == Running))
            Q_EMIT m_spring->runningChanged();
    }

private:
    SpringValue* m_spring;
    int m_lastMs = 0;
};

SpringValue::SpringValue(QObject* parent) : QObject(parent), m_clock(new Clock(this)) {}

bool SpringValue::running() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

void SpringValue::setTarget(qreal target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
    if (!m_completed || !m_animated) {
        snap();
        return;
    }
    // The velocity stays as it is: only the point the spring pulls towards
    // moves, and a running spring's next frame heads there.
    if (running())
        return;
    if (spring::atRest(m_state, m_target, m_epsilon))
        snap();
    else
        m_clock->restart();
}

void SpringValue::setResponse(qreal response)
{
    if (response == m_parameters.response)
        return;
    m_parameters.response = response;
    Q_EMIT responseChanged();
}

void SpringValue::setDampingFraction(qreal dampingFraction)
{
    if (dampingFraction == m_parameters.dampingFraction)
        return;
    m_parameters.dampingFraction = dampingFraction;
    Q_EMIT dampingFractionChanged();
}

void SpringValue::setEpsilon(qreal epsilon)
{
    if (epsilon == m_epsilon)
        return;
    m_epsilon = epsilon;
    Q_EMIT epsilonChanged();
}

void SpringValue::setAnimated(bool animated)
{
    if (animated == m_animated)
        return;
    m_animated = animated;
    Q_EMIT animatedChanged();
}

void SpringValue::snap()
{
    m_clock->stop();
    setState({m_target, 0});
}

void SpringValue::advance(qreal dt)
{
    const spring::State next = spring::step(m_state, m_target, m_parameters, dt);
    if (spring::atRest(next, m_target, m_epsilon))
        snap();
    else
        setState(next);
}

void SpringValue::classBegin()
{
    m_completed = false;
}

void SpringValue::componentComplete()
{
    // The flag starts out true, so an object made in C++, where no QML engine calls classBegin(),
    // springs to its targets too.
    m_completed = true;
}

void SpringValue::setState(spring::State state)
{
    // Both comparisons come before the assignment and both signals after it, so a handler of
    // either signal reads the new value and the new velocity together.
    const bool valueMoved = state.value != m_state.value;
    const bool velocityMoved = state.velocity != m_state.velocity;
    m_state = state;
    if (valueMoved)
        Q_EMIT valueChanged();
    if (velocityMoved)
        Q_EMIT velocityChanged();
}
