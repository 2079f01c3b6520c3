#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class EventSound;
class MotionPreference;
class Scheduler;

/// The sequencer of one achievements window's medal reveals. start() hides the
/// given medals at once, marks them new, fires one confetti burst and a sound, and
/// then reveals them one by one in catalogue order; each revealed medal plays its
/// spark burst for 2.4 s.
///
/// The three id sets drive the medal cards: pending -> hidden, burst -> sparks,
/// fresh -> the "New" badge. fresh only grows, so the badges last as long as this
/// object (a new window content brings a new one).
///
/// Where the desktop asks for less motion, start() shows the medals at once: no
/// hidden wait, no sparks, no confetti; the badge and the sound stay. Motion
/// reduced in the middle of a celebration shows the medals still waiting.
///
/// Delayed steps are handed to a Scheduler and never cancelled; each holds this
/// object weakly and does nothing once it is gone.
class Celebration : public QObject
{
    Q_OBJECT
    /// Medals waiting for their reveal; their cards are drawn hidden.
    Q_PROPERTY(QStringList pending READ pendingList NOTIFY pendingChanged)
    /// Medals whose card plays its spark burst right now.
    Q_PROPERTY(QStringList burst READ burstList NOTIFY burstChanged)
    /// Every medal celebrated by this object; their cards carry the badge.
    Q_PROPERTY(QStringList fresh READ freshList NOTIFY freshChanged)
    /// Celebration counter: each increment fires one confetti burst.
    Q_PROPERTY(int confetti READ confetti NOTIFY confettiChanged)
    /// Seconds the confetti emits for the latest celebration; told before the
    /// counter moves, so a view reading both on the counter's change sees this one.
    Q_PROPERTY(double confettiDuration READ confettiDuration NOTIFY confettiDurationChanged)

public:
    /// Seconds from start() to the first reveal.
    static constexpr double revealDelay = 0.5;
    /// Seconds between reveals, up to eight medals ...
    static constexpr double slowGap = 0.4;
    /// ... and from nine on.
    static constexpr int fastFrom = 9;
    static constexpr double fastGap = 0.22;
    /// How long a revealed medal stays in burst.
    static constexpr double burstSeconds = 2.4;
    /// Confetti emits for base + n x gap seconds, at most max.
    static constexpr double confettiBase = 1.4;
    static constexpr double confettiMax = 4.0;

    /// sound may be null (no sound); both must outlive every task scheduled.
    /// motion may be null (full motion).
    explicit Celebration(Scheduler& scheduler, EventSound* sound = nullptr,
                         MotionPreference* motion = nullptr, QObject* parent = nullptr);

    const QSet<QString>& pending() const { return m_pending; }
    const QSet<QString>& burst() const { return m_burst; }
    const QSet<QString>& fresh() const { return m_fresh; }
    QStringList pendingList() const { return sorted(m_pending); }
    QStringList burstList() const { return sorted(m_burst); }
    QStringList freshList() const { return sorted(m_fresh); }
    int confetti() const { return m_confetti; }
    double confettiDuration() const { return m_confettiDuration; }

    /// Celebrates ids (see the class comment); an empty set does nothing at all.
    void start(const QSet<QString>& ids);
    Q_INVOKABLE void start(const QStringList& ids);

    /// The reveal step for n catalogue medals.
    static double gap(int n) { return n >= fastFrom ? fastGap : slowGap; }

Q_SIGNALS:
    void pendingChanged();
    void burstChanged();
    void freshChanged();
    void confettiDurationChanged();
    void confettiChanged();

private:
    void reveal(const QString& id);
    void endBurst(const QString& id);
    bool reducedMotion() const;
    /// Every medal waiting is shown, and no sparks play.
    void showAll();
    /// In catalogue order where ids are medals, then the rest by name, so lists
    /// handed to QML are stable.
    static QStringList sorted(const QSet<QString>& ids);

    Scheduler& m_scheduler;
    EventSound* m_sound;
    QPointer<MotionPreference> m_motion;
    QSet<QString> m_pending;
    QSet<QString> m_burst;
    QSet<QString> m_fresh;
    int m_confetti = 0;
    double m_confettiDuration = 2.0;
};
