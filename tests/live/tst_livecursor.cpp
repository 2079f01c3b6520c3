#include "fakes.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "logic/tracking/screeninfo.h"
#include "logic/tracking/tracker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>
#include <utility>

// A bubble window that draws nothing: its presence is what the engine checks.
/// A remark view that says a remark is on screen for as long as told to.
class StillView final : public RemarkView
{
public:
    void show(const QString&, double) override { up = true; }
    void hide() override { up = false; }
    bool showing() const override { return up; }

    bool up = false;
};

static const QTimeZone berlin("Europe/Berlin");
// A Friday.
static const QDateTime friday10(QDate(2025, 3, 7), QTime(10, 0), berlin);

class TestLiveCursor : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    std::unique_ptr<Store> store;
    /// Stands for a remark on screen where a test sets it as the engine's view.
    StillView onScreen;
    std::unique_ptr<LiveCursor> live;
    std::optional<QString> latest;

    void make(const QDateTime& when)
    {
        clock.wall = when;
        store = std::make_unique<Store>(clock, defaults, berlin, dir.filePath("history.json"));
        live = std::make_unique<LiveCursor>(clock, defaults, *store, [this] { return latest; });
        // The pointer has just started moving.
        live->lastMove = live->activeSince = clock.up;
    }
    QString key(int daysBack) const { return store->key(store->dayDate.addDays(-daysBack)); }
    double epoch() const { return double(clock.now().toMSecsSinceEpoch()) / 1000; }
    // Past the first-run greeting, so the day's rules get their turn.
    void primed() { defaults.values.insert("live.firstDone", true); }
    int shownCount() const { return defaults.values.value("liveShownCount").toInt(); }

    // Moves along a polygon, on from where the last walk ended: each side is
    // walked in steps of at most 10 points, 10 ms apart, then the heading turns
    // by turnDeg. A pause of pauseSecs follows corner pauseAt.
    QPointF walkAt{500, 500};
    double walkHeading = 0;
    void walk(double turnDeg, double side, int corners, int pauseAt = -1, double pauseSecs = 0)
    {
        const int steps = int(std::ceil(side / 10));
        live->trackSpiral(walkAt, clock.up);
        for (int c = 0; c < corners; ++c) {
            for (int s = 0; s < steps; ++s) {
                walkAt += QPointF(std::cos(walkHeading), std::sin(walkHeading)) * (side / steps);
                clock.advance(0.01);
                live->trackSpiral(walkAt, clock.up);
            }
            walkHeading += turnDeg * std::numbers::pi / 180;
            if (c == pauseAt)
                clock.advance(pauseSecs);
        }
    }

    // Shakes along a pattern of legs, alternating right and left, and gives
    // the leg at whose first event a remark became pending (1-based, 0 never).
    //  q: 300 points in 0.3 s   s: 300 points in 0.5 s (slow)   h: 250 points (short)
    //  J: a quick leg with a 0.5-point wobble back in it   W: the same with 0.6 points
    int shake(const QString& legs)
    {
        // A second of rest first, so that no earlier leg counts.
        clock.advance(1);
        double x = 1000;
        int sense = 1;
        int firedAt = 0;
        for (int i = 0; i < legs.size(); ++i) {
            const QChar c = legs[i];
            const double length = c == 'h' ? 250 : 300;
            const double time = c == 's' ? 0.5 : 0.3;
            const double wobble = c == 'J' ? 0.5 : c == 'W' ? 0.6 : 0;
            const double start = clock.up;
            x += sense * length / 2;
            live->trackShake(QPointF(x, 0), start);
            if (live->pending && firedAt == 0)
                firedAt = i + 1;
            if (wobble > 0) {
                x -= sense * wobble;
                live->trackShake(QPointF(x, 0), start + time / 4);
                x += sense * wobble;
            }
            x += sense * length / 2;
            live->trackShake(QPointF(x, 0), start + time / 2);
            clock.advance(time);
            sense = -sense;
        }
        return firedAt;
    }

