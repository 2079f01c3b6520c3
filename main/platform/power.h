#pragma once

#include <QObject>

/// Sleep and wake of the machine.
class Power : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// The machine is about to sleep; whatever must reach the disk must do so now.
    void aboutToSleep();
    /// The machine woke up.
    void woke();
};
