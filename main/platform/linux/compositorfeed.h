#pragma once

#include "platform/eventtimes.h"
#include "platform/pointer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QString>

#include <optional>

class Clock;

/// The positions of one batch a compositor's feed sent, oldest first, each
/// uptime still the sender's stamp in seconds: "x,y,ms" per movement,
/// ";" between them. nullopt when any of it is not that, or is more than a batch
/// can hold: the whole batch is refused, since a part of it would book steps
/// between positions that never followed each other.
std::optional<QList<PointerMotion>> decodeFeedBatch(const QString& text);

/// The pointer as the compositor itself moves it, sent by a script or extension
/// that runs inside it (KWin's, GNOME Shell's) over the session bus, in batches.
/// The compositor's positions are those of its own cursor, in its logical
/// coordinates: nothing is emulated and no device is read.
///
/// Any peer on the bus can call an object: calls are taken only from the one
/// unique name the feed's client set, the compositor's own connection, or any
/// program could book whatever distance it liked.
class CompositorFeed final : public Pointer, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.roamwise.PointerFeed")
public:
    /// Where the compositor sends its batches.
    static inline const QString path = QStringLiteral("/app/roamwise/PointerFeed");
    static inline const QString interface = QStringLiteral("app.roamwise.PointerFeed");
    /// Movements in one call, at most: a fifth of a second of an 8 kHz mouse
    /// with room to spare.
    static constexpr int maxMotions = 20000;

    /// Puts the feed on bus at path; check isExported().
    CompositorFeed(const Clock& clock, QDBusConnection bus, QObject* parent = nullptr);
    ~CompositorFeed() override;

    bool isExported() const { return m_exported; }
    /// From now on batches are taken from uniqueName only ("" takes none): the
    /// connection of the compositor that runs the sender. A new sender starts
    /// afresh: its first position is where the pointer is, not a step.
    void setSender(const QString& uniqueName);
    QString sender() const { return m_sender; }
    /// The last position the compositor sent; nullopt before any.
    std::optional<QPointF> lastPosition() const { return m_last; }
    /// Milliseconds the sender should gather movements for before its next call,
    /// as it is told in the answer to each: a frame while something follows the
    /// pointer, a fifth of a second otherwise.
    int intervalMs() const;

    void setFollowed(bool followed) override;

public Q_SLOTS:
    /// One batch of movements (see decodeFeedBatch); answers intervalMs(). A call
    /// from anybody but the sender is refused (AccessDenied), a batch that is not
    /// one (InvalidArgs), and neither books anything.
    Q_SCRIPTABLE int Motions(const QString& batch);

Q_SIGNALS:
    /// A call was refused, and why (for the log).
    void refused(const QString& why);

private:
    const Clock& m_clock;
    QDBusConnection m_bus;
    bool m_exported = false;
    QString m_sender;
    bool m_fresh = true;
    bool m_followed = false;
    EventTimes m_times;
    std::optional<QPointF> m_last;
};