private Q_SLOTS:
    void init()
    {
        walkAt = QPointF(500, 500);
        walkHeading = 0;
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        clock.up = 100000;
        latest.reset();
        onScreen.up = false;
        make(friday10);
    }

    // The first pick greets whatever else holds; the return and the update
    // remarks follow one pick each, and none of the three repeats.
    void firstReturnUpdate()
    {
        defaults.values.insert("liveLastSeen", epoch() - 4 * 86400);
        make(friday10);
        QVERIFY(live->returned);
        latest = "2.0";
        QCOMPARE(live->pick(), QString::fromUtf8("Let’s roll!"));
        QVERIFY(defaults.values.contains("live.firstDone"));
        QCOMPARE(live->pick(), QString::fromUtf8("Look who’s back!"));
        QVERIFY(!live->returned);
        QCOMPARE(live->pick(), QString("Update 2.0 is out"));
        QCOMPARE(defaults.values.value("live.update"), QJsonValue("2.0"));
        QCOMPARE(live->pick(), std::nullopt);
        latest = "2.1";
        QCOMPARE(live->pick(), QString("Update 2.1 is out"));
    }

    // One key remembers the version last announced, however many come out; the
    // keys of one per version that earlier releases kept still count, and all go
    // when another version is announced. Nothing else is touched.
    void updateAnnouncedOnce_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QJsonObject>("after"); // the update keys left
        const QJsonObject none;
        QTest::newRow("first announcement")
            << none << "2.0" << true << QJsonObject{{"live.update", "2.0"}};
        QTest::newRow("already announced") << QJsonObject{{"live.update", "2.0"}} << "2.0" << false
                                           << QJsonObject{{"live.update", "2.0"}};
        QTest::newRow("a newer one replaces it") << QJsonObject{{"live.update", "2.0"}} << "2.1"
                                                 << true << QJsonObject{{"live.update", "2.1"}};
        QTest::newRow("announced under the old key")
            << QJsonObject{{"live.update.1.9", true}, {"live.update.2.0", true}} << "2.0" << false
            << QJsonObject{{"live.update.1.9", true}, {"live.update.2.0", true}};
        QTest::newRow("old keys go with the next announcement")
            << QJsonObject{{"live.update.1.9", true},
                           {"live.update.2.0", true},
                           {"live.update", "2.0"}}
            << "2.1" << true << QJsonObject{{"live.update", "2.1"}};
        QTest::newRow("an old key set to false was never announced")
            << QJsonObject{{"live.update.2.0", false}} << "2.0" << true
            << QJsonObject{{"live.update", "2.0"}};
    }
    void updateAnnouncedOnce()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QString, version);
        QFETCH(bool, announced);
        QFETCH(QJsonObject, after);
        primed();
        defaults.values.insert("live.updateHint", "not ours");
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            defaults.values.insert(it.key(), it.value());
        make(friday10);
        latest = version;
        const QJsonObject before = defaults.values;
        QCOMPARE(live->pick(),
                 announced ? std::optional("Update " + version + " is out") : std::nullopt);
        QJsonObject expected = before;
        for (const QString& k : stored.keys())
            expected.remove(k);
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(defaults.values, expected);
    }

    // "returned" holds only after a check more than three days ago.
    void returnedAtCreation_data()
    {
        QTest::addColumn<double>("agoSecs");
        QTest::addColumn<bool>("returned");
        QTest::newRow("never seen") << -1.0 << false;
        QTest::newRow("exactly three days") << 259200.0 << false;
        QTest::newRow("a second more") << 259201.0 << true;
        QTest::newRow("yesterday") << 86400.0 << false;
    }
    void returnedAtCreation()
    {
        QFETCH(double, agoSecs);
        QFETCH(bool, returned);
        if (agoSecs >= 0)
            defaults.values.insert("liveLastSeen", epoch() - agoSecs);
        make(friday10);
        QCOMPARE(live->returned, returned);
    }

    // The first rule that holds wins; a rule whose condition fails gives nothing.
    void rules_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<double>("today");
        QTest::addColumn<double>("yesterday");
        QTest::addColumn<int>("earlierDays"); // days before yesterday with `each` metres
        QTest::addColumn<double>("each");
        QTest::addColumn<double>("activeMin");
        QTest::addColumn<double>("hourAgo"); // oldest sample, -1 for none
        QTest::addColumn<QString>("text");

        const QDate fri(2025, 3, 7);
        auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m), berlin); };
        QTest::newRow("wrap beats double") << at(fri, 23, 30) << 5000.0 << 0.0 << 3 << 1000.0 << 0.0
                                           << -1.0 << "Finish it tomorrow";
        QTest::newRow("two earlier days: no usual")
            << at(fri, 23, 30) << 5000.0 << 0.0 << 2 << 1000.0 << 0.0 << -1.0 << "";
        QTest::newRow("wrap needs more than usual")
            << at(fri, 23, 30) << 1000.0 << 0.0 << 3 << 1000.0 << 0.0 << -1.0 << "";
        QTest::newRow("00:30, 20 m")
            << at(fri, 0, 30) << 20.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0 << "";
        QTest::newRow("00:30, 21 m")
            << at(fri, 0, 30) << 21.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0 << "Past midnight";
        QTest::newRow("03:00, 21 m") << at(fri, 3, 0) << 21.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0
                                     << QString::fromUtf8("Isn’t it bedtime?");
        QTest::newRow("05:00, 21 m")
            << at(fri, 5, 0) << 21.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0 << "";
        QTest::newRow("beat") << at(fri, 10, 0) << 301.0 << 300.0 << 0 << 0.0 << 0.0 << -1.0
                              << "Farther than yesterday";
        QTest::newRow("yesterday too short to beat")
            << at(fri, 10, 0) << 400.0 << 299.0 << 0 << 0.0 << 0.0 << -1.0 << "";
        QTest::newRow("hot") << at(fri, 10, 0) << 6000.0 << 0.0 << 0 << 0.0 << 0.0 << 1000.0
                             << "5 km in an hour!";
        QTest::newRow("not hot") << at(fri, 10, 0) << 5999.0 << 0.0 << 0 << 0.0 << 0.0 << 1000.0
                                 << "";
        QTest::newRow("double") << at(fri, 10, 0) << 200.0 << 0.0 << 3 << 100.0 << 0.0 << -1.0
                                << "Double the usual!";
        QTest::newRow("usual below 100")
            << at(fri, 10, 0) << 1000.0 << 0.0 << 3 << 99.0 << 0.0 << -1.0 << "";
        QTest::newRow("pause4 before stretch2")
            << at(fri, 10, 0) << 10.0 << 0.0 << 0 << 0.0 << 240.0 << -1.0 << "4 hours, no break";
        QTest::newRow("239.9 minutes")
            << at(fri, 10, 0) << 10.0 << 0.0 << 0 << 0.0 << 239.9 << -1.0 << "Maybe a break?";
        QTest::newRow("119.9 minutes")
            << at(fri, 10, 0) << 10.0 << 0.0 << 0 << 0.0 << 119.9 << -1.0 << "";
        QTest::newRow("saturday") << at(QDate(2025, 3, 8), 10, 0) << 1000.0 << 0.0 << 0 << 0.0
                                  << 0.0 << -1.0 << QString::fromUtf8("It’s the weekend, btw");
        QTest::newRow("sunday") << at(QDate(2025, 3, 9), 10, 0) << 1000.0 << 0.0 << 0 << 0.0 << 0.0
                                << -1.0 << QString::fromUtf8("It’s the weekend, btw");
        QTest::newRow("friday") << at(fri, 10, 0) << 1000.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0 << "";
        QTest::newRow("bored") << at(fri, 18, 0) << 99.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0
                               << "Boooring";
        QTest::newRow("not evening yet")
            << at(fri, 17, 59) << 99.0 << 0.0 << 0 << 0.0 << 0.0 << -1.0 << "";
        QTest::newRow("calm") << at(fri, 20, 0) << 150.0 << 200.0 << 0 << 0.0 << 0.0 << -1.0
                              << "Quiet day";
    }
    void rules()
    {
        QFETCH(QDateTime, when);
        QFETCH(double, today);
        QFETCH(double, yesterday);
        QFETCH(int, earlierDays);
        QFETCH(double, each);
        QFETCH(double, activeMin);
        QFETCH(double, hourAgo);
        QFETCH(QString, text);

        make(when);
        primed();
        store->pending = today;
        if (yesterday > 0)
            store->days.insert(key(1), yesterday);
        for (int d = 2; d < 2 + earlierDays; ++d)
            store->days.insert(key(d), each);
        live->activeSince = clock.up - activeMin * 60;
        if (hourAgo >= 0)
            live->samples = {{clock.up - 3000, hourAgo}};

        const std::optional<QString> got = live->pick();
        QCOMPARE(got.value_or(QString()), text);
    }

    // Yesterday is the calendar's day before, whatever the clocks did in between;
    // the program's clock gives UTC.
    void yesterdayAcrossAChangeOfTheClocks_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("yesterday");
        QTest::addColumn<QString>("dayBefore");
        // Sunday 2027-03-28 lasts 23 hours in Berlin, Sunday 2026-10-25 lasts 25.
        QTest::newRow("the first hour after spring forward")
            << QDateTime(QDate(2027, 3, 29), QTime(0, 30), berlin) << "2027-03-28"
            << "2027-03-27";
        QTest::newRow("the last hour of spring forward")
            << QDateTime(QDate(2027, 3, 28), QTime(23, 30), berlin) << "2027-03-27"
            << "2027-03-26";
        QTest::newRow("the first hour after fall back")
            << QDateTime(QDate(2026, 10, 26), QTime(0, 30), berlin) << "2026-10-25"
            << "2026-10-24";
        QTest::newRow("a day like others")
            << QDateTime(QDate(2026, 12, 17), QTime(0, 30), berlin) << "2026-12-16"
            << "2026-12-15";
    }
    void yesterdayAcrossAChangeOfTheClocks()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, yesterday);
        QFETCH(QString, dayBefore);
        make(when.toUTC());
        primed();
        live->activeSince = clock.up;
        // Farther than yesterday only if yesterday is the day that made 400 m.
        store->days.insert(yesterday, 400);
        store->days.insert(dayBefore, 100);
        store->pending = 500;
        // The late and early rules that come first have had their turn today.
        for (const char* id : {"live.wrap", "live.midnight"})
            defaults.values.insert(id, store->key(clock.now()));
        QCOMPARE(live->pick().value_or(QString()), QString("Farther than yesterday"));
    }

    // A day's mark is taken only by a rule that holds, and a new working day frees it.
    void oncePerDay()
    {
        primed();
        QCOMPARE(live->pick(), std::nullopt);
        for (const QString& k : defaults.values.keys())
            QVERIFY2(!k.startsWith("live.") || k == "live.firstDone", qPrintable(k));
        live->activeSince = clock.up - 130 * 60;
        QCOMPARE(live->pick(), QString("Maybe a break?"));
        QCOMPARE(defaults.values.value("live.stretch2").toString(), key(0));
        QCOMPARE(live->pick(), std::nullopt);
        clock.advance(86400);
        store->dayDate = clock.now();
        live->activeSince = clock.up - 130 * 60;
        QCOMPARE(live->pick(), QString("Maybe a break?"));
    }

    // The minute check picks only when every gate is open, and records always.
    void gates_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("shownToday");
        QTest::addColumn<double>("sinceShown");
        QTest::addColumn<double>("sinceMove");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("bubble");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("picks");
        QTest::newRow("all open") << 2 << true << 2701.0 << 59.0 << true << false << false << true;
        QTest::newRow("three today")
            << 3 << true << 9999.0 << 1.0 << true << false << false << false;
        QTest::newRow("three on another day")
            << 3 << false << 9999.0 << 1.0 << true << false << false << true;
        QTest::newRow("2700 s gap")
            << 0 << true << 2700.0 << 1.0 << true << false << false << false;
        QTest::newRow("moved a minute ago")
            << 0 << true << 9999.0 << 60.0 << true << false << false << false;
        QTest::newRow("switched off")
            << 0 << true << 9999.0 << 1.0 << false << false << false << false;
        QTest::newRow("bubble on screen")
            << 0 << true << 9999.0 << 1.0 << true << true << false << false;
        QTest::newRow("menu open") << 0 << true << 9999.0 << 1.0 << true << false << true << false;
    }
    void gates()
    {
        QFETCH(int, shown);
        QFETCH(bool, shownToday);
        QFETCH(double, sinceShown);
        QFETCH(double, sinceMove);
        QFETCH(bool, on);
        QFETCH(bool, bubble);
        QFETCH(bool, menu);
        QFETCH(bool, picks);
        onScreen.up = bubble;
        live->view = &onScreen;
        live->menuOpen = [menu] { return menu; };

        defaults.values.insert("liveShownDay", shownToday ? key(0) : key(1));
        defaults.values.insert("liveShownCount", shown);
        defaults.values.insert("liveLastShown", epoch() - sinceShown);
        live->setEnabled(on);
        live->lastMove = clock.up - sinceMove;
        live->evaluate();
        QCOMPARE(live->pending.has_value(), picks);
        QCOMPARE(live->waiting(), picks);
        QCOMPARE(defaults.values.value("liveLastSeen").toDouble(), epoch());
        QCOMPARE(live->samples.size(), size_t(1));
    }

    // A shown remark counts and restarts the gap; an event remark passes the cap.
    void countingAndCap()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->lastMove = clock.up;
        live->evaluate();
        clock.advance(1);
        live->poll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toString(), QString::fromUtf8("Let’s roll!"));
        QCOMPARE(shown[0][1].toDouble(), 3.0);
        QCOMPARE(live->shownToday(), 1);
        QCOMPARE(defaults.values.value("liveLastShown").toDouble(), epoch());
        QVERIFY(!live->waiting());

        defaults.values.insert("liveShownCount", 3);
        clock.advance(3000);
        live->activeSince = clock.up - 130 * 60;
        live->lastMove = clock.up;
        live->evaluate();
        QVERIFY(!live->pending);
        live->action("display", "Whoa, second display", 0.6);
        clock.advance(1);
        live->poll();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(live->shownToday(), 4);
        live->action("display", "Whoa, second display", 0.6);
        QVERIFY(!live->pending);
    }

    // The sample history covers the working day's last 3720 s only.
    void samples()
    {
        store->pending = 500;
        live->record();
        clock.advance(60);
        store->pending = 600;
        live->record();
        QCOMPARE(live->samples.size(), size_t(2));
        clock.advance(60);
        store->pending = 100;
        live->record();
        QCOMPARE(live->samples.size(), size_t(1));
        QCOMPARE(live->samples.front().m, 100.0);
        clock.advance(3720);
        store->pending = 200;
        live->record();
        QCOMPARE(live->samples.size(), size_t(2));
        clock.advance(1);
        live->record();
        QCOMPARE(live->samples.size(), size_t(2));
        QCOMPARE(live->samples.front().m, 200.0);
    }

    // A pause of more than five minutes starts the activity count afresh.
    void pauseRestartsActivity()
    {
        primed();
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(6, 0), berlin);
        store->dayDate = clock.now();
        FakeScreens screens;
        screens.list = {{QRectF(0, 0, 2000, 1200), 600}};
        Tracker tracker(clock, defaults, *store, *live);
        tracker.setScreens(loadScreens(screens));
        auto activeFor = [&](double minutes, double every) {
            for (double s = 0; s < minutes * 60; s += every) {
                clock.advance(every);
                tracker.pointerMoved(QPointF(100 + std::fmod(s, 2), 100));
            }
        };
        activeFor(200, 290);
        clock.advance(301);
        activeFor(239, 60);
        QCOMPARE(live->pick(), QString("Maybe a break?"));
        activeFor(3, 30);
        QCOMPARE(live->pick(), QString("4 hours, no break"));
    }

    // Switching off drops what waits; nothing is shown afterwards.
    void offDropsPending()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        QVERIFY(live->pending);
        live->setEnabled(false);
        QVERIFY(!live->pending);
        clock.advance(1);
        live->poll();
        QCOMPARE(shown.size(), 0);
        QVERIFY(!live->waiting());
    }

    // The demonstration says one of three texts, replaces what waits, is not counted.
    void sayNow_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("distance") << "en" << 0 << "1.23 km today";
        QTest::newRow("counting") << "en" << 1 << "Counting meters";
        QTest::newRow("greeting") << "en" << 2 << QString::fromUtf8("Let’s roll!");
        QTest::newRow("distance ru") << "ru" << 0 << QString::fromUtf8("Сегодня 1.23 км");
        QTest::newRow("greeting ru") << "ru" << 2 << QString::fromUtf8("Погнали");
    }
    void sayNow()
    {
        QFETCH(QString, lang);
        QFETCH(int, index);
        QFETCH(QString, text);
        defaults.values.insert("lang", lang);
        store->pending = 1234.5;
        live->randomIndex = [index](int n) {
            Q_ASSERT(n == 3);
            return index;
        };
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        live->sayNow();
        QCOMPARE(live->pending, text);
        clock.advance(1);
        live->poll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toString(), text);
        QCOMPARE(live->shownToday(), 0);
    }

    // Asked for from outside, the demonstration is shown at once, however long the
    // pointer has rested and over whatever waited; never while remarks are off.
    void sayNowAtOnce_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void sayNowAtOnce()
    {
        QFETCH(bool, on);
        live->randomIndex = [](int) { return 1; };
        live->setEnabled(on);
        live->lastMove = clock.up - 3600;
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        live->sayNow(LiveCursor::Demo::AtOnce);
        QCOMPARE(shown.size(), on ? 1 : 0);
        if (on)
            QCOMPARE(shown[0][0].toString(), QString("Counting meters"));
        QVERIFY(!live->pending);
        QVERIFY(!live->waiting());
        QCOMPARE(live->shownToday(), 0);
    }

    // A remark appears only after the wanted stillness, before 20 s of it,
    // and never under a pressed button or over an open menu.
    void wait_data()
    {
        QTest::addColumn<double>("still");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("shows");
        QTest::newRow("still moving") << 0.59 << false << false << false;
        QTest::newRow("paused") << 0.61 << false << false << true;
        QTest::newRow("button held") << 0.61 << true << false << false;
        QTest::newRow("menu open") << 0.61 << false << true << false;
        QTest::newRow("nearly away") << 19.9 << false << false << true;
        QTest::newRow("away") << 20.0 << false << false << false;
    }
    void wait()
    {
        QFETCH(double, still);
        QFETCH(bool, button);
        QFETCH(bool, menu);
        QFETCH(bool, shows);
        live->buttonsPressed = [button] { return button; };
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        // Opened while the remark waits for its pause.
        live->menuOpen = [menu] { return menu; };
        live->lastMove = clock.up - still;
        live->poll();
        QCOMPARE(shown.size(), shows ? 1 : 0);
        QCOMPARE(live->pending.has_value(), !shows);
        QCOMPARE(live->waiting(), !shows);
    }

    // The wait runs only when something can have changed: at the pause the remark
    // needs, again soon while a button is held, and while the user is away only
    // at the time limit, until they move again.
    void nextLook_data()
    {
        QTest::addColumn<double>("waited");
        QTest::addColumn<double>("still");
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("ms");
        QTest::newRow("moving") << 0.0 << 0.1 << false << 500;
        QTest::newRow("button held") << 5.0 << 1.0 << true << 200;
        QTest::newRow("away") << 0.0 << 25.0 << false << 1800001;
        QTest::newRow("away, near the limit") << 1799.5 << 25.0 << false << 501;
        QTest::newRow("moving, near the limit") << 1799.9 << 0.1 << false << 101;
    }
    void nextLook()
    {
        QFETCH(double, waited);
        QFETCH(double, still);
        QFETCH(bool, button);
        QFETCH(int, ms);
        live->buttonsPressed = [button] { return button; };
        live->action("display", "Whoa, second display", 0.6);
        clock.advance(waited);
        live->lastMove = clock.up - still;
        live->poll();
        QVERIFY(live->pending);
        QCOMPARE(live->nextLookMs(), ms);
    }

    // Back from away, the remark waits for a pause again, and comes with it.
    void returnFromAway()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->lastMove = clock.up - 600;
        live->action("display", "Whoa, second display", 0.6);
        QCOMPARE(live->nextLookMs(), 1800001);
        clock.advance(100);
        live->lastMove = clock.up;
        live->movedAgain();
        QCOMPARE(live->nextLookMs(), 600);
        // A movement while the wait is set for the pause changes nothing.
        live->movedAgain();
        QCOMPARE(live->nextLookMs(), 600);
        clock.advance(0.6);
        live->poll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(live->nextLookMs(), -1);
    }

    // A movement still held in the pointer's batch counts at the look: the pause
    // it breaks does not show the remark, and the wait is set from it; with
    // nothing held, the pause shows it.
    void lookCatchesUpWithHeldMovement()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        clock.advance(0.6);
        bool held = true;
        live->catchUp = [&] {
            if (std::exchange(held, false)) {
                live->lastMove = clock.up - 0.1;
                live->movedAgain();
            }
        };
        live->poll();
        QCOMPARE(shown.size(), 0);
        QCOMPARE(live->nextLookMs(), 500);
        clock.advance(0.5);
        live->poll();
        QCOMPARE(shown.size(), 1);
    }

    // Without a suitable pause a remark waits 1800 s, then it is gone.
    void waitGivesUp()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        live->action("display", "Whoa, second display", 0.6);
        clock.advance(1800);
        live->poll();
        QVERIFY(live->pending);
        clock.advance(0.2);
        live->poll();
        QVERIFY(!live->pending);
        QVERIFY(!live->waiting());
        QCOMPARE(shown.size(), 0);
    }

    // A remark comes at the fifth quick reversal; a slow or short leg, or a
    // wobble past 0.5 points, starts the count again.
    void shakeGesture_data()
    {
        QTest::addColumn<QString>("legs");
        QTest::addColumn<int>("firedAt");
        QTest::newRow("five quick reversals") << "qqqqqq" << 6;
        QTest::newRow("four only") << "qqqqq" << 0;
        QTest::newRow("short leg") << "qqqqhq" << 0;
        QTest::newRow("count again after short") << "qqqqhqqqqqq" << 11;
        QTest::newRow("slow leg") << "qqqqsq" << 0;
        QTest::newRow("count again after slow") << "qqqqsqqqqqq" << 11;
        QTest::newRow("jitter ignored") << "qqJqqq" << 6;
        QTest::newRow("wobble reverses") << "qqWqqq" << 0;
    }
    void shakeGesture()
    {
        QFETCH(QString, legs);
        QFETCH(int, firedAt);
        QCOMPARE(shake(legs), firedAt);
        if (firedAt)
            QCOMPARE(live->pending, QString("Easy there!"));
    }

    // Mild, stern, an hour of quiet, mild again; a shake during a bubble is lost.
    void shakeSequence()
    {
        QSignalSpy shown(live.get(), &LiveCursor::showRequested);
        QCOMPARE(shake("qqqqqq"), 6);
        QCOMPARE(live->pending, QString("Easy there!"));
        clock.advance(1.3);
        live->lastMove = clock.up - 1.19;
        live->poll();
        QCOMPARE(shown.size(), 0);
        live->lastMove = clock.up - 1.21;
        live->poll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(live->shownToday(), 0);

        QCOMPARE(shake("qqqqqq"), 6);
        QCOMPARE(live->pending, QString("Calm down"));
        // The stern remark came at the first event of the last 0.3 s leg.
        QVERIFY(std::abs(defaults.values.value("live.shakeQuietUntil").toDouble() -
                         (epoch() - 0.3 + 3600)) < 0.01);
        live->pending.reset();
        QCOMPARE(shake("qqqqqq"), 0);
        clock.advance(3600);
        onScreen.up = true;
        live->view = &onScreen;
        const QJsonObject before = defaults.values;
        QCOMPARE(shake("qqqqqq"), 0);
        QCOMPARE(defaults.values, before);
        onScreen.up = false;
        QCOMPARE(shake("qqqqqq"), 6);
        QCOMPARE(live->pending, QString("Easy there!"));
    }

    // The hour of quiet after the stern remark is an hour on the clock that set
    // it. Put back, the clock keeps shaking quiet for an hour at most, not for
    // as long as it was put back.
    void shakeQuietAfterTheClockIsPutBack_data()
    {
        QTest::addColumn<qint64>("back");
        QTest::newRow("not put back") << 0LL;
        QTest::newRow("put back ten minutes") << 600LL;
        QTest::newRow("put back a day") << 86400LL;
        QTest::newRow("put back a year") << 365 * 86400LL;
    }
    void shakeQuietAfterTheClockIsPutBack()
    {
        QFETCH(qint64, back);
        QCOMPARE(shake("qqqqqq"), 6);
        live->pending.reset();
        QCOMPARE(shake("qqqqqq"), 6);
        QCOMPARE(live->pending, QString("Calm down"));
        live->pending.reset();
        clock.wall = clock.wall.addSecs(-back);
        QCOMPARE(shake("qqqqqq"), 0);
        clock.advance(3600);
        QCOMPARE(shake("qqqqqq"), 6);
        QCOMPARE(live->pending, QString("Easy there!"));
    }

    // Four turns of one sense without a sharp corner or a pause give the remark.
    void spiral_data()
    {
        QTest::addColumn<double>("turnDeg");
        QTest::addColumn<double>("side");
        QTest::addColumn<int>("corners");
        QTest::addColumn<int>("pauseAt");
        QTest::addColumn<double>("pauseSecs");
        QTest::addColumn<bool>("fires");
        const double r50 = 2 * 50 * std::sin(5 * std::numbers::pi / 180);
        QTest::newRow("four circles") << 10.0 << r50 << 146 << -1 << 0.0 << true;
        QTest::newRow("anticlockwise") << -10.0 << r50 << 146 << -1 << 0.0 << true;
        QTest::newRow("three and a half") << 10.0 << r50 << 140 << -1 << 0.0 << false;
        QTest::newRow("half-second pause") << 10.0 << r50 << 146 << 72 << 0.5 << false;
        QTest::newRow("short pause") << 10.0 << r50 << 146 << 72 << 0.3 << true;
        QTest::newRow("triangles") << 120.0 << 100.0 << 14 << -1 << 0.0 << true;
        QTest::newRow("pentagram zigzag") << 144.0 << 100.0 << 40 << -1 << 0.0 << false;
    }
    void spiral()
    {
        QFETCH(double, turnDeg);
        QFETCH(double, side);
        QFETCH(int, corners);
        QFETCH(int, pauseAt);
        QFETCH(double, pauseSecs);
        QFETCH(bool, fires);
        walk(turnDeg, side, corners, pauseAt, pauseSecs);
        QCOMPARE(live->pending.has_value(), fires);
        if (fires)
            QCOMPARE(live->pending, QString("Will you ever calm down?"));
    }

    // After three clockwise circles a step turning back by more than 0.6 rad
    // starts the total from that step; a gentler one only subtracts from it.
    void spiralTurnBack_data()
    {
        QTest::addColumn<double>("backDeg");
        QTest::addColumn<int>("more");
        QTest::addColumn<bool>("fires");
        QTest::newRow("gentle, a good circle more") << -30.0 << 42 << true;
        QTest::newRow("gentle, just short") << -30.0 << 38 << false;
        QTest::newRow("sharp, a circle more") << -40.0 << 42 << false;
        QTest::newRow("sharp, four circles more") << -40.0 << 152 << true;
    }
    void spiralTurnBack()
    {
        QFETCH(double, backDeg);
        QFETCH(int, more);
        QFETCH(bool, fires);
        const double r50 = 2 * 50 * std::sin(5 * std::numbers::pi / 180);
        walk(10, r50, 108);
        walk(backDeg, r50, 1);
        walk(10, r50, more);
        QCOMPARE(live->pending.has_value(), fires);
    }

    // The spiral is an event remark: once per working day.
    void spiralOncePerDay()
    {
        const double r50 = 2 * 50 * std::sin(5 * std::numbers::pi / 180);
        walk(10, r50, 146);
        QVERIFY(live->pending);
        live->pending.reset();
        clock.advance(1);
        walk(10, r50, 146);
        QVERIFY(!live->pending);
        clock.advance(86400);
        store->dayDate = clock.now();
        walk(10, r50, 146);
        QVERIFY(live->pending);
    }
};

QTEST_GUILESS_MAIN(TestLiveCursor)
#include "tst_livecursor.moc"
