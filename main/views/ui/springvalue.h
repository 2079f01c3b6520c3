#pragma once

#include "spring.h"

#include <QAbstractAnimation>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

/// A number that follows its target like a spring, for QML to bind to:
///
///     SpringValue { id: lift; target: lifted ? 1 : 0; response: 0.22; dampingFraction: 0.7 }
///     scale: 1 + 0.1 * lift.value
///
/// A new target mid-flight keeps the present velocity, so motion never jerks.
/// It ticks with Qt's animation clock (in step with Qt Quick's own animations)
/// only while moving; at rest nothing runs.
class SpringValue : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Where the value is heading.
    Q_PROPERTY(qreal target READ target WRITE setTarget NOTIFY targetChanged)
    /// Seconds of one swing were the spring undamped; smaller is snappier.
    Q_PROPERTY(qreal response READ response WRITE setResponse NOTIFY responseChanged)
    /// ζ: 1 arrives without overshoot, less bounces, more creeps.
    Q_PROPERTY(qreal dampingFraction READ dampingFraction WRITE setDampingFraction NOTIFY
                   dampingFractionChanged)
    /// How close (in value units, and value units per second) counts as arrived.
    Q_PROPERTY(qreal epsilon READ epsilon WRITE setEpsilon NOTIFY epsilonChanged)
    /// Whether a new target is sprung to; when false the value jumps to it.
    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
    /// The value now, to bind to.
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    /// Value units per second now.
    Q_PROPERTY(qreal velocity READ velocity NOTIFY velocityChanged)
    /// Whether the value is still moving.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit SpringValue(QObject* parent = nullptr);

    qreal target() const { return m_target; }
    void setTarget(qreal target);
    qreal response() const { return m_parameters.response; }
    void setResponse(qreal response);
    qreal dampingFraction() const { return m_parameters.dampingFraction; }
    void setDampingFraction(qreal dampingFraction);
    qreal epsilon() const { return m_epsilon; }
    void setEpsilon(qreal epsilon);
    bool animated() const { return m_animated; }
    void setAnimated(bool animated);
    qreal value() const { return m_state.value; }
    qreal velocity() const { return m_state.velocity; }
    bool running() const;

    /// Jumps to the target and stops.
    Q_INVOKABLE void snap();
    /// Moves the spring on by dt seconds, as one frame does.
    void advance(qreal dt);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void targetChanged();
    void responseChanged();
    void dampingFractionChanged();
    void epsilonChanged();
    void animatedChanged();
    void valueChanged();
    void velocityChanged();
    void runningChanged();

private:
    void setState(spring::State state);

    class Clock;
    Clock* m_clock;
    spring::State m_state;
    spring::Parameters m_parameters;
    qreal m_target = 0;
    qreal m_epsilon = 0.001;
    bool m_animated = true;
    /// While QML is still setting the initial properties, a target is where the
    /// value starts, not somewhere to spring to.
    bool m_completed = true;
};
