#pragma once

#include "platform/power.h"

#include <QDBusUnixFileDescriptor>

/// Sleep and wake from systemd-logind on the system bus. While running it holds
/// a "delay" sleep inhibitor, so that the machine waits (a few seconds at most)
/// for the save before it sleeps; the lock is let go once the save is done and
/// taken again on wake.
class Logind final : public Power
{
    Q_OBJECT
public:
    explicit Logind(QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void inhibit();

    QDBusUnixFileDescriptor m_lock;
};
