#include "fakes.h"
#include "logic/store/store.h"
#include "logic/sync/machinefile.h"
#include "logic/sync/syncfolder.h"
#include "views/chart/chartmodel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What the chart window is given to draw, over a week of known history.
class TestChartModel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    std::unique_ptr<Store> store;
    std::unique_ptr<ChartModel> model;

private Q_SLOTS:
    void init()
    {
        qputenv("TZ", "Europe/Berlin");
        clock.wall = QDateTime(QDate(2025, 1, 11), QTime(15, 0), QTimeZone("Europe/Berlin"));
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        defaults.values.insert(
            "metersByDay",
            QJsonObject{{"2025-01-07", 1000.0}, {"2025-01-09", 4000.0}, {"2025-01-11", 2000.0}});
        build();
    }

    void build()
    {
        store = std::make_unique<Store>(clock, defaults, QTimeZone("Europe/Berlin"),
                                        dir.filePath("history.json"));
        model = std::make_unique<ChartModel>();
        model->setStore(store.get());
        model->setDefaults(&defaults);
        model->setSize(QSizeF(740, 322)); // a 700 x 300 plot
    }

    void startsAtTheWeek()
    {
        QCOMPARE(model->period(), 1);
        QCOMPARE(model->titles(), QStringList({"D", "W", "M", "6M", "Y"}));
        QCOMPARE(model->headline(), QStringLiteral("AVERAGE"));
        QCOMPARE(model->value(), QStringLiteral("1.40")); // 7 km over 5 recorded days
        QCOMPARE(model->unit(), QStringLiteral("km"));
        QCOMPARE(model->bars().size(), 7);
        QCOMPARE(model->plot(), QRectF(0, 0, 700, 300));
        // One label a day, each under the middle of its day.
        const QVariantList labels = model->labels();
        QCOMPARE(labels.size(), 7);
        QCOMPARE(labels.first().toMap().value("x").toDouble(), 50.0);
        QCOMPARE(labels.first().toMap().value("text").toString(), QStringLiteral("Sun"));
        QCOMPARE(labels.last().toMap().value("text").toString(), QStringLiteral("Sat"));
    }

    // All computers: each bar, the figure and the averages add the other
    // computers' days, from the first day any of them counted; the choice is
    // remembered, and means nothing once the folder is off.
    void allComputers()
    {
        QTemporaryDir share;
        History theirs;
        theirs.days = {{"2025-01-05", 3000.0}, {"2025-01-11", 1000.0}};
        HourSlots slots{};
        slots[9] = 1000;
        theirs.hours.insert("2025-01-11", slots);
        QFile file(share.filePath("Roamwise/laptop-0a1b2c3d.json"));
        QVERIFY(QDir().mkpath(share.filePath("Roamwise")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(machinefile::encode("laptop-0a1b2c3d", "laptop", 0, theirs));
        file.close();
        SyncFolder sync(clock, defaults);
        sync.setIdentity("desk-1a2b3c4d", "desk");
        QVERIFY(sync.setFolder(share.path()).isEmpty());
        model->setSync(&sync);

        QVERIFY(model->shared());
        QCOMPARE(model->computers(), 0);
        QCOMPARE(model->computerTitles(), QStringList({"This computer", "All computers"}));
        QCOMPARE(model->value(), QStringLiteral("1.40"));

        model->setComputers(1);
        QCOMPARE(defaults.disk.value("chartComputers").toString(), QStringLiteral("all"));
        // 11 km over the 7 days since the laptop's first.
        QCOMPARE(model->value(), QStringLiteral("1.57"));
        const QVariantList bars = model->bars();
        QCOMPARE(bars.size(), 7);
        // Sunday (the laptop's 3 km) and Saturday (2 + 1 km) against Thursday's 4 km.
        const auto height = [&bars](qsizetype i) {
            return bars.at(i).toMap().value("height").toDouble();
        };
        QCOMPARE(height(0) / height(4), 0.75);
        QCOMPARE(height(6) / height(4), 0.75);
        model->setPeriod(0);
        QCOMPARE(model->value(), QStringLiteral("3.00"));
        QVERIFY(model->bars().at(9).toMap().value("height").toDouble() > 0);

        build();
        model->setSync(&sync);
        QCOMPARE(model->computers(), 1);
        QCOMPARE(model->value(), QStringLiteral("1.57"));
        QVERIFY(sync.setFolder({}).isEmpty());
        QVERIFY(!model->shared());
        QCOMPARE(model->value(), QStringLiteral("1.40"));
        model->setComputers(0);
        QVERIFY(!defaults.disk.contains("chartComputers"));
        model->setSync(nullptr);
        QCOMPARE(store->days.value("2025-01-11"), 2000.0);
    }

    void switchingPeriodsRebuilds()
    {
        QSignalSpy spy(model.get(), &ChartModel::changed);
        model->setPeriod(3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model->bars().size(), 26);
        model->setPeriod(3);
        model->setPeriod(9); // not a period: ignored
        QCOMPARE(spy.count(), 1);
        model->setPeriod(0);
        QCOMPARE(model->headline(), QStringLiteral("TOTAL"));
        QCOMPARE(model->bars().size(), 24);
        QCOMPARE(model->labels().size(), 4); // every 6th hour
    }

    // Every period's labels in both languages, on 7 March 2025 (a Friday): each
    // unit the bars reach has its label, the first one included where the first
    // bar starts partway into it (the half-year's first bar is 9 September).
    void axisLabels_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("D en") << 0 << false << QStringList{"12", "6", "12", "6"};
        QTest::newRow("D ru") << 0 << true << QStringList{"00", "06", "12", "18"};
        QTest::newRow("W en") << 1 << false
                              << QStringList{"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
        QTest::newRow("W ru") << 1 << true << QStringList{"сб", "вс", "пн", "вт", "ср", "чт", "пт"};
        QTest::newRow("M en") << 2 << false << QStringList{"6", "13", "20", "27", "6"};
        QTest::newRow("M ru") << 2 << true << QStringList{"6", "13", "20", "27", "6"};
        QTest::newRow("6M en") << 3 << false
                               << QStringList{"Sep", "Oct", "Nov", "Dec", "Jan", "Feb", "Mar"};
        QTest::newRow("6M ru") << 3 << true << QStringList{"сент.", "окт.",  "нояб.", "дек.",
                                                           "янв.",  "февр.", "март"};
        QTest::newRow("Y en") << 4 << false << QStringList{"A", "M", "J", "J", "A", "S",
                                                           "O", "N", "D", "J", "F", "M"};
        QTest::newRow("Y ru") << 4 << true << QStringList{"А", "М", "И", "И", "А", "С",
                                                          "О", "Н", "Д", "Я", "Ф", "М"};
    }
    void axisLabels()
    {
        QFETCH(int, period);
        QFETCH(bool, ru);
        QFETCH(QStringList, texts);
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(15, 0), QTimeZone("Europe/Berlin"));
        defaults.values.insert("lang", ru ? "ru" : "en");
        build();
        model->setPeriod(period);
        QStringList got;
        double lastX = -1;
        for (const QVariant& label : model->labels()) {
            got.append(label.toMap().value("text").toString());
            // In order, and inside the plot.
            const double x = label.toMap().value("x").toDouble();
            QVERIFY2(x > lastX && x < 700, qPrintable(got.join(u' ')));
            lastX = x;
        }
        QCOMPARE(got, texts);
    }

    void languageFollowsAtTheNextRefresh()
    {
        defaults.values.insert("lang", "ru");
        model->refresh();
        QCOMPARE(model->titles().first(), QStringLiteral("ДН"));
        QCOMPARE(model->headline(), QStringLiteral("В СРЕДНЕМ"));
        QCOMPARE(model->unit(), QStringLiteral("км"));
    }

    // The hovered bar is the one whose day is under the pointer; moving within it
    // says nothing new, and 0-km days never light up.
    void hover()
    {
        QSignalSpy spy(model.get(), &ChartModel::changed);
        model->hoverAt(450); // Thursday 9th, 4 km: the tallest
        QCOMPARE(spy.count(), 1);
        const QVariantMap hover = model->hover();
        QCOMPARE(hover.value("value").toString(), QStringLiteral("4.00"));
        QCOMPARE(hover.value("labelY").toDouble(), 9.0); // clamped below the top
        QVERIFY(model->bars()[4].toMap().value("hovered").toBool());
        model->hoverAt(420);
        model->hoverAt(499);
        QCOMPARE(spy.count(), 1);

        model->hoverAt(150); // Monday 6th: nothing recorded
        QCOMPARE(spy.count(), 2);
        QVERIFY(model->hover().isEmpty());

        // The hovered day survives a refresh.
        model->hoverAt(650);
        model->refresh();
        QCOMPARE(model->hover().value("value").toString(), QStringLiteral("2.00"));
        model->hoverAt(-1);
        QVERIFY(model->hover().isEmpty());
    }

    // Left and Right walk the bars that have a distance, from an end when none is
    // lit, and stop at the ends; the pointer and the keyboard share one hover.
    void hoverStep()
    {
        const auto lit = [this] {
            QList<int> on;
            const QVariantList bars = model->bars();
            for (int i = 0; i < bars.size(); ++i) {
                if (bars[i].toMap().value("hovered").toBool())
                    on.append(i);
            }
            return on;
        };
        // The week Sun 5th .. Sat 11th: 1 km on Tue 7th, 4 on Thu 9th, 2 on Sat 11th.
        model->hoverStep(1);
        QCOMPARE(lit(), QList<int>{2});
        model->hoverStep(1);
        QCOMPARE(lit(), QList<int>{4});
        model->hoverStep(1);
        QCOMPARE(lit(), QList<int>{6});
        QSignalSpy spy(model.get(), &ChartModel::changed);
        model->hoverStep(1);
        QCOMPARE(lit(), QList<int>{6});
        QCOMPARE(spy.count(), 0);
        model->hoverStep(-1);
        QCOMPARE(lit(), QList<int>{4});
        QCOMPARE(model->chartName(), QStringLiteral("Thu, Jan 9: 4.00 km"));

        model->hoverAt(-1);
        QCOMPARE(model->chartName(), QStringLiteral("Bars"));
        model->hoverStep(-1);
        QCOMPARE(lit(), QList<int>{6});
        model->hoverAt(450);
        model->hoverStep(-1);
        QCOMPARE(lit(), QList<int>{2});
    }

    // What assistive tools read, per period and language: the headline as one
    // sentence, the first bar's name, the whole name of the period.
    void spokenTexts_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("firstBar");
        QTest::addColumn<QString>("tab");
        QTest::newRow("D en") << 0 << false << "Total 2.00 km, Jan 11, 2025"
                              << "12 AM: 0.00 km"
                              << "Day";
        QTest::newRow("W en") << 1 << false << "Average 1.40 km, Jan 5–11, 2025"
                              << "Sun, Jan 5: 0.00 km"
                              << "Week";
        QTest::newRow("W ru") << 1 << true << "В среднем 1.40 км, 5—11 янв. 2025 г."
                              << "вс, 5 янв.: 0.00 км"
                              << "Неделя";
        QTest::newRow("6M en") << 3 << false << "Average 1.40 km, Jul 15, 2024 – Jan 11, 2025"
                               << "Jul 15–21, 2024: 0.00 km"
                               << "Half-year";
        QTest::newRow("Y ru") << 4 << true << "В среднем 1.40 км, 1 февр. 2024 г. – 11 янв. 2025 г."
                              << "февраль 2024: 0.00 км"
                              << "Год";
    }
    void spokenTexts()
    {
        QFETCH(int, period);
        QFETCH(bool, ru);
        QFETCH(QString, figure);
        QFETCH(QString, firstBar);
        QFETCH(QString, tab);
        defaults.values.insert("lang", ru ? "ru" : "en");
        model->setPeriod(period);
        model->refresh();
        QCOMPARE(model->spokenFigure(), figure);
        QCOMPARE(model->bars().first().toMap().value("name").toString(), firstBar);
        QCOMPARE(model->tabNames()[period], tab);
    }

    void refreshesOnlyWhileActive()
    {
        QVERIFY(!model->active());
        model->setActive(true);
        QVERIFY(model->active());
        store->pending = 3000;
        QTRY_COMPARE_WITH_TIMEOUT(model->value(), QStringLiteral("2.00"), 7000);
        model->setActive(false);
        QVERIFY(!model->active());
    }
};

QTEST_MAIN(TestChartModel)
#include "tst_chartmodel.moc"
