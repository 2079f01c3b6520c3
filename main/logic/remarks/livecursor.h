#pragma once

#include "remarkview.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class Clock;
class Defaults;
class Store;

/// The remark engine: decides whether a short remark is due, which one, and
/// when it may be shown, and hands it to a RemarkView. The pointer tracker keeps its
/// activity fields current and hands it every movement for the gesture
/// detectors.
class LiveCursor : public QObject
{
    Q_OBJECT
public:
    /// latestVersion: the newer version the update checker found, if any.
    LiveCursor(const Clock& clock, Defaults& defaults, const Store& store,
               std::function<std::optional<QString>()> latestVersion = {},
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

    /// One reading of today's distance at an uptime.
    struct Sample
    {
        double t;
        double m;
    };
    /// Today's distance over the last hour or so, oldest first.
    std::vector<Sample> samples;
    /// The user comes back after more than three days away.
    bool returned = false;

    /// Whether a mouse button is held; a remark never appears under a drag.
    /// Unset means no button is held.
    std::function<bool()> buttonsPressed;
    /// Reports the movements the pointer's source still holds in its batch, so that
    /// a look at the pause sees the latest one. Unset: nothing is held.
    std::function<void()> catchUp;
    /// Whether a menu of the program is open (its panel, or the tray host's own
    /// menu): no remark is chosen or shown over it. Unset means none is.
    std::function<bool()> menuOpen;
    /// Where remarks are shown; null: nowhere, and a remark that is due is lost.
    RemarkView* view = nullptr;
    /// Picks an index below n for the demonstration; uniform by default.
    std::function<int(int n)> randomIndex;

    /// Remarks switched on ("liveCursor"; absent or not a boolean means on).
    bool enabled() const;
    void setEnabled(bool on);

    /// The minute check: records today's distance and picks a remark when one is due.
    void evaluate();
    /// How a demonstration finds its moment.
    enum class Demo {
        /// At the next pause of the pointer, as every remark (the menu's).
        AtPause,
        /// Now: the request is the moment (someone asked from a terminal or
        /// another program, and has not moved the pointer for a while).
        AtOnce,
    };
    /// A remark, whatever the rationing says (the demonstration command). Nothing
    /// while remarks are off.
    void sayNow(Demo demo = Demo::AtPause);

    /// An event remark (a second display, a spiral): once per working day per id,
    /// only while remarks are on and nothing else is pending or on screen.
    void action(const QString& id, const QString& text, double idle);

    /// Gesture detectors, fed with every movement (position, uptime).
    void trackShake(QPointF p, double t);
    void trackSpiral(QPointF p, double t);

    /// Notes today's distance for the hourly rate and when the engine last ran.
    void record();
    /// The first remark whose rule holds, marking it used for the day.
    std::optional<QString> pick();
    /// Counted remarks shown on the working day.
    int shownToday() const;
    void markShown();

    /// Shows text in the remark view for duration seconds (showFor when not
    /// given), replacing any remark at once. Nothing while remarks are off.
    void show(const QString& text, std::optional<double> duration = std::nullopt);
    /// Lets the remark on screen go.
    void hide();

    /// One look at the wait for a pause: shows the remark if its moment has come,
    /// drops it if it has waited too long, else sets the wait timer for the next
    /// look. The timer calls it only when something can have changed: the pause
    /// reached if no movement comes first, a held button or open menu looked at
    /// again after 0.2 s, the time limit. While the user is away nothing runs
    /// until they move again (movedAgain()) or the time limit comes.
    void poll();
    bool waiting() const { return m_wait.isActive(); }
    /// Milliseconds until the wait timer's next look; -1 when it is not set.
    int nextLookMs() const { return m_wait.isActive() ? m_wait.interval() : -1; }
    /// The tracker's word that the pointer moved (after it set lastMove): a
    /// remark that waits for the user's return starts waiting for a pause again.
    void movedAgain()
    {
        if (m_waitAway)
            poll();
    }
    /// A program put the pointer at p: the gestures measure from there, as if
    /// their movement had only begun.
    void jumpedTo(QPointF p);

Q_SIGNALS:
    /// A remark's moment has come; show() puts it on screen.
    void showRequested(const QString& text, double duration);

private:
    /// Day key of the store's working day: every per-day mark is kept under it.
    QString todayKey() const;
    double epochNow() const;
    /// The wall time (seconds since the epoch) of the moment at uptime t.
    double epochAt(double t) const;
    bool once(const QString& id);
    void startWaiting(bool force, std::optional<double> idle);
    bool remarkShown() const { return view && view->showing(); }
    bool menuShown() const { return menuOpen && menuOpen(); }

    const Clock& m_clock;
    Defaults& m_defaults;
    const Store& m_store;
    std::function<std::optional<QString>()> m_latestVersion;

    /// Sets the wait timer for the next look at a pending remark.
    void scheduleLook(double now);

    QTimer m_wait;
    /// The wait timer is set for the time limit alone: the user is away.
    bool m_waitAway = false;
    double m_waitStart = 0;
    double m_waitIdle = idleToShow;
    bool m_waitForce = false;

    QPointF spLast;
    std::optional<double> spAngle;
    double spTurn = 0;
    double spLastT = 0;

    double shakeLastX = 0;
    int shakeDir = 0;
    double shakeRun = 0;
    double shakeRunStart = 0;
    /// Uptimes of recent quick reversals, oldest first. Five end the gesture,
    /// so five slots always suffice and a movement never allocates.
    struct Turns
    {
        std::array<double, 5> at{};
        int head = 0;
        int size = 0;
        void clear() { head = size = 0; }
        void push(double t)
        {
            at[size_t((head + size) % int(at.size()))] = t;
            if (size < int(at.size()))
                ++size;
            else
                head = (head + 1) % int(at.size());
        }
        double front() const { return at[size_t(head)]; }
        void popFront()
        {
            head = (head + 1) % int(at.size());
            --size;
        }
    } shakeTurns;
};
