/*
 * Carries each medal through timed states: start() puts ids in the pending and fresh sets, a
 * scheduled reveal() moves one id from pending to burst, and a second scheduled step, endBurst(),
 * takes it out again. Sets are changed before their signals go out, so a slot reads the new state.
 * Reduced motion is checked at the start and again at each reveal, and switching it on midway
 * empties pending and burst through showAll().
 */
#include "celebration.h"

#include "medals.h"
#include "platform/motion.h"
#include "platform/scheduler.h"

#include <QPointer>

#include <algorithm>

Celebration::Celebration(Scheduler& scheduler, EventSound* sound, MotionPreference* motion,
                         QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_sound(sound), m_motion(motion)
{
    if (m_motion) {
        connect(m_motion, &MotionPreference::changed, this, [this] {
            if (reducedMotion())
                showAll();
        });
    }
}

bool Celebration::reducedMotion() const
{
    return m_motion && m_motion->reduced();
}

void Celebration::showAll()
{
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        Q_EMIT pendingChanged();
    }
    if (!m_burst.isEmpty()) {
        m_burst.clear();
        Q_EMIT burstChanged();
    }
}

void Celebration::start(const QStringList& ids)
{
    start(QSet<QString>(ids.begin(), ids.end()));
}

void Celebration::start(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    // A QSet has no stable order, so walking the catalogue is what fixes the reveal sequence.
    QStringList order;
    for (const MedalDef& medal : allMedals()) {
        if (ids.contains(medal.id))
            order.append(medal.id);
    }
    const int n = int(order.size());
    const double step = gap(n);

    if (reducedMotion()) {
        // The end state at once: the medals shown and badged, nothing flying.
        m_fresh.unite(ids);
        Q_EMIT freshChanged();
        if (m_sound)
            m_sound->play("complete");
        return;
    }

    // Hidden before the confetti starts, so no card shows for a frame first.
    m_pending.unite(ids);
    m_fresh.unite(ids);
    Q_EMIT pendingChanged();
    Q_EMIT freshChanged();
    // Three medals give 1.4 + 3 x 0.4 = 2.6 s; eight would give 4.6 s and are capped at 4.0.
    m_confettiDuration = std::min(confettiBase + n * step, confettiMax);
    Q_EMIT confettiDurationChanged();
    ++m_confetti;
    Q_EMIT confettiChanged();
    if (m_sound)
        m_sound->play("complete");

    const QPointer<Celebration> self(this);
    for (int i = 0; i < n; ++i) {
        // Three medals appear at 0.5, 0.9 and 1.3 s, so their 2.4 s bursts overlap.
        m_scheduler.after(revealDelay + i * step, [self, id = order[i]] {
            if (self)
                self->reveal(id);
        });
    }
}

void Celebration::reveal(const QString& id)
{
    // Motion was reduced meanwhile: every medal is shown already, without sparks.
    if (reducedMotion())
        return;
    m_pending.remove(id);
    m_burst.insert(id);
    Q_EMIT pendingChanged();
    Q_EMIT burstChanged();
    const QPointer<Celebration> self(this);
    m_scheduler.after(burstSeconds, [self, id] {
        if (self)
            self->endBurst(id);
    });
}

void Celebration::endBurst(const QString& id)
{
    // The id is already gone if showAll() emptied the set meanwhile; then no signal is sent.
    if (m_burst.remove(id))
        Q_EMIT burstChanged();
}

QStringList Celebration::sorted(const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int ia = medalIndex(a);
        const int ib = medalIndex(b);
        if ((ia < 0) != (ib < 0))
            return ia >= 0;
        // Two ids outside the catalogue both have index -1, so their names decide.
        return ia != ib ? ia < ib : a < b;
    });
    return list;
}
