#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/store/store.h"
#include "views/achievements/achievementsmodel.h"
#include "views/achievements/backdrop.h"
#include "views/achievements/firefliesview.h"

#include <QJsonArray>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

static const QTimeZone berlin("Europe/Berlin");

static QStringList ids(const QVariantList& items)
{
    QStringList list;
    for (const QVariant& item : items)
        list.append(item.toMap().value("id").toString());
    return list;
}

/// The window content's side of the medals: what it celebrates when, and what
/// its tabs are told.
class TestAchievementsModel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;

    /// What a window's model is given: the history and the medals earned in it.
    struct Sources
    {
        Sources(const Clock& clock, Defaults& defaults, const QString& backupPath)
            : store(clock, defaults, berlin, backupPath), achievements(clock, defaults, store)
        {}
        Store store;
        Achievements achievements;
    };

    std::unique_ptr<Sources> make()
    {
        return std::make_unique<Sources>(clock, defaults, dir.filePath("history.json"));
    }

    void give(AchievementsModel& model, Sources& sources)
    {
        model.setAchievements(&sources.achievements);
        model.setStore(&sources.store);
        model.setDefaults(&defaults);
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        clock.wall = QDateTime(QDate(2026, 12, 16), QTime(15, 0), berlin);
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
    }

    // First shown: what is unseen is marked seen and celebrated, all of it at
    // once; the tabs list today's medals and every medal, each with its date.
    void beginCelebratesTheUnseen()
    {
        auto src = make();
        src->store.dayDate = clock.wall;
        src->store.days.insert("2026-12-15", 500);
        src->store.days.insert("2026-12-16", 1000);
        src->achievements.evaluate();
        src->achievements.seen.insert("eiffel");

        AchievementsModel model;
        give(model, *src);
        QCOMPARE(ids(model.todayItems()), (QStringList{"burj", "km1", "day1"}));
        QCOMPARE(ids(model.allItems()), (QStringList{"eiffel", "burj", "km1", "day1"}));
        QCOMPARE(model.allItems().first().toMap().value("date").toString(), "Dec 15, 2026");
        QCOMPARE(model.todayItems().first().toMap().value("date").toString(), "Dec 16, 2026");
        QCOMPARE(model.countText(), "3 new awards");
        QCOMPARE(model.todayCaption(), "TODAY, DEC 16");

        QSignalSpy confetti(model.celebration(), &Celebration::confettiChanged);
        model.begin();
        QCOMPARE(confetti.count(), 1);
        QCOMPARE(model.celebration()->pending(), (QSet<QString>{"burj", "km1", "day1"}));
        QVERIFY(src->achievements.unseenIDs().isEmpty());
        QCOMPARE(defaults.disk.value("achievementsSeen").toArray().size(), 4);

        // Nothing unseen: the next look celebrates nothing.
        model.check();
        QCOMPARE(confetti.count(), 1);

        // A medal earned while the window is open is found by the next look,
        // celebrated, and listed at once.
        src->store.days.insert("2026-12-16", 2100);
        model.check();
        QCOMPARE(confetti.count(), 2);
        QVERIFY(model.celebration()->pending().contains("day2"));
        QVERIFY(ids(model.todayItems()).contains("day2"));
        QCOMPARE(model.countText(), "4 new awards");
    }

    // A special medal's card reads its note in the All tab.
    void specialNotes()
    {
        auto src = make();
        src->store.days.insert("2026-12-16", 100);
        src->achievements.earned.insert("anniv", "2026-11-30");
        src->achievements.earned.insert("k5", "2026-11-29");
        defaults.values.insert("lang", "ru");
        AchievementsModel model;
        give(model, *src);
        QVERIFY(model.ru());
        QCOMPARE(ids(model.allItems()), (QStringList{"k5", "anniv"}));
        QCOMPARE(model.allItems()[1].toMap().value("date").toString(), "Год с Roamwise");
        QCOMPARE(model.allItems()[0].toMap().value("date").toString(), "29 нояб. 2026");
        QVERIFY(model.todayItems().isEmpty());
        QVERIFY(model.countText().isEmpty());
        QCOMPARE(model.tabTitles(), (QStringList{"Сегодня", "Все достижения"}));
    }

    // The empty Today tab's medal is today's distance in the interface language.
    void liveMedal()
    {
        auto src = make();
        src->store.dayDate = clock.wall;
        src->store.days.insert("2026-12-16", 12345);
        AchievementsModel model;
        give(model, *src);
        QCOMPARE(model.liveMedal().value("value").toString(), "12.3");
        QCOMPARE(model.liveMedal().value("unit").toString(), "km");
        QCOMPARE(model.liveMedal().value("fontSize").toDouble(), 20.0);
        QCOMPARE(model.liveMedal().value("kind").toInt(), 0);

        QSignalSpy spy(&model, &AchievementsModel::liveMedalChanged);
        model.setLiveActive(true);
        QVERIFY(model.liveActive());
        src->store.pending = 100;
        QTRY_COMPARE(model.liveMedal().value("value").toString(), "12.4");
        model.setLiveActive(false);
        QVERIFY(!model.liveActive());
    }

    // Drawn beams unless the resources hold a picture; then the picture, on black.
    void backdrop()
    {
        const QImage drawn = BackdropPicture::render(QImage(), 1);
        QCOMPARE(drawn.size(), QSize(720, 509));
        const QColor top = drawn.pixelColor(360, 80);
        QVERIFY2(top.red() > 120 && top.blue() > 120 && top.green() < top.red(),
                 qPrintable(top.name()));
        QCOMPARE(drawn.pixelColor(2, 250), QColor(Qt::black));
        // The second band ends in black at 374; the first still lets light through below.
        QVERIFY(qGray(drawn.pixel(360, 372)) < 3);
        QVERIFY(qGray(drawn.pixel(360, 380)) > qGray(drawn.pixel(360, 372)));

        QImage green(10, 10, QImage::Format_RGB32);
        green.fill(Qt::green);
        const QImage picture = BackdropPicture::render(green, 2);
        QCOMPARE(picture.size(), QSize(1440, 1018));
        QCOMPARE(picture.pixelColor(720, 20), QColor(Qt::green));
        QCOMPARE(picture.pixelColor(1400, 1000), QColor(Qt::green));
    }

    // The fireflies draw frames while running in a shown window, and none while
    // stopped or hidden; every dot stays within its drift of its seed.
    void firefliesOnlyWhileShown()
    {
        QQuickWindow window;
        window.resize(720, 509);
        auto* flies = new FirefliesView(window.contentItem());
        flies->setSize(QSizeF(720, 509));
        QCOMPARE(int(flies->flies().size()), 15);
        for (const fireflies::Fly& fly : flies->flies()) {
            for (double t : {0.0, 7.0, 60.0}) {
                const QPointF at = fly.position(t);
                QVERIFY(std::abs(at.x() - fly.px) <= 1.35 * 24 + 1e-9);
                QVERIFY(std::abs(at.y() - fly.py) <= 1.4 * 48 + 14 + 1e-9);
            }
        }
        window.show();
        QTRY_VERIFY(flies->frames() > 3);

        flies->setRunning(false);
        QTest::qWait(50);
        int frames = flies->frames();
        QTest::qWait(300);
        QCOMPARE(flies->frames(), frames);

        flies->setRunning(true);
        QTRY_VERIFY(flies->frames() > frames + 3);
        window.hide();
        QTest::qWait(50);
        frames = flies->frames();
        QTest::qWait(300);
        QCOMPARE(flies->frames(), frames);
    }
};

QTEST_MAIN(TestAchievementsModel)
#include "tst_achievementsmodel.moc"
