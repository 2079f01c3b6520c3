#pragma once

#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/pointer.h"
#include "platform/power.h"
#include "platform/screens.h"

#include <QJsonObject>

#include <utility>

/// A clock that moves only when told to.
class FakeClock final : public Clock
{
public:
    QDateTime wall;
    double up = 1000;

    QDateTime now() const override { return wall; }
    double uptime() const override { return up; }
    void advance(double seconds)
    {
        wall = wall.addMSecs(qint64(seconds * 1000));
        up += seconds;
    }
};

/// Defaults in memory; "disk" is what the last successful flush wrote.
class MemoryDefaults final : public Defaults
{
public:
    QJsonObject values;
    QJsonObject disk;
    bool writable = true;
    int flushes = 0;
    /// Copies kept aside by keepCopy().
    int copies = 0;

    QJsonValue value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QJsonValue& v) override { values.insert(key, v); }
    void remove(const QString& key) override { values.remove(key); }
    QStringList keys() const override { return values.keys(); }
    bool flush() override
    {
        ++flushes;
        if (writable)
            disk = values;
        return writable;
    }
    void synchronize() override
    {
        if (flush())
            values = disk;
    }
    QString keepCopy() override { return QStringLiteral("copy %1").arg(++copies); }
    /// What the file's reader could not read, as a real file's reader names it.
    QStringList unreadableKeys;
    QStringList unreadable() const override { return unreadableKeys; }
};

class FakeScreens final : public Screens
{
public:
    QList<Monitor> list;
    QList<Monitor> monitors() const override { return list; }
    void change(QList<Monitor> l)
    {
        list = std::move(l);
        Q_EMIT changed();
    }
};

/// A pointer moved by hand, each movement reported at once, at the clock's time;
/// or held back, as a batch waits for its frame, until flush().
class FakePointer final : public Pointer
{
public:
    explicit FakePointer(const Clock& clock) : m_clock(clock) {}
    void move(QPointF p) { Q_EMIT moved({{p, m_clock.uptime()}}); }
    void hold(QPointF p) { m_held.append({p, m_clock.uptime()}); }
    void flush() override
    {
        if (!m_held.isEmpty())
            Q_EMIT moved(std::exchange(m_held, {}));
    }

private:
    const Clock& m_clock;
    QList<PointerMotion> m_held;
};

class FakePower final : public Power
{
public:
    void sleep() { Q_EMIT aboutToSleep(); }
    void wake() { Q_EMIT woke(); }
};
