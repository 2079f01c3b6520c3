#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/achievements/tabtexts.h"
#include "logic/remarks/livecursor.h"
#include "logic/stats/summary.h"
#include "logic/store/store.h"

#include <QTemporaryDir>
#include <QTest>

// What the program says about days, hours and dates, at one moment of the calendar:
// ROAMWISE_TEST_NOW (ISO 8601; local time in TZ unless it carries an offset), in the
// zone TZ names. The sweep (tests/calendar/sweep.sh) runs this at New Year, leap
// days, the nights the clocks change, the last seconds of a year, a weekend and
// midnight itself; every expectation is derived from the calendar at that moment,
// never written down for one date.
namespace {

QDateTime moment()
{
    const QByteArray given = qgetenv("ROAMWISE_TEST_NOW");
    const QDateTime at = QDateTime::fromString(
        QString::fromLatin1(given.isEmpty() ? QByteArray("2026-11-18T14:00:00") : given),
        Qt::ISODate);
    return at.toTimeZone(QTimeZone::systemTimeZone());
}

QString keyOf(QDate d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class TestCalendar : public QObject
{
    Q_OBJECT

    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = moment();
    FakeClock clock;
    MemoryDefaults defaults;
    QTemporaryDir dir;

    std::unique_ptr<Store> makeStore()
    {
        clock.wall = now;
        defaults.values = {};
        return std::make_unique<Store>(clock, defaults, zone,
                                       dir.filePath(QStringLiteral("history.json")));
    }

    QDate localDate(const QDateTime& t) const { return t.toTimeZone(zone).date(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(now.isValid(), "ROAMWISE_TEST_NOW is not an ISO 8601 moment");
        qInfo("at %s in %s", qPrintable(now.toString(Qt::ISODateWithMs)), zone.id().constData());
    }

    // Booked to the working day, in the hour the clock shows; a late evening that
    // runs past midnight stays one day, and only a pause of over three hours (not a
    // date) starts the next.
    void workingDay()
    {
        const auto store = makeStore();
        store->pending = 1.5;
        store->commit();
        const QString first = keyOf(localDate(now));
        QCOMPARE(store->key(now), first);
        QCOMPARE(store->days.value(first), 1.5);
        QCOMPARE(store->hours.value(first)[size_t(now.toTimeZone(zone).time().hour())], 1.5);
        QCOMPARE(store->keyOfDayBefore(now), keyOf(localDate(now).addDays(-1)));
        QCOMPARE(store->date(first), localDate(now).startOfDay(zone));

        // Thirty seconds on: past midnight at the year's last moment, still the same day.
        clock.advance(30);
        store->pending = 2;
        store->commit();
        const bool turned = localDate(clock.wall) != localDate(now);
        QCOMPARE(store->today(), 3.5);
        QCOMPARE(store->days.keys(), QStringList{first});
        const int slot = turned ? 23 : clock.wall.toTimeZone(zone).time().hour();
        QVERIFY(store->hours.value(first)[size_t(slot)] >= 2);
        QCOMPARE(store->workingDate().toTimeZone(zone).date(), localDate(now));

        // Exactly three hours without a booking keep the day; a second more ends it.
        clock.advance(10800);
        store->pending = 1;
        store->commit();
        QCOMPARE(store->key(store->dayDate), first);
        clock.advance(10801);
        store->pending = 4;
        store->commit();
        const QString next = keyOf(localDate(clock.wall));
        QCOMPARE(store->key(store->dayDate), next);
        QCOMPARE(store->today(), next == first ? 8.5 : 4.0);
        QCOMPARE(store->hours.value(next)[size_t(clock.wall.toTimeZone(zone).time().hour())], 4.0);

        // A save keeps the hours of the working day and the day before only.
        store->hours.insert(keyOf(localDate(clock.wall).addDays(-2)), HourSlots{});
        store->save();
        for (const QString& k : store->hours.keys())
            QVERIFY2(k >= keyOf(localDate(clock.wall).addDays(-1)), qPrintable(k));
        QVERIFY(store->hours.contains(next));
    }

    // Each period's bars end today, on the calendar's own days, weeks and months,
    // whatever the length of the day, week or month that holds the moment.
    void periods()
    {
        const auto store = makeStore();
        const QDate today = localDate(now);
        for (int i = 0; i < 400; ++i)
            store->days.insert(keyOf(today.addDays(-i)), 1000.0 + i);
        const UserCalendar cal{zone, Qt::Monday};
        const QDateTime start = today.startOfDay(zone);

        const Summary day = summarize(Period::day, *store, defaults, cal);
        QCOMPARE(day.bars().size(), 24);
        QCOMPARE(day.bars().front().date(), start);
        QCOMPARE(day.value(), 1.0);

        const Summary week = summarize(Period::week, *store, defaults, cal);
        QCOMPARE(week.bars().size(), 7);
        const Summary month = summarize(Period::month, *store, defaults, cal);
        QCOMPARE(month.bars().size(), 30);
        for (const Summary* s : {&week, &month}) {
            const qsizetype n = s->bars().size();
            double sum = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const QDate d = today.addDays(i - n + 1);
                QCOMPARE(s->bars().at(i).date(), d.startOfDay(zone));
                QCOMPARE(s->bars().at(i).km(), (1000.0 + double(n - 1 - i)) / 1000);
                sum += s->bars().at(i).km();
            }
            QVERIFY(qFuzzyCompare(s->value(), sum / double(n)));
        }

        const Summary half = summarize(Period::half, *store, defaults, cal);
        QCOMPARE(half.bars().size(), 26);
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        for (qsizetype i = 0; i < 26; ++i)
            QCOMPARE(half.bars().at(i).date(), monday.addDays(7 * (i - 25)).startOfDay(zone));

        const Summary year = summarize(Period::year, *store, defaults, cal);
        QCOMPARE(year.bars().size(), 12);
        const QDate first(today.year(), today.month(), 1);
        for (qsizetype i = 0; i < 12; ++i)
            QCOMPARE(year.bars().at(i).date(), first.addMonths(int(i - 11)).startOfDay(zone));
        // This month's bar: the days up to today, no further.
        double sum = 0;
        for (QDate d = first; d <= today; d = d.addDays(1))
            sum += store->days.value(keyOf(d));
        QVERIFY(
            qFuzzyCompare(year.bars().back().km(), sum / double(first.daysTo(today) + 1) / 1000));
    }

    // A medal goes to the working day it was reached on; the date medals to their
    // dates; and the achievements open on Today exactly when one of the medals to
    // celebrate is the working day's.
    void medals()
    {
        {
            // A first day, today, past every distance of the day medals and pi.
            const auto store = makeStore();
            store->days.insert(keyOf(localDate(now)), 5000);
            Achievements achievements(clock, defaults, *store);
            achievements.evaluate();
            const QString today = store->key(store->dayDate);
            const QDate d = localDate(now);
            QCOMPARE(achievements.earned.value(QStringLiteral("eiffel")), today);
            QCOMPARE(achievements.earned.contains(QStringLiteral("ny")),
                     d.month() == 1 && d.day() == 1);
            QCOMPARE(achievements.earned.contains(QStringLiteral("pi")),
                     d.month() == 3 && d.day() == 14);
            QVERIFY(achievements.todayCount() >= 4);
            QCOMPARE(tabtexts::startTab(achievements.unseenIDs(), achievements.earned, today), 0);
            achievements.markAllSeen();
            QCOMPARE(tabtexts::startTab(achievements.unseenIDs(), achievements.earned, today), 0);
        }
        {
            // Four hundred days up to yesterday and nothing today: every medal is an
            // earlier day's, and the window opens on All.
            const auto store = makeStore();
            const QDate today = localDate(now);
            for (int i = 1; i <= 400; ++i)
                store->days.insert(keyOf(today.addDays(-i)), 3200);
            Achievements achievements(clock, defaults, *store);
            achievements.evaluate();
            QDate ny = today.addDays(-400);
            while (!(ny.month() == 1 && ny.day() == 1))
                ny = ny.addDays(1);
            QDate pi = today.addDays(-400);
            while (!(pi.month() == 3 && pi.day() == 14))
                pi = pi.addDays(1);
            QCOMPARE(achievements.earned.value(QStringLiteral("ny")), keyOf(ny));
            QCOMPARE(achievements.earned.value(QStringLiteral("pi")), keyOf(pi));
            QCOMPARE(achievements.earned.value(QStringLiteral("anniv")),
                     keyOf(today.addDays(-400).addYears(1)));
            QCOMPARE(achievements.todayCount(), 0);
            QCOMPARE(tabtexts::startTab(achievements.unseenIDs(), achievements.earned,
                                        store->key(store->dayDate)),
                     1);
        }
        {
            // Past midnight on the working day that began before it: the day's
            // distance is the earlier date's, and so is any date medal it earns.
            const auto store = makeStore();
            store->pending = 20;
            store->commit();
            clock.advance(40);
            store->pending = 20;
            store->commit();
            Achievements achievements(clock, defaults, *store);
            achievements.evaluate();
            const QDate worked = localDate(now);
            QCOMPARE(achievements.earned.contains(QStringLiteral("ny")),
                     worked.month() == 1 && worked.day() == 1);
        }
    }

    // The remarks of the hour and the weekday follow the clock in the calendar's
    // zone; the day's ration follows the working day.
    void remarks_data()
    {
        QTest::addColumn<double>("metres");
        QTest::newRow("25 m") << 25.0;
        QTest::newRow("1500 m") << 1500.0;
    }
    void remarks()
    {
        QFETCH(double, metres);
        const auto store = makeStore();
        defaults.values.insert(QStringLiteral("lang"), QStringLiteral("en"));
        defaults.values.insert(QStringLiteral("live.firstDone"), true);
        store->pending = metres;
        store->commit();
        LiveCursor live(clock, defaults, *store);
        live.activeSince = clock.up;
        const QDateTime local = now.toTimeZone(zone);
        const int hour = local.time().hour();
        const bool weekend = local.date().dayOfWeek() >= Qt::Saturday;
        std::optional<std::pair<QString, QString>> expected;
        if (hour <= 1)
            expected = {QStringLiteral("midnight"), QStringLiteral("Past midnight")};
        else if (hour <= 4)
            expected = {QStringLiteral("sleep"), QString::fromUtf8("Isn’t it bedtime?")};
        else if (weekend && metres >= 1000)
            expected = {QStringLiteral("weekend"), QString::fromUtf8("It’s the weekend, btw")};
        else if (hour >= 18 && metres < 100)
            expected = {QStringLiteral("bored"), QStringLiteral("Boooring")};
        const std::optional<QString> said = live.pick();
        QCOMPARE(said, expected ? std::optional(expected->second) : std::nullopt);
        if (!expected)
            return;
        // Marked for the working day, so not said again on it.
        QCOMPARE(defaults.values.value(QStringLiteral("live.") + expected->first).toString(),
                 store->key(store->dayDate));
        QVERIFY(live.pick() != said);
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
