// The wall clock is the user's to set: it jumps back, it jumps forward, the
// machine sleeps across a change, the program restarts in another time zone.
// Through all of it every metre moved is booked exactly once, to the day the
// working-day rule names, and the medals and remarks keep their rations.

#include "app/app.h"
#include "app/loginitem.h"
#include "fakes.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

/// A large display: 3 m over 2000 points, so that half an hour makes an active day.
constexpr double mpp = 0.0015;
/// Seconds between two pointer events: every event books at once.
constexpr double step = 10;
/// Seeded history before the test's first day: six days of this many metres.
constexpr double seededMetres = 1500;
constexpr int seededDays = 6;

double sum(const QMap<QString, double>& days)
{
    double total = 0;
    for (const double m : days)
        total += m;
    return total;
}

bool close(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

} // namespace

class TestClockFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    FakePointer pointer{clock};
    FakePower power;

    std::unique_ptr<App> app;
    /// Metres the pointer was moved through while the program measured.
    double fed = 0;
    /// Metres of the history the test started from.
    double seeded = 0;
    /// Where the previous counted event was; unset right after a start.
    std::optional<QPointF> last;
    int stepNo = 0;
    /// Every medal ever seen earned, with its day: an entry never changes.
    QMap<QString, QString> everEarned;
    /// Counted remarks shown, per working day.
    QMap<QString, int> shownPerDay;

    void launch(const QTimeZone& zone)
    {
        app = std::make_unique<App>(Platform{clock, defaults, screens, pointer, power}, zone,
                                    dir.filePath(QStringLiteral("history.json")),
                                    LoginItem(dir.filePath(QStringLiteral("autostart/r.desktop")),
                                              QStringLiteral("/usr/bin/roamwise")));
        connect(&app->live, &LiveCursor::showRequested, app.get(),
                [this] { ++shownPerDay[app->store.key(app->store.workingDate())]; });
        app->start();
        last.reset(); // the first event after a start measures nothing
    }

    /// What must hold after every minute's chores, whatever the clock did.
    void checkInvariants()
    {
        const Store& store = app->store;
        QVERIFY2(close(sum(store.days) + store.pending, fed + seeded),
                 qPrintable(QStringLiteral("booked %1, fed %2")
                                .arg(sum(store.days) + store.pending - seeded)
                                .arg(fed)));
        for (auto it = store.days.cbegin(); it != store.days.cend(); ++it)
            QVERIFY2(it.value() >= 0 && std::isfinite(it.value()), qPrintable(it.key()));
        for (auto it = store.hours.cbegin(); it != store.hours.cend(); ++it) {
            for (const double m : it.value())
                QVERIFY2(m >= 0, qPrintable(it.key()));
        }
        // A medal keeps the day it was first credited to.
        for (auto it = everEarned.cbegin(); it != everEarned.cend(); ++it)
            QCOMPARE(app->achievements.earned.value(it.key()), it.value());
        for (auto it = app->achievements.earned.cbegin(); it != app->achievements.earned.cend();
             ++it) {
            QVERIFY2(medalIndex(it.key()) >= 0, qPrintable(it.key()));
            everEarned.insert(it.key(), it.value());
        }
        QCOMPARE(defaults.values.value("achievementsEarned").toObject().size(),
                 app->achievements.earned.size());
        QVERIFY(app->live.shownToday() <= LiveCursor::maxPerDay);
        for (auto it = shownPerDay.cbegin(); it != shownPerDay.cend(); ++it)
            QVERIFY2(it.value() <= LiveCursor::maxPerDay, qPrintable(it.key()));
    }

    /// Moves the pointer for a number of minutes, an event every ten seconds,
    /// with the minute's chores in between as the timer runs them.
    void move(int minutes)
    {
        for (int i = 0; i < minutes * 6; ++i) {
            clock.advance(step);
            if (app->live.waiting())
                app->live.poll();
            ++stepNo;
            // Back and forth across the display, a little lower each time.
            const QPointF p((stepNo % 2) ? 1900 : 100, 200 + (stepNo % 50) * 10);
            if (last)
                fed += std::hypot(p.x() - last->x(), p.y() - last->y()) * mpp;
            last = p;
            pointer.move(p);
            if (i % 6 == 5) {
                app->housekeeping();
                checkInvariants();
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    /// No movement for a while; the minute timer keeps running.
    void pause(double seconds)
    {
        for (double t = 0; t < seconds;) {
            const double d = std::min(60.0, seconds - t);
            clock.advance(d);
            t += d;
            if (app->live.waiting())
                app->live.poll();
            app->housekeeping();
        }
        checkInvariants();
    }

    /// Metres booked to a day and to one hour of it, both 0 when absent.
    std::pair<double, double> booked(const QString& key, int slot) const
    {
        return {app->store.days.value(key, 0), app->store.hours.value(key, HourSlots{})[slot]};
    }

    /// Moves for ten minutes and checks that all of it went to key, in slot.
    void moveAndExpect(const QString& key, int slot)
    {
        const auto before = booked(key, slot);
        const double fedBefore = fed;
        move(10);
        if (QTest::currentTestFailed())
            return;
        const auto after = booked(key, slot);
        const double moved = fed - fedBefore;
        QVERIFY(moved > 0);
        QVERIFY2(close(after.first - before.first, moved),
                 qPrintable(QStringLiteral("%1 got %2 of %3")
                                .arg(key)
                                .arg(after.first - before.first)
                                .arg(moved)));
        QVERIFY2(close(after.second - before.second, moved),
                 qPrintable(QStringLiteral("%1 slot %2 got %3 of %4")
                                .arg(key)
                                .arg(slot)
                                .arg(after.second - before.second)
                                .arg(moved)));
    }

private Q_SLOTS:
    void init()
    {
        app.reset();
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        defaults.values.insert("updateHost", ""); // no network here
        screens.list = {{QRectF(0, 0, 2000, 1200), 3000}};
        clock.up = 1000;
        fed = 0;
        seeded = 0;
        last.reset();
        stepNo = 0;
        everEarned.clear();
        shownPerDay.clear();
        QFile::remove(dir.filePath(QStringLiteral("history.json")));
    }

    void cleanup() { app.reset(); }

    void jumps_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("start");
        // What happens after half an hour of movement: the wall clock is set by
        // jump seconds, across a sleep or not; or the program restarts in another zone.
        QTest::addColumn<qint64>("jump");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<QString>("restartIn");
        // Where the next ten minutes go, and where ten minutes go after a pause.
        QTest::addColumn<QString>("afterKey");
        QTest::addColumn<int>("afterSlot");
        QTest::addColumn<QString>("pausedKey");
        QTest::addColumn<int>("pausedSlot");
        // The pause before the last ten minutes; the first event comes ten
        // seconds after it.
        QTest::addColumn<qint64>("still");

        const QString berlin = "Europe/Berlin";
        const auto at = [](int day, int h, int m) {
            return QDateTime(QDate(2025, 3, day), QTime(h, m), QTimeZone("Europe/Berlin"));
        };
        const qint64 day = 86400;

        // Going back never advances the working day: the bookings stay on it, in
        // its last hour, until a real pause moves the day to the clock's date.
        QTest::newRow("back a day") << berlin << at(7, 14, 0) << -day << false << ""
                                    << "2025-03-07" << 23 << "2025-03-06" << 17 << 10791LL;
        QTest::newRow("back an hour") << berlin << at(7, 14, 0) << -3600LL << false << ""
                                      << "2025-03-07" << 13 << "2025-03-07" << 16 << 10791LL;
        // Going forward by more than the pause that ends a day ends it.
        QTest::newRow("forward five days") << berlin << at(7, 14, 0) << 5 * day << false << ""
                                           << "2025-03-12" << 14 << "2025-03-12" << 17 << 10791LL;
        QTest::newRow("forward two hours past midnight")
            << berlin << at(7, 23, 0) << 7200LL << false << ""
            << "2025-03-07" << 23 << "2025-03-08" << 4 << 10791LL;
        // Exactly three hours between bookings do not end the working day.
        QTest::newRow("forward two hours, then exactly three hours")
            << berlin << at(7, 23, 0) << 7200LL << false << ""
            << "2025-03-07" << 23 << "2025-03-07" << 23 << 10790LL;
        // A wake starts a new working day wherever the clock now stands.
        QTest::newRow("asleep, back a day") << berlin << at(7, 14, 0) << -day << true << ""
                                            << "2025-03-06" << 14 << "2025-03-06" << 17 << 10791LL;
        QTest::newRow("asleep, forward five days")
            << berlin << at(7, 14, 0) << 5 * day << true << ""
            << "2025-03-12" << 14 << "2025-03-12" << 17 << 10791LL;
        // The calendar is the zone the program started in; a restart takes the new
        // one, and the days already booked keep their keys.
        QTest::newRow("restart east") << berlin << at(7, 23, 0) << 0LL << false << "Asia/Tokyo"
                                      << "2025-03-08" << 7 << "2025-03-08" << 10 << 10791LL;
        QTest::newRow("restart west, onto a booked day")
            << berlin << at(8, 0, 5) << 0LL << false << "America/Los_Angeles"
            << "2025-03-07" << 15 << "2025-03-07" << 18 << 10791LL;
        QTest::newRow("restart west with the clock back a day")
            << berlin << at(8, 0, 5) << -day << false << "America/Los_Angeles"
            << "2025-03-06" << 15 << "2025-03-06" << 18 << 10791LL;
    }
    void jumps()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, start);
        QFETCH(qint64, jump);
        QFETCH(bool, asleep);
        QFETCH(QString, restartIn);
        QFETCH(QString, afterKey);
        QFETCH(int, afterSlot);
        QFETCH(QString, pausedKey);
        QFETCH(int, pausedSlot);
        QFETCH(qint64, still);

        const QTimeZone tz(zone.toUtf8());
        QVERIFY(tz.isValid());
        // Six active days before, so that the rules have a history to work on.
        QJsonObject history;
        for (int i = 1; i <= seededDays; ++i) {
            const QDate d = start.toTimeZone(tz).date().addDays(-i);
            history.insert(d.toString(Qt::ISODate), seededMetres);
        }
        defaults.values.insert("metersByDay", history);
        defaults.disk = defaults.values;
        seeded = seededMetres * seededDays;
        clock.wall = start;

        launch(tz);
        QCOMPARE(app->tracker.screens.value(0).mpp, mpp);
        const QDateTime local = start.toTimeZone(tz);
        moveAndExpect(local.date().toString(Qt::ISODate), local.time().hour());
        move(20);
        QVERIFY(!QTest::currentTestFailed());

        if (asleep) {
            power.sleep();
            clock.wall = clock.wall.addSecs(jump); // uptime stands still in sleep
            power.wake();
        } else {
            clock.wall = clock.wall.addSecs(jump);
        }
        if (!restartIn.isEmpty()) {
            app->willTerminate();
            app.reset();
            const QTimeZone other(restartIn.toUtf8());
            QVERIFY(other.isValid());
            launch(other);
            // Nothing booked before is lost or booked twice by the restart.
            checkInvariants();
        }
        moveAndExpect(afterKey, afterSlot);
        QVERIFY(!QTest::currentTestFailed());

        pause(double(still));
        QVERIFY(!QTest::currentTestFailed());
        moveAndExpect(pausedKey, pausedSlot);
        QVERIFY(!QTest::currentTestFailed());

        // What reached the disk is what was moved.
        app->willTerminate();
        QMap<QString, double> onDisk;
        const QJsonObject stored = defaults.disk.value("metersByDay").toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            onDisk.insert(it.key(), it.value().toDouble());
        QVERIFY(close(sum(onDisk), fed + seeded));
        // The seventh active day in a row earned its medal, whatever came after.
        QCOMPARE(everEarned.value("s7"), local.date().toString(Qt::ISODate));
    }

    // A clock that ran days ahead and was then put right leaves the last remark
    // stamped in the future; remarks come back one gap later, not days later.
    void remarksResumeAfterTheClockIsPutBack_data()
    {
        QTest::addColumn<qint64>("back");
        QTest::newRow("an hour") << 3600LL;
        QTest::newRow("five days") << 5 * 86400LL;
        QTest::newRow("four years") << 4 * 365 * 86400LL;
    }
    void remarksResumeAfterTheClockIsPutBack()
    {
        QFETCH(qint64, back);
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(9, 0), QTimeZone("Europe/Berlin"));
        launch(QTimeZone("Europe/Berlin"));
        QList<double> shownAt; // uptimes
        connect(&app->live, &LiveCursor::showRequested, this,
                [this, &shownAt] { shownAt << clock.up; });
        move(10);
        QCOMPARE(shownAt.size(), 1); // the first-run greeting
        QVERIFY(!QTest::currentTestFailed());

        clock.wall = clock.wall.addSecs(-back);
        const double putBackAt = clock.up;
        // Two hours on end: "Maybe a break?" is due by then at the latest.
        move(130);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(shownAt.size() >= 2, "no remark since the clock was put back");
        // ... and the pause between remarks still holds, counted from the put-back.
        QVERIFY(shownAt[1] - putBackAt > LiveCursor::minGap);
    }
};

QTEST_GUILESS_MAIN(TestClockFaults)
#include "tst_clockfaults.moc"
