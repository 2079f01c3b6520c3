#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

class Clock;
class Defaults;
class Store;

/// The remark engine: decides whether a short remark is due, which one, and
/// when it may be shown beside the pointer. The pointer tracker keeps its
/// activity fields current and hands it every movement for the gesture
/// detectors.
class LiveCursor : public QObject
{
    Q_OBJECT
public:
    LiveCursor(const Clock& clock, Defaults& defaults, const Store& store,
               QObject* parent = nullptr);

    static constexpr int maxPerDay = 3;
    static constexpr double minGap = 2700;
    static constexpr double idleToShow = 0.6;
    static constexpr double showFor = 3.0;

    /// The remark that waits for a pause of the pointer.
    std::optional<QString> pending;
    /// Uptime of the latest pointer movement; 0 before the first.
    double lastMove = 0;
    /// Uptime at which the current stretch of activity began; 0 before the first.
    double activeSince = 0;

    /// Remarks switched on ("liveCursor"; absent or not a boolean means on).
    bool enabled() const;
    void setEnabled(bool on);

    /// The minute check: records today's distance and picks a remark when one is due.
    void evaluate();
    /// A remark at once, whatever the rationing says (the demonstration command).
    void sayNow();

    /// An event remark (a second display, a spiral): once per working day per id,
    /// only while remarks are on and nothing else is pending or on screen.
    void action(const QString& id, const QString& text, double idle);

    /// Gesture detectors, fed with every movement (position, uptime).
    void trackShake(QPointF p, double t);
    void trackSpiral(QPointF p, double t);

private:
    /// Day key of the store's working day: every per-day mark is kept under it.
    QString todayKey() const;
    void startWaiting(bool force, std::optional<double> idle);
    bool bubbleShown() const { return false; }

    const Clock& m_clock;
    Defaults& m_defaults;
    const Store& m_store;
};
