#include "fakes.h"
#include "logic/stats/summary.h"
#include "logic/store/store.h"

#include <QTemporaryDir>
#include <QTest>

// Every case runs in Berlin, whose days are 23 and 25 hours long twice a year,
// and, unless a row says otherwise, in a calendar whose weeks start on Monday.
static const QTimeZone berlin("Europe/Berlin");

static QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), berlin);
}

using Metres = QMap<QString, double>;
/// km of single bars by index; every bar not named must be 0.
using BarKm = QMap<int, double>;

Q_DECLARE_METATYPE(Period)
Q_DECLARE_METATYPE(TimeUnit)
Q_DECLARE_METATYPE(AxisFormat)
Q_DECLARE_METATYPE(std::optional<Period>)

class TestSummary : public QObject
{
    Q_OBJECT

    FakeClock clock;
    MemoryDefaults defaults;
    QTemporaryDir dir;

    /// A store whose working day started at the clock's present moment, holding
    /// the given days; hours and pending as the caller sets them after.
    Store make(const Metres& days)
    {
        Store store(clock, defaults, berlin, dir.filePath(QStringLiteral("history.json")));
        store.days = days;
        return store;
    }

    void speak(bool ru) { defaults.values.insert(QStringLiteral("lang"), ru ? "ru" : "en"); }

    static UserCalendar calendar(Qt::DayOfWeek firstWeekday = Qt::Monday)
    {
        return UserCalendar{berlin, firstWeekday};
    }

    /// Every bar has the km listed for its index, and every other bar 0.
    static void compareKm(const Summary& s, const BarKm& expected)
    {
        for (qsizetype i = 0; i < s.bars().size(); ++i) {
            const double km = expected.value(int(i), 0.0);
            QVERIFY2(qFuzzyCompare(1 + s.bars().at(i).km(), 1 + km),
                     qPrintable(QStringLiteral("bar %1: %2 km, expected %3")
                                    .arg(i)
                                    .arg(s.bars().at(i).km())
                                    .arg(km)));
        }
    }

    /// Each bar starts its span (an hour, a day, a week or a month) and comes after
    /// the one before; with the first, the last and the count fixed, that leaves
    /// exactly one list of dates.
    static void compareDates(const Summary& s, int count, const QDateTime& first,
                             const QDateTime& last, Qt::DayOfWeek firstWeekday)
    {
        QCOMPARE(s.bars().size(), count);
        QCOMPARE(s.bars().first().date(), first);
        QCOMPARE(s.bars().last().date(), last);
        for (qsizetype i = 0; i < s.bars().size(); ++i) {
            const QDateTime d = s.bars().at(i).date().toTimeZone(berlin);
            if (i > 0)
                QVERIFY2(s.bars().at(i - 1).date() < d, qPrintable(QString::number(i)));
            QCOMPARE(d.time().minute(), 0);
            if (s.unit() == TimeUnit::hour)
                continue;
            QCOMPARE(d, d.date().startOfDay(berlin));
            if (s.unit() == TimeUnit::weekOfYear)
                QCOMPARE(d.date().dayOfWeek(), int(firstWeekday));
            if (s.unit() == TimeUnit::month)
                QCOMPARE(d.date().day(), 1);
        }
    }

private Q_SLOTS:
    void init()
    {
        clock.wall = at(2025, 1, 11, 15, 0); // a Saturday
        defaults = MemoryDefaults{};
        speak(false);
    }

    // One history seen through every period. Bars of a day or a week read the
    // tables as they are; bars of a half-year or year and every figure but the
    // day's are averages per day that count only days from the first recorded
    // one (2024-02-10) up to today (the future 2025-01-12 never counts).
    void periods_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<Qt::DayOfWeek>("firstWeekday");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<BarKm>("km");
        QTest::addColumn<TimeUnit>("unit");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("range");
        QTest::addColumn<TimeUnit>("stride");
        QTest::addColumn<int>("axisCount");
        QTest::addColumn<AxisFormat>("format");

