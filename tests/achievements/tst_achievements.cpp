/*
 * Checks the medal catalogue, the rules that credit medals to days, what is saved and read back,
 * and the texts shown for medals. Many cases are tables: a _data function lists inputs and
 * expected results, and the function it is named after builds a fresh Achievements over a Store
 * with make(), calls one operation and compares. The clock and the defaults are fakes held by the
 * test object, so a case can set the time and count the writes. init() resets them before every
 * row, and make() has to come after any change to the clock or the stored values that construction
 * should see.
 */
#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/store/store.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Every case runs in Berlin, at a fixed present moment: Sunday 15 June 2025, 20:00.
static const QTimeZone berlin("Europe/Berlin");
// Objects at file scope are constructed in the order they are declared, so berlin has to stay
// above this one.
static const QDateTime sundayEvening(QDate(2025, 6, 15), QTime(20, 0), berlin);

using Metres = QMap<QString, double>;
using Hours = QMap<QString, HourSlots>;
/// Medal id -> the day key it must be credited to, or "" when it must not be earned.
using Expected = QMap<QString, QString>;

Q_DECLARE_METATYPE(Hours)
Q_DECLARE_METATYPE(MedalDef)

static QString key(int y, int m, int d)
{
    // ISO dates are zero-padded, so key(2025, 6, 1) is "2025-06-01", and for years of four digits
    // the keys of a QMap sort in date order.
    return QDate(y, m, d).toString(Qt::ISODate);
}

/// Consecutive days from `from`, one figure of metres each.
static Metres run(const QDate& from, const QList<double>& metres)
{
    // run(1 June, {200, 130}) gives 1 June 200 and 2 June 130. Days outside the run are absent
    // from the table, which some rules treat differently from a stored 0.
    Metres days;
    for (qsizetype i = 0; i < metres.size(); ++i)
        days.insert(from.addDays(i).toString(Qt::ISODate), metres.at(i));
    return days;
}

static QList<double> times(qsizetype n, double metres)
{
    // The parentheses pick the constructor taking a count and a value. Rows append to the result
    // with <<, so times(7, 1000) << 1500 is eight days, the last one of 1500.
    return QList<double>(n, metres);
}

// Joins two tables; where both hold a day, the figure from b replaces that from a. Rows use it to
// leave gaps between runs of days or to add keys that run() would not write.
static Metres operator+(Metres a, const Metres& b)
{
    a.insert(b);
    return a;
}

// The name is free only because Qt's lower-case keywords are switched off; otherwise slots would
// be a macro that expands to nothing. For the same reason the class below says Q_SLOTS.
static HourSlots slots(std::initializer_list<std::pair<int, double>> metresByHour)
{
    // The empty braces zero the table, so an hour that is not listed counts 0 m. Hours index it
    // directly and must lie within the day.
    HourSlots h{};
    for (const auto& [hour, metres] : metresByHour)
        h[size_t(hour)] = metres;
    return h;
}

// Qt Test calls the private slots in turn, once per row where a _data function exists and with
// init() before each call. The functions above the slots section are helpers and do not run by
// themselves.
class TestAchievements : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // Cases look at values for what is set, at disk for what was written out, and at flushes for
    // how often that happened.
    MemoryDefaults defaults;
    QTemporaryDir dir;
    // Each make() replaces the store, so an Achievements from an earlier make() must not be used
    // after the next one.
    std::unique_ptr<Store> store;

    /// A store at the clock's present moment holding these tables, and a fresh
    /// Achievements over it. Flushes made while setting up are not counted.
    std::unique_ptr<Achievements> make(const Metres& days, const Hours& hours = {})
    {
        store = std::make_unique<Store>(clock, defaults, berlin,
                                        dir.filePath(QStringLiteral("history.json")));
        // The tables are assigned after construction and so replace whatever the store began with.
        // The temporary directory lasts as long as the test object and init() does not empty it,
        // so a row must not rely on what the store finds there.
        store->days = days;
        store->hours = hours;
        auto ach = std::make_unique<Achievements>(clock, defaults, *store);
        defaults.flushes = 0;
        return ach;
    }

    void speak(bool ru) { defaults.values.insert(QStringLiteral("lang"), ru ? "ru" : "en"); }

    QJsonObject storedEarned() const
    {
        // A missing entry reads as an empty object, so a row that earns nothing compares equal to
        // defaults that were never written.
        return defaults.disk.value(QStringLiteral("achievementsEarned")).toObject();
    }

