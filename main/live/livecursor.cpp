#include "livecursor.h"

#include "platform/clock.h"
#include "platform/defaults.h"
#include "store/store.h"

LiveCursor::LiveCursor(const Clock& clock, Defaults& defaults, const Store& store, QObject* parent)
    : QObject(parent), m_clock(clock), m_defaults(defaults), m_store(store)
{}

bool LiveCursor::enabled() const
{
    const QJsonValue on = m_defaults.value(QStringLiteral("liveCursor"));
    return on.isBool() ? on.toBool() : true;
}

void LiveCursor::setEnabled(bool on)
{
    m_defaults.setValue(QStringLiteral("liveCursor"), on);
    if (!on)
        pending.reset();
}

void LiveCursor::action(const QString& id, const QString& text, double idle)
{
    if (!enabled() || bubbleShown() || pending)
        return;
    const QString markKey = QStringLiteral("live.") + id;
    const QString today = todayKey();
    if (m_defaults.value(markKey).toString() == today)
        return;
    m_defaults.setValue(markKey, today);
    pending = text;
    startWaiting(false, idle);
}

void LiveCursor::evaluate()
{
    // The remark rules are not written yet: the minute check picks nothing.
}

void LiveCursor::sayNow()
{
    // Remarks cannot be shown before the bubble exists; the demonstration has
    // nothing to say until then.
}

void LiveCursor::trackShake(QPointF p, double t)
{
    // The shake detector arrives with the bubble that answers it.
    Q_UNUSED(p)
    Q_UNUSED(t)
}

void LiveCursor::trackSpiral(QPointF p, double t)
{
    // The spiral detector arrives with the bubble that answers it.
    Q_UNUSED(p)
    Q_UNUSED(t)
}

QString LiveCursor::todayKey() const
{
    return m_store.key(m_store.dayDate);
}

void LiveCursor::startWaiting(bool force, std::optional<double> idle)
{
    // Waiting for a pause of the pointer and showing the bubble come with the
    // bubble window; until then a pending remark simply stays pending.
    Q_UNUSED(force)
    Q_UNUSED(idle)
}
