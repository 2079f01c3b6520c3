#include "fakes.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "logic/tracking/tracker.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

static const QTimeZone berlin("Europe/Berlin");

// Two displays side by side: 2000 points over 600 mm, then 1000 points over 250 mm.
static const QList<Monitor> twoDisplays{{QRectF(0, 0, 2000, 1200), 600},
                                        {QRectF(2000, 0, 1000, 800), 250}};

/// The tracker with all it writes to, on a clock of its own.
struct Rig
{
    static constexpr double startUp = 1000;
    // An evening: a long pause runs into the next day.
    const QDateTime startWall = QDateTime(QDate(2025, 3, 7), QTime(20, 0), berlin);

    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    Store store;
    LiveCursor live;
    Tracker tracker;
    int titles = 0;

    explicit Rig(const QString& backup)
        : store(clock, defaults, berlin, backup), live(clock, defaults, store),
          tracker(clock, defaults, store, live)
    {
        clock.wall = startWall;
        clock.up = startUp;
        defaults.values.insert("lang", "en");
        screens.list = twoDisplays;
        tracker.setScreens(loadScreens(screens));
        tracker.updateTitle = [this] { ++titles; };
    }

    /// Both clocks at ms milliseconds after the start.
    void at(qint64 ms)
    {
        clock.wall = startWall.addMSecs(ms);
        clock.up = uptime(ms);
    }
    static double uptime(qint64 ms) { return startUp + double(ms) / 1000; }

    /// What differs from other, by name; empty when nothing does.
    QStringList differences(const Rig& other) const
    {
        QStringList names;
        const auto check = [&names](bool same, const char* name) {
            if (!same)
                names.append(QLatin1String(name));
        };
        check(store.pending == other.store.pending, "pending");
        check(store.days == other.store.days, "days");
        check(store.hours == other.store.hours, "hours");
        check(store.dayDate == other.store.dayDate, "dayDate");
        check(store.lastCommitAt == other.store.lastCommitAt, "lastCommitAt");
        check(tracker.last == other.tracker.last, "last");
        check(tracker.lastIdx == other.tracker.lastIdx, "lastIdx");
        check(tracker.lastTitleTime == other.tracker.lastTitleTime, "lastTitleTime");
        check(titles == other.titles, "title refreshes");
        check(live.lastMove == other.live.lastMove, "lastMove");
        check(live.activeSince == other.live.activeSince, "activeSince");
        check(live.pending == other.live.pending, "remark");
        for (const QString& key : defaults.values.keys() + other.defaults.values.keys()) {
            if (defaults.values.value(key) != other.defaults.values.value(key))
                names.append(QStringLiteral("%1 (%2, %3)")
                                 .arg(key, defaults.values.value(key).toVariant().toString(),
                                      other.defaults.values.value(key).toVariant().toString()));
        }
        return names;
    }
};

/// One event of a generated path: where the pointer went, when (milliseconds
/// after the start), and whether the displays are read anew after it.
struct Step
{
    QPointF p;
    qint64 ms = 0;
    bool newDisplays = false;
};

