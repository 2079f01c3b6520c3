#include "fakes.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "logic/tracking/tracker.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

static const QTimeZone berlin("Europe/Berlin");

// Two displays side by side: 2000 points over 600 mm, then 1000 points over 250 mm.
static const QList<Monitor> twoDisplays{{QRectF(0, 0, 2000, 1200), 600},
                                        {QRectF(2000, 0, 1000, 800), 250}};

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
        move(2400, 500); // onto the second display
        move(2500, 500); // 100 points at 0.25 mm
        QCOMPARE(store->pending, 0.15 + 0.025);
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

    void crossingDisplaysCountsNothingAndAsksForTheRemark_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en"
                                 << "Whoa, second display";
        QTest::newRow("Russian") << "ru"
                                 << "Ого, второй дисплей";
    }
    void crossingDisplaysCountsNothingAndAsksForTheRemark()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        defaults.values.insert("lang", lang);

        move(1990, 100);
        move(2010, 100);
        QCOMPARE(store->pending, 0.0);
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
};

QTEST_GUILESS_MAIN(TestTracker)
#include "tst_tracker.moc"