private Q_SLOTS:
    void init()
    {
        // rules() moves the clock and speak() leaves a language behind; without this reset a row's
        // result would depend on the rows before it.
        clock.wall = sundayEvening;
        defaults = MemoryDefaults{};
        store.reset();
    }

    // ---- The catalogue ----

    // The catalogue's ids, in the order every list and celebration uses.
    void catalogueOrder()
    {
        const QStringList expected{"eiffel",  "burj",     "km1",     "k5",    "k10",  "half",
                                   "channel", "marathon", "everest", "space", "iss",  "moon",
                                   "day1",    "day2",     "day5",    "pr",    "avg",  "s7",
                                   "s30",     "s100",     "s200",    "s365",  "lark", "owl",
                                   "work",    "week",     "ny",      "pi",    "anniv"};
        QStringList ids;
        for (const MedalDef& m : allMedals())
            ids << m.id;
        QCOMPARE(ids, expected);
        // Comparing the lists would not notice an id doubled in both. A set drops doubles, so its
        // size shows that all 29 ids differ.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 29);
    }

    // Each family has its fixed number of medals, and the families follow one
    // another in declaration order.
    void catalogueKinds()
    {
        QMap<MedalKind, int> counts;
        MedalKind previous = MedalKind::distance;
        for (const MedalDef& m : allMedals()) {
            ++counts[m.kind];
            // Kinds may repeat but never go back, which is what keeps each family in one block.
            // The counts below add up to the 29 medals: 12 + 5 + 5 + 4 + 3.
            QVERIFY2(m.kind >= previous, qPrintable(m.id));
            previous = m.kind;
        }
        QCOMPARE(counts.value(MedalKind::distance), 12);
        QCOMPARE(counts.value(MedalKind::daily), 5);
        QCOMPARE(counts.value(MedalKind::streak), 5);
        QCOMPARE(counts.value(MedalKind::time), 4);
        QCOMPARE(counts.value(MedalKind::special), 3);
        QCOMPARE(allMedalKinds.size(), size_t(5));
        QCOMPARE(allMedalKinds.front(), MedalKind::distance);
        QCOMPARE(allMedalKinds.back(), MedalKind::special);
    }

    // The face texts: Russian and English agree except for the separators of the
    // four decimal or large numbers and the weekend medal's day names.
    void catalogueFaces_data()
    {
        // Each row must stream its values in the order and type of these columns. Plain string
        // literals are taken as QString, but a number has to be written 20.0, because an int is
        // refused for a double column.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("valueRU");
        QTest::addColumn<QString>("valueEN");
        QTest::addColumn<double>("fontSize");

        QTest::newRow("half") << "half"
                              << "21,1"
                              << "21.1" << 20.0;
        QTest::newRow("marathon") << "marathon"
                                  << "42,2"
                                  << "42.2" << 20.0;
        QTest::newRow("everest") << "everest"
                                 << "8,85"
                                 << "8.85" << 20.0;
        // An ordinary space, not a no-break or thin one.
        QTest::newRow("moon") << "moon" << QStringLiteral("384\u0020400") << "384,400" << 15.0;
        QTest::newRow("work") << "work" << QStringLiteral("Сб\u00B7Вс")
                              << QStringLiteral("Sa\u00B7Su") << 18.0;
        QTest::newRow("pi") << "pi" << QStringLiteral("\u03C0") << QStringLiteral("\u03C0") << 39.0;
    }
    void catalogueFaces()
    {
        QFETCH(QString, id);
        QFETCH(QString, valueRU);
        QFETCH(QString, valueEN);
        QFETCH(double, fontSize);

        const MedalDef* m = findMedal(id);
        // A failed QVERIFY returns from the function, so the lines below never follow a null
        // pointer.
        QVERIFY(m);
        QCOMPARE(m->valueRU, valueRU);
        QCOMPARE(m->valueEN, valueEN);
        QCOMPARE(m->fontSize, fontSize);
    }

    void valuesAgreeElsewhere()
    {
        // The five medals whose faces differ between the languages; the other 24 must match. A
        // medal that gains a second face needs its id here and deserves a row above.
        const QSet<QString> differ{"half", "marathon", "everest", "moon", "work"};
        for (const MedalDef& m : allMedals()) {
            if (!differ.contains(m.id))
                QVERIFY2(m.valueRU == m.valueEN, qPrintable(m.id));
        }
    }

    // A few records in full, one per family.
    void catalogueRecords_data()
    {
        QTest::addColumn<MedalDef>("def");

        // The braces fill MedalDef by position, with the Russian text before the English one in
        // each pair. A field added in the middle shifts every value after it, in all five rows.
        QTest::newRow("eiffel") << MedalDef{
            "eiffel", MedalKind::distance, "330",          "330", "м",
            "m",      "Эйфелева башня",    "Eiffel Tower", 27};
        QTest::newRow("avg") << MedalDef{"avg",           MedalKind::daily, "+50%",
                                         "+50%",          "к среднему",     "vs. average",
                                         "Выше среднего", "Above Average",  26};
        QTest::newRow("s365") << MedalDef{"s365", MedalKind::streak, "365",      "365", "дней",
                                          "days", "365 дней",        "365 Days", 27};
        QTest::newRow("lark") << MedalDef{"lark",   MedalKind::time, "6:00",       "6:00", "до",
                                          "before", "Жаворонок",     "Early Bird", 20};
        QTest::newRow("pi") << MedalDef{"pi",
                                        MedalKind::special,
                                        QStringLiteral("\u03C0"),
                                        QStringLiteral("\u03C0"),
                                        "3,14 км",
                                        "3.14 km",
                                        QStringLiteral("День числа \u03C0"),
                                        "Pi Day",
                                        39};
    }
    void catalogueRecords()
    {
        QFETCH(MedalDef, def);
        const MedalDef* m = findMedal(def.id);
        QVERIFY(m);
        QCOMPARE(*m, def);
    }

    // Only catalogue ids are medals.
    void lookUpById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");

        QTest::newRow("first") << "eiffel" << 0;
        // The last of 29 medals, counted from 0; a medal added to the catalogue moves this number.
        QTest::newRow("last") << "anniv" << 28;
        QTest::newRow("the Today tab's transient record") << "today" << -1;
        QTest::newRow("left by some other build") << "marathon2" << -1;
        QTest::newRow("case matters") << "Eiffel" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void lookUpById()
    {
        QFETCH(QString, id);
        QFETCH(int, index);

        QCOMPARE(medalIndex(id), index);
        const MedalDef* m = findMedal(id);
        QCOMPARE(m != nullptr, index >= 0);
        // Compares addresses, not contents: findMedal() must return the catalogue's own record
        // rather than a copy. The check just above has already shown that index is not negative
        // here, so the cast is sound.
        if (m)
            QCOMPARE(m, &allMedals()[size_t(index)]);
    }

    // ---- Earning rules ----

    // Each rule credits its medal to the first day on which it holds, and a medal
    // whose rule never holds is not earned. Rows marked exact list every medal earned.
    void rules_data()
    {
        QTest::addColumn<Metres>("days");
        QTest::addColumn<Hours>("hours");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<Expected>("expected");
        QTest::addColumn<bool>("exact");

        // Lets a row name only what matters to it, with the fixed Sunday evening and no hour table
        // by default. The order of its arguments is not that of the columns, so the line that
        // streams them must keep to the columns.
        const auto row = [](const char* name, const Metres& days, const Expected& expected,
                            bool exact = false, const Hours& hours = {},
                            const QDateTime& now = sundayEvening) {
            QTest::newRow(name) << days << hours << now << expected << exact;
        };
        const QDate june1(2025, 6, 1);
        const QString d1 = key(2025, 6, 1);

        // Distance: cumulative, equality counts.
        row("330 m earns eiffel", {{d1, 330}}, {{"eiffel", d1}}, true);
        // Exact with an empty table: not one medal may be earned, where a row without exact would
        // check nothing at all.
        row("329.9 m earns nothing", {{d1, 329.9}}, {}, true);
        row("the total adds up over days", run(june1, {200, 130}),
            {{"eiffel", key(2025, 6, 2)}, {"burj", ""}});
        // The running totals are 330, 828, 1000, 5000, 8849, 10000, 21097.5, 33000, 42195, 100000,
        // 400000 and 384400000, one mark a day. All figures are whole or halves, which a double
        // holds exactly, so the comparison at equality is not blurred by rounding.
        row("every distance mark at equality",
            run(june1, {330, 498, 172, 4000, 3849, 1151, 11097.5, 11902.5, 9195, 57805, 300000,
                        384000000}),
            {{"eiffel", d1},
             {"burj", key(2025, 6, 2)},
             {"km1", key(2025, 6, 3)},
             {"k5", key(2025, 6, 4)},
             {"everest", key(2025, 6, 5)},
             {"k10", key(2025, 6, 6)},
             {"half", key(2025, 6, 7)},
             {"channel", key(2025, 6, 8)},
             {"marathon", key(2025, 6, 9)},
             {"space", key(2025, 6, 10)},
             {"iss", key(2025, 6, 11)},
             {"moon", key(2025, 6, 12)}});
        // The same days with half a metre less on the first, so that every total falls 0.5 short
        // of its mark and the medal comes a day later. The last total, 384399999.5, has no later
        // day to make it up, hence the empty moon.
        row("every distance mark missed by half a metre",
            run(june1, {329.5, 498, 172, 4000, 3849, 1151, 11097.5, 11902.5, 9195, 57805, 300000,
                        384000000}),
            {{"eiffel", key(2025, 6, 2)},
             {"burj", key(2025, 6, 3)},
             {"km1", key(2025, 6, 4)},
             {"k5", key(2025, 6, 5)},
             {"everest", key(2025, 6, 6)},
             {"k10", key(2025, 6, 7)},
             {"half", key(2025, 6, 8)},
             {"channel", key(2025, 6, 9)},
             {"marathon", key(2025, 6, 10)},
             {"space", key(2025, 6, 11)},
             {"iss", key(2025, 6, 12)},
             {"moon", ""}});

        // Daily marks, and several medals on one day.
        row("a first day of 5000 m", {{d1, 5000}},
            {{"eiffel", d1},
             {"burj", d1},
             {"km1", d1},
             {"k5", d1},
             {"day1", d1},
             {"day2", d1},
             {"day5", d1}},
            true);
        row("daily marks at equality", run(june1, {1000, 2000, 5000}),
            {{"day1", d1}, {"day2", key(2025, 6, 2)}, {"day5", key(2025, 6, 3)}});
        // Each figure misses its own mark but passes the one before it: 999.99 earns nothing,
        // 1999.99 earns day1 and 4999.99 earns day2.
        row("daily marks just missed", run(june1, {999.99, 1999.99, 4999.99}),
            {{"day1", key(2025, 6, 2)}, {"day2", key(2025, 6, 3)}, {"day5", ""}});

        // Personal best: strictly above a best of at least 100 m, after three active days.
        row("100, 100, 100, 101", run(june1, {100, 100, 100, 101}), {{"pr", key(2025, 6, 4)}});
        row("100, 100, 100, 100", run(june1, {100, 100, 100, 100}), {{"pr", ""}});
        // The third day beats the best so far, but only two active days come before it.
        row("only two earlier active days", run(june1, {100, 100, 101}), {{"pr", ""}});
        row("earlier days under 100 m", run(june1, {99, 99, 99, 5000}), {{"pr", ""}});
        // The 50 m day is not active, so 1, 3 and 4 June are the three that count. They need not
        // be consecutive, unlike the days of a streak.
        row("a quiet day between", run(june1, {100, 50, 100, 100, 101}), {{"pr", key(2025, 6, 5)}});

        // Above average: more than 1.5 x the mean of the recorded days among the 30
        // before, with at least seven of them.
        row("exactly 1.5 x the mean", run(june1, times(7, 1000) << 1500), {{"avg", ""}});
        row("just above 1.5 x the mean", run(june1, times(7, 1000) << 1500.001),
            {{"avg", key(2025, 6, 8)}});
        row("six recorded days", run(june1, times(6, 1000) << 100000), {{"avg", ""}});
        // With the 0 there are seven recorded days and a mean of 6000 / 7 = 857.1, so 1300 passes
        // the bar of 1285.7. Left out, it would leave six days, too few to judge.
        row("a stored 0 is a recorded day", run(june1, times(6, 1000) << 0 << 1300),
            {{"avg", key(2025, 6, 8)}});
        // 1 June lies exactly 30 days before 1 July and is the seventh recorded day next to 25 to
        // 30 June. The mean is 1000 and 1501 is above 1500.
        row("30 days back still counts",
            run(june1, {1000}) + run(QDate(2025, 6, 25), times(6, 1000) << 1501),
            {{"avg", key(2025, 7, 1)}});
        // Everything after 1 June moves on by a day, so that 1 June is 31 days before 2 July. Six
        // days remain, and even 100000 m earns nothing.
        row("31 days back no longer counts",
            run(june1, {1000}) + run(QDate(2025, 6, 26), times(6, 1000) << 100000), {{"avg", ""}});
        // There are seven recorded days and 5 is more than 1.5 x 0, but a mean of 0 sets no bar to
        // pass.
        row("nothing but zeros before", run(june1, times(7, 0) << 5), {{"avg", ""}});

        // Streaks: consecutive days of at least 100 m.
        row("seven active days", run(june1, times(7, 100)), {{"s7", key(2025, 6, 7)}});
        row("six active days", run(june1, times(6, 100)), {{"s7", ""}});
        // The 99 m fall on 4 June, so the count begins again on 5 June and reaches seven on the
        // 11th. The next row gets the same day from a gap in the table.
        row("a 99 m day restarts the count", run(june1, times(3, 100) << 99 << times(7, 100)),
            {{"s7", key(2025, 6, 11)}});
        row("a missing day restarts the count",
            run(june1, times(3, 100)) + run(QDate(2025, 6, 5), times(7, 100)),
            {{"s7", key(2025, 6, 11)}});
        // A streak is credited to its nth day, the first day plus n - 1: seven days from 16 June
        // 2024 end on the 22nd, and 365 end on 15 June 2025. The anniversary would be 16 June
        // 2025, a day after the clock's present.
        row("365 days without a break", run(QDate(2024, 6, 16), times(365, 100)),
            {{"s7", key(2024, 6, 22)},
             {"s30", key(2024, 7, 15)},
             {"s100", key(2024, 9, 23)},
             {"s200", key(2025, 1, 1)},
             {"s365", key(2025, 6, 15)},
             {"anniv", ""}});

        // Full week and weekend: judged on Sundays only, over Monday to Sunday.
        const QDate monday(2025, 6, 9);
        const QString sunday = key(2025, 6, 15);
        row("Monday to Sunday, all active", run(monday, times(7, 100)), {{"week", sunday}});
        // These days run from Sunday to Saturday. They make a streak of seven, but the Sunday
        // among them has no active days before it and the next Sunday has no entry.
        row("seven active days ending on a Saturday", run(QDate(2025, 6, 8), times(7, 100)),
            {{"week", ""}, {"s7", key(2025, 6, 14)}});
        row("Wednesday at 99 m", run(monday, {100, 100, 99, 100, 100, 100, 100}), {{"week", ""}});
        // The weekdays make 500 m in all, just enough, with a mean of 100 against 500 for the
        // weekend. In the next row five days of 99 make 495, and the weekend no longer counts.
        row("weekend above the weekdays", run(monday, times(5, 100) << 500 << 500),
            {{"work", sunday}, {"week", sunday}});
        row("weekdays under 500 m in all", run(monday, times(5, 99) << 500 << 500), {{"work", ""}});
        // The weekdays do make their 500 m, so it is the tie of 100 against 100 that refuses the
        // medal: the weekend must be strictly above.
        row("weekend mean equal to the weekday mean", run(monday, times(7, 100)), {{"work", ""}});
        row("a big Saturday and no Sunday", run(monday, times(5, 100) << 5000), {{"work", ""}});
        // Monday has no entry. The other four weekdays make 800 m, which is over the 500 needed
        // and 160 a day across five, against 1000 a day at the weekend.
        row("weekdays missing from the table count 0",
            run(QDate(2025, 6, 10), times(4, 200) << 1000 << 1000), {{"work", sunday}});

        // Special dates.
        row("10 m on New Year's Day", {{key(2025, 1, 1), 10}}, {{"ny", key(2025, 1, 1)}});
        row("9.99 m on New Year's Day", {{key(2025, 1, 1), 9.99}}, {{"ny", ""}});
        row("3140 m on Pi Day", {{key(2025, 3, 14), 3140}}, {{"pi", key(2025, 3, 14)}});
        row("3139.99 m on Pi Day", {{key(2025, 3, 14), 3139.99}}, {{"pi", ""}});
        // First the right month with the wrong day, then the right day with the wrong month, so a
        // rule that looked at only half of the date would fail one of the two. New Year's Day gets
        // the same pair below.
        row("3140 m the day after", {{key(2025, 3, 15), 3140}}, {{"pi", ""}});
        row("3140 m on 14 April", {{key(2025, 4, 14), 3140}}, {{"pi", ""}});
        row("10 m on 5 January", {{key(2025, 1, 5), 10}}, {{"ny", ""}});
        row("10 m on 1 February", {{key(2025, 2, 1), 10}}, {{"ny", ""}});

        // Anniversary: from the first moment of the first day's date a year on,
        // credited to that date.
        row("a year to the day, from midnight", {{key(2024, 6, 15), 5}}, {{"anniv", sunday}}, true,
            {}, QDateTime(QDate(2025, 6, 15), QTime(0, 0), berlin));
        // One second earlier than the row above and nothing is earned. The 5 m on the first day
        // are too few for any other medal, which is what allows an exact list.
        row("a second before the anniversary", {{key(2024, 6, 15), 5}}, {}, true, {},
            QDateTime(QDate(2025, 6, 14), QTime(23, 59, 59), berlin));
        // 1 March 2025 has no entry in the day table and is long past by the clock, yet it is the
        // day credited.
        row("credited to the anniversary, not to today", {{key(2024, 3, 1), 5}},
            {{"anniv", key(2025, 3, 1)}});
        // 2025 has no 29 February, so the year is complete on the 28th and not on 1 March.
        row("a first day on 29 February", {{key(2024, 2, 29), 5}}, {{"anniv", key(2025, 2, 28)}});

        // Times of day, from the hour table.
        const Metres someDay{{sunday, 50}};
        // The day table needs an entry of its own, or the hours would not be looked at (see
        // nothingToJudge). The four hours add up to exactly 10 m, so equality counts here too.
        row("10 m before 4:00", someDay, {{"owl", sunday}, {"lark", ""}}, false,
            {{sunday, slots({{0, 2.5}, {1, 2.5}, {2, 2.5}, {3, 2.5}})}});
        // Hour 4 belongs to the lark and no longer to the owl: its 100 m do not help the 9.99 m
        // before it, but earn the other medal.
        row("under 10 m before 4:00", someDay, {{"owl", ""}, {"lark", sunday}}, false,
            {{sunday, slots({{3, 9.99}, {4, 100}})}});
        row("10 m from 4:00 to 5:59", someDay, {{"lark", sunday}, {"owl", ""}}, false,
            {{sunday, slots({{4, 5}, {5, 5}})}});
        // The slot of hour 5 is the last that counts and holds 9.99 m; the 1000 m from 6:00 on are
        // left out.
        row("6:00 is too late for a lark", someDay, {{"lark", ""}}, false,
            {{sunday, slots({{5, 9.99}, {6, 1000}})}});
        // 14 June has hours but no entry in the day table, and is credited all the same: the hour
        // table is judged by its own keys.
        row("two nights: the earlier day", someDay, {{"owl", key(2025, 6, 14)}}, false,
            {{key(2025, 6, 14), slots({{1, 10}})}, {sunday, slots({{2, 10}})}});

        // Keys the store would not write.
        row("an unpadded key is still its day",
            run(june1, times(6, 100)) + Metres{{"2025-6-7", 100}}, {{"s7", "2025-6-7"}});
        // 200 + 129 is 329, one metre short. Had the 5000 m under the odd key been added, the
        // medal would have been earned.
        row("an unreadable key in the middle is skipped",
            Metres{{key(2025, 6, 10), 200}, {"2025-06-11x", 5000}, {key(2025, 6, 12), 129}},
            {{"eiffel", ""}});
        // Looking back from 8 June finds the six padded days only, one fewer than the seven
        // needed. The 1000 m of "2025-6-7" stay out, though the key reads as 7 June.
        row("only keys written the store's way are looked back at",
            run(june1, times(6, 1000)) + Metres{{"2025-6-7", 1000}, {key(2025, 6, 8), 1500.001}},
            {{"avg", ""}});
        // An odd key sorts after later days; what a rule finds before it is still
        // the days before its own.
        row("an unpadded key after a later day",
            run(QDate(2025, 5, 31), times(7, 1000)) +
                Metres{{key(2025, 6, 8), 0}, {"2025-6-7", 1400}},
            {{"avg", ""}});
        // Keys sort as text, and '0' comes before '6', so the order is 9 to 14 June, 16 June and
        // then "2025-6-15". Taken in that order no seven days follow one another, though every
        // date from 9 to 15 June is present.
        row("an unpadded Sunday after the Monday that follows",
            run(monday, times(6, 100)) + Metres{{key(2025, 6, 16), 100}, {"2025-6-15", 100}},
            {{"week", ""}, {"s7", ""}});
        // "2025-02-29" is read as 1 March, but it is not the key of 1 March.
        row("29 February of a common year",
            run(QDate(2025, 2, 22), times(7, 1000)) +
                Metres{{"2025-02-29", 0}, {key(2025, 3, 2), 1400}},
            {{"avg", ""}});
        // "10000-01-01" sorts before "2025-…" but is the store's key of a later day.
        row("a key past the year 9999",
            run(june1, times(7, 1000) << 1500.001) + Metres{{"10000-01-01", 100000}},
            {{"avg", key(2025, 6, 8)}, {"ny", "10000-01-01"}, {"anniv", ""}});
    }
    void rules()
    {
        QFETCH(Metres, days);
        QFETCH(Hours, hours);
        QFETCH(QDateTime, now);
        QFETCH(Expected, expected);
        QFETCH(bool, exact);

        // Set before make(), because the store is built at the clock's present moment.
        clock.wall = now;
        auto ach = make(days, hours);
        ach->evaluate();

        // An empty day means the medal must be absent. For the others the fallback text makes a
        // failure read "(not earned)" instead of showing an empty string.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (it.value().isEmpty())
                QVERIFY2(!ach->earned.contains(it.key()),
                         qPrintable(it.key() + " on " + ach->earned.value(it.key())));
            else
                QCOMPARE(ach->earned.value(it.key(), "(not earned)"), it.value());
        }
        // Both lists come from the keys of a QMap and are therefore already sorted, so they
        // compare without regard to the order in which medals were earned.
        if (exact) {
            QStringList want;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                if (!it.value().isEmpty())
                    want << it.key();
            }
            QCOMPARE(ach->earned.keys(), want);
        }
        // Whatever was earned is a medal of the catalogue, and it reached the disk.
        QJsonObject written;
        for (auto it = ach->earned.cbegin(); it != ach->earned.cend(); ++it) {
            QVERIFY2(findMedal(it.key()), qPrintable(it.key()));
            written.insert(it.key(), it.value());
        }
        QCOMPARE(storedEarned(), written);
        QVERIFY(!ach->changed);
    }

    // With no day table, or a first key that names no day, nothing is judged, not
    // even the hour table, and nothing is written.
    void nothingToJudge_data()
    {
        QTest::addColumn<Metres>("days");

        QTest::newRow("empty day table") << Metres{};
        // '!' sorts before the digits, which makes this the first key. Only the first key stops
        // everything; an unreadable one further on is merely skipped, as a row of rules() shows.
        QTest::newRow("first key is no date") << Metres{{"!bad", 5000}, {key(2025, 6, 15), 5000}};
        QTest::newRow("first key has no day")
            << Metres{{"1999-13", 5000}, {key(2025, 6, 15), 5000}};
        // The key is well formed, but QDate knows no year 0, so it names no day.
        QTest::newRow("first key is in year 0") << Metres{{"0000-01-01", 5000}};
    }
    void nothingToJudge()
    {
        QFETCH(Metres, days);

        const QJsonObject before{{"achievementsEarned", QJsonObject{{"k10", "2020-01-01"}}}};
        // Stored before make(), since Achievements reads its table when constructed. Both copies
        // start out equal, so that a stray write shows up as a difference in values or as a flush.
        defaults.values = defaults.disk = before;
        // 50 m in hour 0 and in hour 4 would be enough for the owl and the lark if the hour table
        // were judged.
        auto ach = make(days, {{key(2025, 6, 15), slots({{0, 50}, {4, 50}})}});
        ach->evaluate();

        QCOMPARE(ach->earned, (QMap<QString, QString>{{"k10", "2020-01-01"}}));
        QVERIFY(!ach->changed);
        QCOMPARE(defaults.values, before);
        QCOMPARE(defaults.flushes, 0);
    }

    // Pending distance is booked before the rules run, to the working day.
    void evaluateBooksPending()
    {
        auto ach = make({});
        // The day table is empty, so without booking first there would be nothing to judge. 400 m
        // pass the 330 mark but not the one at 828, which leaves exactly one medal.
        store->pending = 400;
        ach->evaluate();
        QCOMPARE(store->pending, 0.0);
        QCOMPARE(ach->earned, (QMap<QString, QString>{{"eiffel", key(2025, 6, 15)}}));
    }

    // A medal once credited keeps its day: the history may later shrink or change,
    // and a reloaded instance reads the same table back.
    void earnedKeepTheirDay()
    {
        auto ach = make(run(QDate(2025, 6, 1), {5000}));
        ach->evaluate();
        const QMap<QString, QString> first = ach->earned;
        QCOMPARE(first.value("k5"), key(2025, 6, 1));

        // Judged afresh, this history would credit k5 to 15 June, when its total reaches 6100 m.
        // It earns nothing that was not there already, so the flush count stays at 1.
        store->days = run(QDate(2025, 6, 14), {100, 6000});
        ach->evaluate();
        QCOMPARE(ach->earned, first);
        QCOMPARE(defaults.flushes, 1);

        store->days = {{key(2025, 6, 15), 5}};
        ach->evaluate();
        QCOMPARE(ach->earned, first);

        // A second object over the same defaults has only the stored table to go by, as after a
        // restart of the program.
        Achievements again(clock, defaults, *store);
        QCOMPARE(again.earned, first);
    }

    // Earned medals are written when something is new, and only then.
    void writesOnlyWhatIsNew()
    {
        auto ach = make(run(QDate(2025, 6, 14), {400}));
        ach->evaluate();
        QCOMPARE(defaults.flushes, 1);
        ach->evaluate();
        QCOMPARE(defaults.flushes, 1);

        // The total goes from 400 to 900 m, past the mark at 828 but short of 1000, so burj alone
        // is new.
        store->days.insert(key(2025, 6, 15), 500);
        ach->evaluate();
        QCOMPARE(defaults.flushes, 2);
        QCOMPARE(storedEarned(),
                 QJsonObject({{"eiffel", key(2025, 6, 14)}, {"burj", key(2025, 6, 15)}}));
    }

    // ---- Persistence, seen and today ----

    // What reload() makes of the stored tables: anything that is not all strings
    // reads as nothing.
    void reload_data()
    {
        QTest::addColumn<QJsonValue>("storedEarned");
        QTest::addColumn<QJsonValue>("storedSeen");
        QTest::addColumn<Expected>("earned");
        QTest::addColumn<QStringList>("seen");

        // A default QJsonValue is null, so the test stores the key with a null value rather than
        // leaving it out.
        const QJsonValue none;
        const QJsonObject good{{"k5", "2025-06-01"}, {"owl", "2025-06-02"}};
        const Expected goodMap{{"k5", "2025-06-01"}, {"owl", "2025-06-02"}};

        QTest::newRow("both stored")
            << QJsonValue(good) << QJsonValue(QJsonArray{"k5"}) << goodMap << QStringList{"k5"};
        QTest::newRow("nothing stored") << none << none << Expected{} << QStringList{};
        // One value of the wrong type voids the whole earned table, the good entry included, but
        // leaves seen alone. The row with a number in seen checks the reverse.
        QTest::newRow("earned value not a string")
            << QJsonValue(QJsonObject{{"k5", "2025-06-01"}, {"owl", 3}})
            << QJsonValue(QJsonArray{"k5"}) << Expected{} << QStringList{"k5"};
        QTest::newRow("earned is a list")
            << QJsonValue(QJsonArray{"k5"}) << none << Expected{} << QStringList{};
        QTest::newRow("seen holds a number")
            << QJsonValue(good) << QJsonValue(QJsonArray{"k5", 1}) << goodMap << QStringList{};
        QTest::newRow("seen is an object")
            << QJsonValue(good) << QJsonValue(QJsonObject{{"k5", "x"}}) << goodMap << QStringList{};
        QTest::newRow("ids unknown to this build are kept")
            << QJsonValue(QJsonObject{{"future", "2030-01-01"}}) << QJsonValue(QJsonArray{"future"})
            << Expected{{"future", "2030-01-01"}} << QStringList{"future"};
    }
    void reload()
    {
        QFETCH(QJsonValue, storedEarned);
        QFETCH(QJsonValue, storedSeen);
        QFETCH(Expected, earned);
        QFETCH(QStringList, seen);

        auto ach = make({});
        // Set to true by hand, since a flag that was false already could not show whether reload()
        // clears it.
        ach->changed = true;
        // Inserted after make(), because the constructor has already read the defaults once; it is
        // the explicit reload() that must pick these up.
        defaults.values.insert("achievementsEarned", storedEarned);
        defaults.values.insert("achievementsSeen", storedSeen);
        ach->reload();
        QCOMPARE(ach->earned, earned);
        QCOMPARE(ach->seen, QSet<QString>(seen.begin(), seen.end()));
        QVERIFY(ach->changed); // reload() leaves it alone
    }

    // markAllSeen() makes seen the ids of earned and writes them, unless nothing
    // was unseen, in which case it writes nothing at all.
    void markAllSeen_data()
    {
        QTest::addColumn<Expected>("earned");
        QTest::addColumn<QStringList>("seenBefore");
        QTest::addColumn<QStringList>("unseen");
        QTest::addColumn<bool>("writes");

        const Expected two{{"k5", "2025-06-01"}, {"owl", "2025-06-02"}};
        QTest::newRow("nothing earned") << Expected{} << QStringList{} << QStringList{} << false;
        QTest::newRow("everything seen")
            << two << QStringList{"k5", "owl"} << QStringList{} << false;
        QTest::newRow("one unseen") << two << QStringList{"k5"} << QStringList{"owl"} << true;
        QTest::newRow("none seen") << two << QStringList{} << QStringList{"k5", "owl"} << true;
        // seen only ever holds ids of earned: one that is no longer there is dropped.
        QTest::newRow("a seen id not earned")
            << two << QStringList{"k5", "gone"} << QStringList{"owl"} << true;
    }
    void markAllSeen()
    {
        QFETCH(Expected, earned);
        QFETCH(QStringList, seenBefore);
        QFETCH(QStringList, unseen);
        QFETCH(bool, writes);

        auto ach = make({});
        // Assigned directly, without evaluate(), so nothing has been stored yet and any write
        // below comes from markAllSeen().
        ach->earned = earned;
        ach->seen = QSet<QString>(seenBefore.begin(), seenBefore.end());
        QCOMPARE(ach->unseenIDs(), QSet<QString>(unseen.begin(), unseen.end()));

        const QJsonObject before = defaults.values;
        ach->markAllSeen();
        const QStringList ids = earned.keys();
        QCOMPARE(ach->seen, QSet<QString>(ids.begin(), ids.end()));
        QVERIFY(ach->unseenIDs().isEmpty());
        if (writes) {
            QStringList written;
            for (const QJsonValue v : defaults.disk.value("achievementsSeen").toArray())
                written << v.toString();
            // seen is a QSet with no fixed order, so the stored list may come in any order. ids is
            // sorted, coming from a QMap, and the copy is sorted to match.
            written.sort();
            QCOMPARE(written, ids);
            QCOMPARE(defaults.flushes, 1);
        } else {
            // Comparing all the values, not only the seen list, also catches a value that was set
            // but not flushed.
            QCOMPARE(defaults.values, before);
            QCOMPARE(defaults.flushes, 0);
        }
    }

    // todayCount counts the medals credited to the working day's key, which after
    // midnight is still the evening before until the working day moves on.
    void todayCount_data()
    {
        QTest::addColumn<QDateTime>("dayDate");
        QTest::addColumn<int>("count");

        QTest::newRow("the calendar day") << sundayEvening << 2;
        QTest::newRow("working day still Saturday")
            << QDateTime(QDate(2025, 6, 14), QTime(23, 0), berlin) << 1;
        QTest::newRow("a day with nothing")
            << QDateTime(QDate(2025, 6, 1), QTime(9, 0), berlin) << 0;
    }
    void todayCount()
    {
        QFETCH(QDateTime, dayDate);
        QFETCH(int, count);

        auto ach = make({});
        // Only the store's working day changes; the clock stays on Sunday evening. The Saturday
        // row therefore gets 1 and not 2, which shows that the count does not follow the clock.
        store->dayDate = dayDate;
        ach->earned = {{"eiffel", key(2025, 6, 14)},
                       {"owl", key(2025, 6, 15)},
                       {"anniv", key(2025, 6, 15)},
                       {"ny", key(2025, 1, 1)}};
        QCOMPARE(ach->todayCount(), count);
    }

    // ---- Texts ----

    void specialNote_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QString>("text");

        QTest::newRow("ny, ru") << "ny" << true << "Курсор двигался 1 января";
        QTest::newRow("ny, en") << "ny" << false << "Moved on January 1";
        QTest::newRow("pi, ru") << "pi" << true << "3,14 км 14 марта";
        QTest::newRow("pi, en") << "pi" << false << "3.14 km on March 14";
        QTest::newRow("anniv, ru") << "anniv" << true << "Год с Roamwise";
        QTest::newRow("anniv, en") << "anniv" << false << "A year with Roamwise";
        QTest::newRow("a distance medal, ru") << "k5" << true << "";
        QTest::newRow("a distance medal, en") << "k5" << false << "";
        QTest::newRow("not a medal") << "today" << false << "";
    }
    void specialNote()
    {
        QFETCH(QString, id);
        QFETCH(bool, ru);
        QFETCH(QString, text);

        speak(ru);
        // The leading :: is needed because this test method has the same name as the free function
        // and hides it.
        QCOMPARE(::specialNote(id, defaults), text);
    }

    // A day key prints as its date in the interface language; anything else as itself.
    void earnedDateText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QString>("text");

        QTest::newRow("en") << "2025-03-07" << false << "Mar 7, 2025";
        QTest::newRow("ru") << "2025-03-07" << true << "7 мар. 2025";
        QTest::newRow("en, May") << "2025-05-09" << false << "May 9, 2025";
        QTest::newRow("ru, May") << "2025-05-09" << true << "9 мая 2025";
        QTest::newRow("spring-forward day") << "2025-03-30" << false << "Mar 30, 2025";
        // February 2025 has 28 days, so the 30th runs two days on into March. Text that does not
        // have the shape of a day key, as in the rows below, is returned unchanged instead.
        QTest::newRow("a day that overflows carries") << "2025-02-30" << false << "Mar 2, 2025";
        QTest::newRow("not a day key, en") << "yesterday" << false << "yesterday";
        QTest::newRow("not a day key, ru") << "2025-03" << true << "2025-03";
        QTest::newRow("empty") << "" << true << "";
    }
    void earnedDateText()
    {
        QFETCH(QString, key);
        QFETCH(bool, ru);
        QFETCH(QString, text);

        // Called only to fill store, which is dereferenced below; the Achievements it returns is
        // dropped at once.
        make({});
        speak(ru);
        QCOMPARE(::earnedDateText(key, *store, defaults), text);
    }
};

// Runs the cases under a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class because Q_OBJECT is used in a source file rather than in a header.
QTEST_GUILESS_MAIN(TestAchievements)
#include "tst_achievements.moc"
