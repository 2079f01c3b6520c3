#pragma once

#include "motion.h"

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QAbstractAnimation;

/// The hop of a medal under the pointer, for QML to bind an offset to. Ticks with
/// Qt's animation clock only while the medal moves.
class MedalHop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The medal's vertical offset now; negative is up.
    Q_PROPERTY(qreal lift READ lift NOTIFY liftChanged)
    /// The hop has been played for this stay of the pointer.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit MedalHop(QObject* parent = nullptr);

    qreal lift() const { return m_lift; }
    bool busy() const { return m_hop.busy(); }

    /// The pointer is on the medal: hops once per stay.
    Q_INVOKABLE void pointerInside();
    /// The pointer has left the medal.
    Q_INVOKABLE void pointerLeft();
    /// Plays the hop now.
    Q_INVOKABLE void kick();

Q_SIGNALS:
    void liftChanged();
    void busyChanged();

private:
    class Clock;
    void tick();
    double now() const;
    template<typename F> void change(F&& f);

    motion::Hop m_hop;
    QElapsedTimer m_elapsed;
    Clock* m_clock;
    qreal m_lift = 0;
};
