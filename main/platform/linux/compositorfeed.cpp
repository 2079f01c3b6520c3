#include "compositorfeed.h"

#include "platform/batchedreader.h"
#include "platform/clock.h"

#include <QDBusMessage>

#include <cmath>

namespace {

/// Far beyond any desktop, and still exact in a double: a position past it is
/// no position.
constexpr double farthest = 1e6;

bool plausible(double v, double limit)
{
    return std::isfinite(v) && std::abs(v) <= limit;
}

} // namespace

std::optional<QList<PointerMotion>> decodeFeedBatch(const QString& text)
{
    // Each movement is at most three numbers of some 20 characters.
    if (text.isEmpty() || text.size() > CompositorFeed::maxMotions * 64)
        return std::nullopt;
    const QList<QStringView> items = QStringView(text).split(u';');
    if (items.size() > CompositorFeed::maxMotions)
        return std::nullopt;
    QList<PointerMotion> motions;
    motions.reserve(items.size());
    for (const QStringView item : items) {
        const QList<QStringView> fields = item.split(u',');
        if (fields.size() != 3)
            return std::nullopt;
        bool okX = false;
        bool okY = false;
        bool okT = false;
        const double x = fields[0].toDouble(&okX);
        const double y = fields[1].toDouble(&okY);
        const double ms = fields[2].toDouble(&okT);
        // A stamp is milliseconds of the sender's clock (KWin's script: since
        // 1970; the shell's extension: since the machine started): never
        // negative, and short of the year 30000 either way.
        if (!okX || !okY || !okT || !plausible(x, farthest) || !plausible(y, farthest) ||
            !plausible(ms, 1e15) || ms < 0)
            return std::nullopt;
        motions.append({QPointF(x, y), ms / 1000, false});
    }
    return motions;
}

CompositorFeed::CompositorFeed(const Clock& clock, QDBusConnection bus, QObject* parent)
    : Pointer(parent), m_clock(clock), m_bus(std::move(bus))
{
    m_exported = m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
}

CompositorFeed::~CompositorFeed()
{
    if (m_exported)
        m_bus.unregisterObject(path);
}

void CompositorFeed::setSender(const QString& uniqueName)
{
    if (uniqueName == m_sender)
        return;
    m_sender = uniqueName;
    m_fresh = true;
    // Another process stamps with a clock of its own, started anywhere.
    m_times = EventTimes();
}

int CompositorFeed::intervalMs() const
{
    return m_followed ? BatchedReader::frameMs : BatchedReader::batchMs;
}

void CompositorFeed::setFollowed(bool followed)
{
    m_followed = followed;
}

int CompositorFeed::Motions(const QString& batch)
{
    if (!calledFromDBus())
        return intervalMs();
    const QString from = message().service();
    if (m_sender.isEmpty() || from != m_sender) {
        const QString why = QStringLiteral("pointer positions from %1 refused: only the "
                                           "compositor's own connection may send them")
                                .arg(from);
        sendErrorReply(QDBusError::AccessDenied, why);
        Q_EMIT refused(why);
        return 0;
    }
    std::optional<QList<PointerMotion>> motions = decodeFeedBatch(batch);
    if (!motions) {
        const QString why = QStringLiteral("a batch of pointer positions that is none was refused");
        sendErrorReply(QDBusError::InvalidArgs, why);
        Q_EMIT refused(why);
        return 0;
    }
    m_times.toUptime(*motions, m_clock.uptime());
    // Where a sender starts, the pointer already was: no hand moved it there
    // from where the last source left it.
    if (m_fresh) {
        motions->first().jump = true;
        m_fresh = false;
    }
    m_last = motions->last().position;
    Q_EMIT moved(*motions);
    return intervalMs();
}