        const BarKm dayKm{{9, 1.5}, {14, 2.5}, {15, 0.5}};
        const BarKm weekKm{{0, 1.0}, {2, 2.0}, {6, 4.5}};
        const BarKm monthKm{{18, 3.1}, {23, 1.0}, {25, 2.0}, {29, 4.5}};
        const BarKm yearKm{{0, 1.0}, {5, 7.0 / 31}, {10, 0.1}, {11, 7.5 / 11}};
        const auto row = [](const char* name, Period p, bool ru) -> QTestData& {
            return QTest::newRow(name) << p << ru;
        };

        row("day", Period::day, false)
            << Qt::Monday << 24 << at(2025, 1, 11) << at(2025, 1, 11, 23) << dayKm << TimeUnit::hour
            << "TOTAL" << 4.5 << "Jan 11, 2025" << TimeUnit::hour << 6 << AxisFormat::hourDigits;
        row("day ru", Period::day, true)
            << Qt::Monday << 24 << at(2025, 1, 11) << at(2025, 1, 11, 23) << dayKm << TimeUnit::hour
            << "ВСЕГО" << 4.5 << "11 янв. 2025 г." << TimeUnit::hour << 6 << AxisFormat::hourDigits;
        row("week", Period::week, false)
            << Qt::Monday << 7 << at(2025, 1, 5) << at(2025, 1, 11) << weekKm << TimeUnit::day
            << "AVERAGE" << 7.5 / 7 << "Jan 5–11, 2025" << TimeUnit::day << 1
            << AxisFormat::abbreviatedWeekday;
        row("week ru", Period::week, true)
            << Qt::Monday << 7 << at(2025, 1, 5) << at(2025, 1, 11) << weekKm << TimeUnit::day
            << "В СРЕДНЕМ" << 7.5 / 7 << "5—11 янв. 2025 г." << TimeUnit::day << 1
            << AxisFormat::abbreviatedWeekday;
        row("month", Period::month, false)
            << Qt::Monday << 30 << at(2024, 12, 13) << at(2025, 1, 11) << monthKm << TimeUnit::day
            << "AVERAGE" << 10.6 / 30 << "Dec 13, 2024 – Jan 11, 2025" << TimeUnit::day << 7
            << AxisFormat::dayDigits;
        row("month ru", Period::month, true)
            << Qt::Monday << 30 << at(2024, 12, 13) << at(2025, 1, 11) << monthKm << TimeUnit::day
            << "В СРЕДНЕМ" << 10.6 / 30 << "13 дек. 2024 г. – 11 янв. 2025 г." << TimeUnit::day << 7
            << AxisFormat::dayDigits;
        row("half, weeks from Monday", Period::half, false)
            << Qt::Monday << 26 << at(2024, 7, 15) << at(2025, 1, 6)
            << BarKm{{0, 1.0}, {24, 4.1 / 7}, {25, 6.5 / 6}} << TimeUnit::weekOfYear << "AVERAGE"
            << 17.6 / 181 << "Jul 15, 2024 – Jan 11, 2025" << TimeUnit::month << 1
            << AxisFormat::abbreviatedMonth;
        row("half, weeks from Sunday", Period::half, false)
            << Qt::Sunday << 26 << at(2024, 7, 14) << at(2025, 1, 5)
            << BarKm{{0, 1.0}, {24, 3.1 / 7}, {25, 7.5 / 7}} << TimeUnit::weekOfYear << "AVERAGE"
            << 17.6 / 182 << "Jul 14, 2024 – Jan 11, 2025" << TimeUnit::month << 1
            << AxisFormat::abbreviatedMonth;
        row("year", Period::year, false)
            << Qt::Monday << 12 << at(2024, 2, 1) << at(2025, 1, 1) << yearKm << TimeUnit::month
            << "AVERAGE" << 37.6 / 337 << "Feb 1, 2024 – Jan 11, 2025" << TimeUnit::month << 1
            << AxisFormat::narrowMonth;
        row("year ru", Period::year, true)
            << Qt::Monday << 12 << at(2024, 2, 1) << at(2025, 1, 1) << yearKm << TimeUnit::month
            << "В СРЕДНЕМ" << 37.6 / 337 << "1 февр. 2024 г. – 11 янв. 2025 г." << TimeUnit::month
            << 1 << AxisFormat::narrowMonth;
    }
    void periods()
    {
        QFETCH(Period, period);
        QFETCH(bool, ru);
        QFETCH(Qt::DayOfWeek, firstWeekday);
        QFETCH(int, count);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, last);
        QFETCH(BarKm, km);
        QFETCH(TimeUnit, unit);
        QFETCH(QString, headline);
        QFETCH(double, value);
        QFETCH(QString, range);
        QFETCH(TimeUnit, stride);
        QFETCH(int, axisCount);
        QFETCH(AxisFormat, format);

        Store store = make({
            {"2024-02-10", 20000}, // the first recorded day; Feb 2024 averages 20 days
            {"2024-07-17", 7000},
            {"2024-12-31", 3100},
            {"2025-01-05", 1000},
            {"2025-01-07", 2000},
            {"2025-01-11", 4000},
            {"2025-01-12", 9999}, // after today: shown by no bar, counted by no average
        });
        HourSlots slots{};
        slots[9] = 1500;
        slots[14] = 2500;
        store.hours.insert(QStringLiteral("2025-01-11"), slots);
        store.pending = 500; // booked by summarize into today and the hour of 15:00
        speak(ru);

        const Summary s = summarize(period, store, defaults, calendar(firstWeekday));

        QCOMPARE(store.pending, 0.0);
        QCOMPARE(s.unit(), unit);
        compareDates(s, count, first, last, firstWeekday);
        compareKm(s, km);
        QCOMPARE(s.headline(), headline);
        QCOMPARE(s.value(), value);
        QCOMPARE(s.range(), range);
        QCOMPARE(s.axisStride(), stride);
        QCOMPARE(s.axisCount(), axisCount);
        QCOMPARE(s.axisFormat(), format);
    }

    // Spans never reach before the first recorded day: their figure averages only
    // the days from it to today, and a half-year or year bar of days before it is
    // 0. An unreadable first key makes today the first recorded day. Bars of days
    // show the table as it is. "bars" are the last bars; every bar before them is 0.
    void firstRecordedDay_data()
    {
        QTest::addColumn<Metres>("days");
        QTest::addColumn<Period>("period");
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<double>>("bars");

        const Metres onlyToday{{"2025-01-11", 5000}};
        QTest::newRow("only today: week") << onlyToday << Period::week << 5.0 << QList{5.0};
        QTest::newRow("only today: month") << onlyToday << Period::month << 5.0 << QList{5.0};
        QTest::newRow("only today: half") << onlyToday << Period::half << 5.0 << QList{5.0};
        QTest::newRow("only today: year") << onlyToday << Period::year << 5.0 << QList{5.0};

        const Metres fourDays{
            {"2025-01-08", 1000}, {"2025-01-09", 2000}, {"2025-01-10", 3000}, {"2025-01-11", 4000}};
        QTest::newRow("first day 3 days ago: week")
            << fourDays << Period::week << 2.5 << QList{1.0, 2.0, 3.0, 4.0};
        QTest::newRow("first day 3 days ago: month")
            << fourDays << Period::month << 2.5 << QList{1.0, 2.0, 3.0, 4.0};
        // The week of Monday 6 January counts Wednesday to Saturday only.
        QTest::newRow("first day 3 days ago: half")
            << fourDays << Period::half << 2.5 << QList{2.5};
        QTest::newRow("first day 3 days ago: year")
            << fourDays << Period::year << 2.5 << QList{2.5};

        const Metres unreadableFirst{{"2025-01", 9000}, {"2025-01-09", 2000}, {"2025-01-11", 4000}};
        QTest::newRow("unreadable first key: week")
            << unreadableFirst << Period::week << 4.0 << QList{2.0, 0.0, 4.0};
        QTest::newRow("unreadable first key: year")
            << unreadableFirst << Period::year << 4.0 << QList{4.0};
    }
    void firstRecordedDay()
    {
        QFETCH(Metres, days);
        QFETCH(Period, period);
        QFETCH(double, value);
        QFETCH(QList<double>, bars);

        Store store = make(days);
        const Summary s = summarize(period, store, defaults, calendar());

        QCOMPARE(s.value(), value);
        const qsizetype lead = s.bars().size() - bars.size();
        for (qsizetype i = 0; i < s.bars().size(); ++i)
            QCOMPARE(s.bars().at(i).km(), i < lead ? 0.0 : bars.at(i - lead));
    }

    // After midnight, while the store still counts the evening before, today is
    // that working day for every period: its bars, its hours and its texts.
    void workingDayAfterMidnight_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<double>("lastKm");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("range");

        QTest::newRow("day") << Period::day << at(2025, 1, 31, 23) << 3.3 << 3.3 << "Jan 31, 2025";
        QTest::newRow("week") << Period::week << at(2025, 1, 31) << 3.3 << 3.3 / 7
                              << "Jan 25–31, 2025";
        // Working day in January, calendar day in February: the year ends in January.
        QTest::newRow("year") << Period::year << at(2025, 1, 1) << 3.3 / 31 << 3.3 / 31
                              << "Feb 1, 2024 – Jan 31, 2025";
    }
    void workingDayAfterMidnight()
    {
        QFETCH(Period, period);
        QFETCH(QDateTime, last);
        QFETCH(double, lastKm);
        QFETCH(double, value);
        QFETCH(QString, range);

        clock.wall = at(2025, 1, 31, 23, 50);
        Store store = make({{"2025-01-01", 0}});
        store.pending = 3000;
        store.commit();
        clock.advance(50 * 60); // 00:40 on 1 February, well inside three hours
        store.pending = 300;

        const Summary s = summarize(period, store, defaults, calendar());

        QCOMPARE(store.key(store.dayDate), QStringLiteral("2025-01-31"));
        QCOMPARE(s.bars().last().date(), last);
        QCOMPARE(s.bars().last().km(), lastKm);
        QCOMPARE(s.value(), value);
        QCOMPARE(s.range(), range);
    }

    // A week across the change to summer time has seven bars at seven local
    // midnights, each reading its own day, and averages over seven days even
    // though one of them is 23 hours long.
    void weekAcrossDaylightSaving_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("first");

        QTest::newRow("spring forward, 30 March") << at(2025, 4, 1, 12) << at(2025, 3, 26);
        QTest::newRow("fall back, 26 October") << at(2025, 10, 28, 12) << at(2025, 10, 22);
    }
    void weekAcrossDaylightSaving()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, first);

        clock.wall = now;
        Metres days;
        for (int i = 0; i < 7; ++i)
            days.insert(first.date().addDays(i).toString(Qt::ISODate), 1000.0 * (i + 1));
        Store store = make(days);

        const Summary s = summarize(Period::week, store, defaults, calendar());

        QCOMPARE(s.bars().size(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(s.bars().at(i).date(), first.addDays(i)); // local midnight
            QCOMPARE(s.bars().at(i).km(), double(i + 1));
        }
        QCOMPARE(s.value(), 28.0 / 7);
    }

    // On the days the clocks change, the 24 hour bars are hours of elapsed time
    // from midnight: each its own moment, an hour apart, slot i of the day's hour
    // table in bar i. So they run past midnight on a 23-hour day and stop at
    // 22:00 on a 25-hour one.
    void dayAcrossDaylightSaving_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QDateTime>("date");

        const QDateTime spring = at(2025, 3, 30, 12);
        QTest::newRow("spring: 01:00") << spring << 1 << at(2025, 3, 30, 1);
        QTest::newRow("spring: after 01:00 comes 03:00") << spring << 2 << at(2025, 3, 30, 3);
        QTest::newRow("spring: last bar is next midnight") << spring << 23 << at(2025, 3, 31);
        const QDateTime autumn = at(2025, 10, 26, 12);
        const QDateTime summer = QDateTime(QDate(2025, 10, 26), QTime(0, 0), QTimeZone::utc());
        QTest::newRow("autumn: first 02:00 (summer time)") << autumn << 2 << summer;
        QTest::newRow("autumn: second 02:00 (winter time)") << autumn << 3 << summer.addSecs(3600);
        QTest::newRow("autumn: last bar is 22:00") << autumn << 23 << at(2025, 10, 26, 22);
    }
    void dayAcrossDaylightSaving()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, bar);
        QFETCH(QDateTime, date);

        clock.wall = now;
        Store store = make({});
        HourSlots slots{};
        for (size_t h = 0; h < slots.size(); ++h)
            slots[h] = double(h) * 1000;
        store.hours.insert(store.key(now), slots);

        const Summary s = summarize(Period::day, store, defaults, calendar());

        QCOMPARE(s.bars().size(), 24);
        QCOMPARE(s.bars().first().date(), now.date().startOfDay(berlin));
        for (qsizetype i = 1; i < s.bars().size(); ++i)
            QCOMPARE(s.bars().at(i - 1).date().secsTo(s.bars().at(i).date()), 3600);
        QCOMPARE(s.bars().at(bar).date(), date);
        QCOMPARE(s.bars().at(bar).km(), double(bar));
    }

    // With nothing recorded every bar and every figure is 0; the day still has
    // its 24 hours.
    void noHistory_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<int>("count");

        QTest::newRow("day") << Period::day << 24;
        QTest::newRow("week") << Period::week << 7;
        QTest::newRow("month") << Period::month << 30;
        QTest::newRow("half") << Period::half << 26;
        QTest::newRow("year") << Period::year << 12;
    }
    void noHistory()
    {
        QFETCH(Period, period);
        QFETCH(int, count);

        Store store = make({});
        const Summary s = summarize(period, store, defaults, calendar());

        QCOMPARE(s.bars().size(), count);
        for (const Bar& bar : s.bars())
            QCOMPARE(bar.km(), 0.0);
        QCOMPARE(s.value(), 0.0);
        QVERIFY(!s.range().isEmpty());
    }

    // Raw values name exactly the five periods; labels are the picker's texts.
    void periodNames_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<Period>>("period");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");

        QTest::newRow("day") << "day" << std::optional(Period::day) << "ДН"
                             << "D";
        QTest::newRow("week") << "week" << std::optional(Period::week) << "НЕД"
                              << "W";
        QTest::newRow("month") << "month" << std::optional(Period::month) << "МЕС"
                               << "M";
        QTest::newRow("half") << "half" << std::optional(Period::half) << "6 МЕС"
                              << "6M";
        QTest::newRow("year") << "year" << std::optional(Period::year) << "ГОД"
                              << "Y";
        const std::optional<Period> none;
        QTest::newRow("empty") << "" << none << ""
                               << "";
        QTest::newRow("capitalised") << "Week" << none << ""
                                     << "";
        QTest::newRow("trailing blank") << "year " << none << ""
                                        << "";
    }
    void periodNames()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<Period>, period);
        QFETCH(QString, ru);
        QFETCH(QString, en);

        QCOMPARE(periodFromRawValue(raw), period);
        if (!period)
            return;
        QCOMPARE(rawValue(*period), raw);
        QCOMPARE(label(*period, true), ru);
        QCOMPARE(label(*period, false), en);
    }

    void periodOrder()
    {
        QStringList raws;
        for (const Period p : allPeriods)
            raws.append(rawValue(p));
        QCOMPARE(raws, QStringList({"day", "week", "month", "half", "year"}));
    }

    // A range is a's part, a joiner and b's part: two days of one month are joined
    // without blanks (an em dash in Russian, an en dash in English), every other
    // range by an en dash between blanks. Month names are ICU's for the locale.
    void fmtRange_data()
    {
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<QString>("text");

        QTest::newRow("same month, en")
            << false << at(2025, 1, 5) << at(2025, 1, 11) << "Jan 5–11, 2025";
        QTest::newRow("same month, ru")
            << true << at(2025, 1, 5) << at(2025, 1, 11) << "5—11 янв. 2025 г.";
        QTest::newRow("same year, en")
            << false << at(2025, 11, 13) << at(2025, 12, 11) << "Nov 13 – Dec 11, 2025";
        QTest::newRow("same year, ru")
            << true << at(2025, 11, 13) << at(2025, 12, 11) << "13 нояб. – 11 дек. 2025 г.";
        QTest::newRow("different years, en")
            << false << at(2024, 12, 13) << at(2025, 1, 11) << "Dec 13, 2024 – Jan 11, 2025";
        QTest::newRow("different years, ru")
            << true << at(2024, 12, 13) << at(2025, 1, 11) << "13 дек. 2024 г. – 11 янв. 2025 г.";
        // Months and years are the zone's: 23:30 UTC on 31 December is 1 January here.
        QTest::newRow("year told in the zone, en")
            << false << QDateTime(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc())
            << at(2025, 1, 11) << "Jan 1–11, 2025";
        // Russian puts a month inside a date in the genitive.
        QTest::newRow("genitive month, ru")
            << true << at(2025, 3, 2) << at(2025, 5, 9) << "2 мар. – 9 мая 2025 г.";
    }
    void fmtRange()
    {
        QFETCH(bool, ru);
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(QString, text);

        QCOMPARE(DateTexts(ru, berlin).fmtRange(a, b), text);
    }

    // One day, in the zone's calendar, also where ICU knows no zone of that name
    // (Qt's offset zones) and the offset in force stands in.
    void fmtDay_data()
    {
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");

        const QDateTime lateUtc(QDate(2025, 1, 4), QTime(23, 30), QTimeZone::utc());
        QTest::newRow("en") << false << berlin << at(2025, 1, 5) << "Jan 5, 2025";
        QTest::newRow("ru") << true << berlin << at(2025, 1, 5) << "5 янв. 2025 г.";
        QTest::newRow("ru, May in the genitive")
            << true << berlin << at(2025, 5, 9, 23, 59) << "9 мая 2025 г.";
        QTest::newRow("the zone's day, not UTC's") << false << berlin << lateUtc << "Jan 5, 2025";
        QTest::newRow("offset zone ICU cannot name")
            << false << QTimeZone(5 * 3600)
            << QDateTime(QDate(2025, 1, 4), QTime(19, 30), QTimeZone::utc()) << "Jan 5, 2025";
        QTest::newRow("UTC") << false << QTimeZone(QByteArray("UTC")) << lateUtc << "Jan 4, 2025";
    }
    void fmtDay()
    {
        QFETCH(bool, ru);
        QFETCH(QTimeZone, zone);
        QFETCH(QDateTime, date);
        QFETCH(QString, text);

        QCOMPARE(DateTexts(ru, zone).fmtDay(date), text);
    }

    // An axis mark shows one field. Hours carry no AM/PM; months and weekdays
    // stand alone, so Russian names a month in the nominative ("май", not "мая").
    void axisLabels_data()
    {
        QTest::addColumn<bool>("ru");
        QTest::addColumn<AxisFormat>("format");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");

        QTest::newRow("hour, en, midnight")
            << false << AxisFormat::hourDigits << at(2025, 5, 9) << "12";
        QTest::newRow("hour, en, evening")
            << false << AxisFormat::hourDigits << at(2025, 5, 9, 18) << "6";
        QTest::newRow("hour, ru, midnight")
            << true << AxisFormat::hourDigits << at(2025, 5, 9) << "00";
        QTest::newRow("hour, ru, evening")
            << true << AxisFormat::hourDigits << at(2025, 5, 9, 18) << "18";
        QTest::newRow("weekday, en")
            << false << AxisFormat::abbreviatedWeekday << at(2025, 5, 9) << "Fri";
        QTest::newRow("weekday, ru")
            << true << AxisFormat::abbreviatedWeekday << at(2025, 5, 9) << "пт";
        QTest::newRow("day, en") << false << AxisFormat::dayDigits << at(2025, 5, 9) << "9";
        QTest::newRow("day, ru") << true << AxisFormat::dayDigits << at(2025, 5, 9) << "9";
        QTest::newRow("month, en")
            << false << AxisFormat::abbreviatedMonth << at(2025, 5, 9) << "May";
        QTest::newRow("month, ru")
            << true << AxisFormat::abbreviatedMonth << at(2025, 5, 9) << "май";
        QTest::newRow("month, ru, abbreviated")
            << true << AxisFormat::abbreviatedMonth << at(2025, 1, 9) << "янв.";
        QTest::newRow("narrow month, en")
            << false << AxisFormat::narrowMonth << at(2025, 1, 9) << "J";
        QTest::newRow("narrow month, ru")
            << true << AxisFormat::narrowMonth << at(2025, 1, 9) << "Я";
    }
    void axisLabels()
    {
        QFETCH(bool, ru);
        QFETCH(AxisFormat, format);
        QFETCH(QDateTime, date);
        QFETCH(QString, text);

        QCOMPARE(DateTexts(ru, berlin).axisLabel(format, date), text);
    }
};

QTEST_GUILESS_MAIN(TestSummary)
#include "tst_summary.moc"