/// A pointer path as hands and desktops make them: walks of small steps at up to
/// a thousand events a second, jumps anywhere on both displays and off them,
/// crossings from one display to the other, slow drifts, quick shakes, circles,
/// pauses from a frame to hours (round five minutes, a second, three hours), and
/// now and then the displays read anew. After three seconds of walking (so that
/// something is booked) every kind comes once, in a random order, the longest
/// pause among them, before the rest are drawn at random.
static QList<Step> randomPath(QRandomGenerator& rng, int count)
{
    enum Kind { Walk, Jump, Crossing, Drift, Shake, Circles, Pause, NewDisplays, Kinds };
    static const qint64 pauses[] = {17,      400,     999,     1000,      1001,       60'000,
                                    300'000, 300'001, 300'500, 3'600'000, 10'800'001, 18'000'000};
    QList<Step> path;
    QPointF p(500, 500);
    qint64 ms = 0;
    const auto add = [&](QPointF to, qint64 after) {
        p = QPointF(qBound(-100.0, to.x(), 3100.0), qBound(-100.0, to.y(), 1300.0));
        ms += after;
        path.append({p, ms});
    };
    const auto within = [&rng](int low, int high) { return int(rng.bounded(low, high + 1)); };
    while (ms < 3000)
        add(p + QPointF(within(-8, 8), within(-8, 8)), within(1, 50));
    QList<int> kinds;
    for (int kind = 0; kind < Kinds; ++kind)
        kinds.insert(rng.bounded(kinds.size() + 1), kind);
    for (int n = 0; path.size() < count; ++n) {
        const bool first = n < kinds.size();
        switch (first ? kinds[n] : int(rng.bounded(int(Kinds)))) {
        case Walk:
            for (int i = within(20, 200); i > 0; --i)
                add(p + QPointF(within(-8, 8), within(-8, 8)), within(1, 8));
            break;
        case Jump:
            add(QPointF(within(-100, 3100), within(-100, 1300)), within(1, 20));
            break;
        case Crossing:
            add(QPointF(1950, within(100, 700)), within(1, 20));
            for (int i = 0; i < 10; ++i)
                add(p + QPointF(10, 0), within(1, 8));
            break;
        case Drift:
            for (int i = within(3, 12); i > 0; --i)
                add(p + QPointF(within(-40, 40), within(-40, 40)), within(50, 700));
            break;
        case Shake: // strokes of 300 points in a tenth of a second each
            for (int stroke = 0; stroke < 8; ++stroke) {
                for (int i = 0; i < 10; ++i)
                    add(p + QPointF(stroke % 2 ? -30 : 30, 0), 10);
            }
            break;
        case Circles: { // five turns of radius 60
            const QPointF centre = p - QPointF(60, 0);
            for (int i = 1; i <= 5 * 36; ++i) {
                const double a = i * std::numbers::pi / 18;
                add(centre + 60 * QPointF(std::cos(a), std::sin(a)), 4);
            }
            break;
        }
        case Pause:
            ms +=
                first ? pauses[std::size(pauses) - 1] : pauses[rng.bounded(int(std::size(pauses)))];
            break;
        case NewDisplays:
            if (!path.isEmpty())
                path.last().newDisplays = true;
            break;
        }
    }
    return path;
}

class TestTracker : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    std::unique_ptr<Store> store;
    std::unique_ptr<LiveCursor> live;
    std::unique_ptr<Tracker> tracker;
    int titles = 0;

    void move(double x, double y, double after = 0.01)
    {
        clock.advance(after);
        tracker->pointerMoved(QPointF(x, y));
    }

private Q_SLOTS:
    void init()
    {
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(10, 0), berlin);
        clock.up = 1000;
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        screens.list = twoDisplays;
        store = std::make_unique<Store>(clock, defaults, berlin, dir.filePath("history.json"));
        live = std::make_unique<LiveCursor>(clock, defaults, *store);
        tracker = std::make_unique<Tracker>(clock, defaults, *store, *live);
        tracker->setScreens(loadScreens(screens));
        titles = 0;
        tracker->updateTitle = [this] { ++titles; };
    }

    // Metres per point come from the physical width; a width that is missing or
    // not believable gives 0.22 mm per point rather than a wild figure.
    void metresPerPoint_data()
    {
        QTest::addColumn<double>("widthPx");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("mpp");

        QTest::newRow("600 mm over 2000 points") << 2000.0 << 600.0 << 0.0003;
        QTest::newRow("no physical size") << 1920.0 << 0.0 << 0.00022;
        QTest::newRow("1 mm reported") << 1920.0 << 1.0 << 0.00022;
        QTest::newRow("width in centimetres") << 1920.0 << 52.0 << 0.00022;
        QTest::newRow("absurdly wide") << 100.0 << 5000.0 << 0.00022;
        QTest::newRow("dense but real panel") << 3840.0 << 300.0 << 0.000078125;
        QTest::newRow("zero-width frame") << 0.0 << 300.0 << 0.00022;
    }
    void metresPerPoint()
    {
        QFETCH(double, widthPx);
        QFETCH(double, widthMm);
        QFETCH(double, mpp);

        screens.list = {{QRectF(0, 0, widthPx, 1080), widthMm}};
        const QList<ScreenInfo> list = loadScreens(screens);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].mpp, mpp);
        QCOMPARE(list[0].frame, QRectF(0, 0, widthPx, 1080));
    }

    void noDisplaysCountNothing()
    {
        screens.list.clear();
        tracker->setScreens(loadScreens(screens));
        QVERIFY(tracker->screens.isEmpty());
        move(10, 10);
        move(300, 400);
        QCOMPARE(store->pending, 0.0);
        QCOMPARE(tracker->lastIdx, -1);
    }

    void firstEventMeasuresNothingThenStraightLineTimesMpp()
    {
        move(100, 100);
        QCOMPARE(store->pending, 0.0);
        QCOMPARE(tracker->lastIdx, 0);
        move(400, 500); // 300 across, 400 down: 500 points at 0.3 mm
        QCOMPARE(store->pending, 0.15);
        move(2400, 500); // onto the second display: 1600 points at 0.3 mm, 400 at 0.25
        move(2500, 500); // 100 points at 0.25 mm
        QCOMPARE(store->pending, 0.15 + 0.48 + 0.1 + 0.025);
    }

    // A border belongs to the display whose left (or top) edge it is.
    void borderBelongsToTheRightHandDisplay()
    {
        move(1999.5, 10);
        QCOMPARE(tracker->lastIdx, 0);
        move(2000, 10);
        QCOMPARE(tracker->lastIdx, 1);
        move(2000, 800); // below the second display's bottom edge, off every display
        QCOMPARE(tracker->lastIdx, -1);
    }

    // The step from one display onto the other counts each display's part at its
    // own size; a part in the gap beside the shorter display counts nothing.
    void crossingDisplaysCountsEachPartAndAsksForTheRemark_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("metres");
        QTest::newRow("English, straight across")
            << "en"
            << "Whoa, second display" << QPointF(1990, 100) << QPointF(2010, 100)
            << 10 * 0.0003 + 10 * 0.00025;
        QTest::newRow("Russian, back across") << "ru"
                                              << "Ого, второй дисплей" << QPointF(2010, 100)
                                              << QPointF(1990, 100) << 10 * 0.00025 + 10 * 0.0003;
        // From below the shorter display's bottom edge: half the step on the first
        // display, a quarter in the gap, a quarter on the second.
        const double length = std::hypot(20.0, 400.0);
        QTest::newRow("English, past the gap")
            << "en"
            << "Whoa, second display" << QPointF(1990, 1100) << QPointF(2010, 700)
            << 0.5 * length * 0.0003 + 0.25 * length * 0.00025;
    }
    void crossingDisplaysCountsEachPartAndAsksForTheRemark()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, metres);
        defaults.values.insert("lang", lang);

        move(from.x(), from.y());
        move(to.x(), to.y());
        QVERIFY2(qAbs(store->pending - metres) < 1e-12,
                 qPrintable(QStringLiteral("%1 m, expected %2").arg(store->pending).arg(metres)));
        QCOMPARE(live->pending, std::optional<QString>(text));
        QCOMPARE(defaults.values.value("live.display").toString(), QStringLiteral("2025-03-07"));
    }

    void offDisplayAndBackWithOneDisplayAsksForNothing()
    {
        screens.list = {twoDisplays[0]};
        tracker->setScreens(loadScreens(screens));
        move(1990, 100);
        move(2010, 100); // off the only display
        move(1990, 100); // back on: a new segment starts, nothing is counted
        QCOMPARE(store->pending, 0.0);
        QVERIFY(!live->pending);
        move(1980, 100);
        QCOMPARE(store->pending, 10 * 0.0003);
    }

    void newDisplaysMeasureNothingAndAskForNothing()
    {
        move(100, 100);
        move(200, 100);
        const double before = store->pending;
        tracker->setScreens(loadScreens(screens));
        move(2500, 100); // would be a crossing, but the displays were just re-read
        QCOMPARE(store->pending, before);
        QVERIFY(!live->pending);
        move(2600, 100);
        QCOMPARE(store->pending, before + 100 * 0.00025);
    }

    // A pause of up to five minutes continues a stretch of activity.
    void stretchesOfActivity_data()
    {
        QTest::addColumn<double>("pause");
        QTest::addColumn<bool>("newStretch");
        QTest::newRow("exactly 300 s") << 300.0 << false;
        QTest::newRow("300.5 s") << 300.5 << true;
        QTest::newRow("a second") << 1.0 << false;
    }
    void stretchesOfActivity()
    {
        QFETCH(double, pause);
        QFETCH(bool, newStretch);

        move(10, 10);
        QCOMPARE(live->activeSince, clock.up); // the very first movement starts one
        const double started = clock.up;
        move(20, 10, 50);
        move(30, 10, pause);
        QCOMPARE(live->lastMove, clock.up);
        QCOMPARE(live->activeSince, newStretch ? clock.up : started);
    }

    // Booking and the title follow movement at most once a second, whatever the
    // event rate; an event exactly a second after the last refresh refreshes.
    // A source hands the tracker a frame's worth of movements at once, some
    // milliseconds after the last of them. Handled in batches, movements must come
    // out exactly as handled one by one the moment each happened: the same metres
    // in the same days and hours, the same stretches of activity, title refreshes,
    // gestures and remarks, whatever the path, the pauses and the displays.
    void batchesAreTheEventsOneByOne_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("path %u", seed) << seed;
    }
    void batchesAreTheEventsOneByOne()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const QList<Step> path = randomPath(rng, 3000);
        Rig byOne(dir.filePath("one.json"));
        Rig batched(dir.filePath("batched.json"));
        qint64 readAt = 0;
        int reconfigurations = 0;
        int batches = 0;
        QSet<QString> workingDays{byOne.store.key(byOne.store.dayDate)};
        for (qsizetype i = 0; i < path.size();) {
            // What arrives within a frame of the batch's first movement, up to a
            // size the reader happened to find.
            const qsizetype most = rng.bounded(1, 64);
            QList<PointerMotion> batch;
            qsizetype end = i;
            while (end < path.size() && batch.size() < most && path[end].ms - path[i].ms <= 16) {
                batch.append({path[end].p, Rig::uptime(path[end].ms)});
                if (path[end++].newDisplays)
                    break;
            }
            for (qsizetype k = i; k < end; ++k) {
                byOne.at(path[k].ms);
                byOne.tracker.pointerMoved(path[k].p);
            }
            readAt = std::max(readAt, path[end - 1].ms + rng.bounded(17));
            batched.at(readAt);
            batched.tracker.pointerMoved(batch);
            ++batches;

            const QStringList differ = byOne.differences(batched);
            QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("after event %1 of %2: %3")
                                                      .arg(end - 1)
                                                      .arg(path.size())
                                                      .arg(differ.join(", "))));
            workingDays.insert(byOne.store.key(byOne.store.dayDate));
            // A remark asked for is shown at the next pause; then more may come.
            if (byOne.live.pending) {
                byOne.live.pending.reset();
                batched.live.pending.reset();
            }
            if (path[end - 1].newDisplays) {
                ++reconfigurations;
                for (Rig* rig : {&byOne, &batched}) {
                    rig->screens.list =
                        reconfigurations % 2 ? QList<Monitor>{twoDisplays[1]} : twoDisplays;
                    rig->tracker.setScreens(loadScreens(rig->screens));
                }
            }
            i = end;
        }
        // The path went where it was meant to: more than one working day, a
        // display remark and both gestures asked for, batches of many events.
        QVERIFY(workingDays.size() >= 2);
        QVERIFY(batches < path.size() / 2);
        for (const char* mark : {"live.display", "live.spiral", "live.shakeFirstShown"})
            QVERIFY2(byOne.defaults.values.contains(QLatin1String(mark)), mark);
    }

    // A batch read just after the hour turned books the movement before it in the
    // hour it happened.
    void batchBooksInTheHourOfTheMovement()
    {
        store->pending = 0;
        const QDateTime hour = QDateTime(QDate(2025, 3, 7), QTime(11, 0), berlin);
        clock.wall = hour.addMSecs(-1005);
        move(100, 100, 0); // books (nothing yet) and refreshes the title
        const double t0 = clock.up;
        clock.wall = hour.addMSecs(5);
        clock.up = t0 + 1.01;
        tracker->pointerMoved(
            QList<PointerMotion>{{QPointF(400, 500), t0 + 0.995}, {QPointF(400, 510), t0 + 1.0}});
        // 500 points, then 10, at 0.3 mm; booked with the second, a second after
        // the last booking and 5 ms before eleven.
        QCOMPARE(store->hours.value("2025-03-07")[10], 0.15 + 10 * 0.0003);
        QCOMPARE(store->hours.value("2025-03-07")[11], 0.0);
        QCOMPARE(store->pending, 0.0);
        QCOMPARE(tracker->lastTitleTime, t0 + 1.0);
    }

    void titleAndBookingAtMostOncePerSecond()
    {
        move(0, 0);
        QCOMPARE(titles, 1); // first event: a second has passed since uptime 0
        for (int i = 1; i <= 250; ++i)
            move(i, 0, 0.004); // 250 events over exactly one second
        QCOMPARE(titles, 2);
        QCOMPARE(store->days.value("2025-03-07"), 250 * 0.0003);
        QCOMPARE(store->pending, 0.0);

        move(251, 0, 0.5);
        QCOMPARE(titles, 2);
        QCOMPARE(store->pending, 0.0003);
    }

    // A program that puts the pointer somewhere (a game re-centring it, a window
    // manager, a script) moves no hand: the jump measures nothing, and the next
    // movement measures from where it was put. Nor is it activity, a shake or a
    // move to another display.
    void jumpsMeasureNothing()
    {
        store->pending = 0;
        const double t0 = clock.up;
        QList<PointerMotion> batch{{QPointF(100, 100), t0}, {QPointF(110, 100), t0 + 0.01}};
        // Each small movement thrown back and forth 300 points: as steps these
        // would be quick reversals of 300 points, a shake.
        double t = t0 + 0.01;
        for (int i = 0; i < 20; ++i) {
            const double x = i % 2 ? 400 : 700;
            batch.append({QPointF(x, 500), t += 0.05, true});
            batch.append({QPointF(x + 5, 500), t += 0.01});
        }
        batch.append({QPointF(2500, 500), t += 0.05, true});
        batch.append({QPointF(2510, 500), t += 0.01});
        const double lastHand = t;
        batch.append({QPointF(1000, 600), t += 0.05, true});
        clock.up = t;
        tracker->pointerMoved(batch);

        // 10 points and 20 times 5 at 0.3 mm, 10 at 0.25 mm.
        QCOMPARE(store->pending + store->days.value("2025-03-07"), (10 + 100) * 0.0003 + 0.0025);
        QVERIFY(!live->pending);
        QCOMPARE(live->lastMove, lastHand);
        QCOMPARE(tracker->last, QPointF(1000, 600));
        QCOMPARE(tracker->lastIdx, 0);
        // The next movement measures from the jump's place.
        move(1000, 610);
        QCOMPARE(store->pending + store->days.value("2025-03-07"),
                 (10 + 100 + 10) * 0.0003 + 0.0025);
    }
};

QTEST_GUILESS_MAIN(TestTracker)
#include "tst_tracker.moc"
