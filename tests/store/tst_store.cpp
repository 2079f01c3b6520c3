#include "fakes.h"
#include "logic/store/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

// Every case runs in Berlin, whose days are 23 and 25 hours long twice a year.
static const QTimeZone berlin("Europe/Berlin");

// Takes a Berlin wall-clock time. A time in the repeated autumn hour would be ambiguous here, so
// the case that needs one starts from UTC instead.
static QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin);
}

class TestStore : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // Cases plant stored data in values and look for the written result in disk, which stays empty
    // when a write fails.
    MemoryDefaults defaults;
    // One folder serves the whole run and goes away with the test object, so files left by one
    // case are visible to the next unless init removes them.
    QTemporaryDir dir;

    QString backupPath() const { return dir.filePath(QStringLiteral("Roamwise/history.json")); }
    // The store keeps following the fixture's clock and defaults, so a case can move time or block
    // writing after this call.
    Store make() { return Store(clock, defaults, berlin, backupPath()); }

    void writeBackup(const QByteArray& bytes)
    {
        // Opening a file for writing does not create its folder. The file is closed, and so
        // flushed, when f goes out of scope, before a store reads it.
        QDir().mkpath(dir.filePath(QStringLiteral("Roamwise")));
        QFile f(backupPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of its table, so rows
    // cannot affect one another.
    void init()
    {
        // One minute before midnight: a short step crosses into the next calendar day, and
        // bookings land in slot 23, the last one.
        clock.wall = at(2025, 3, 7, 23, 59);
        defaults = MemoryDefaults{};
        QFile::remove(backupPath());
    }

    // The working day moves on only after a pause of more than three hours; until
    // then distance after midnight belongs to the evening before, in its last hour.
    void workingDay_data()
    {
        QTest::addColumn<double>("pause");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("today");

        // 23:59 plus 31 minutes is 00:30 on the 8th, yet the 5 joins the 10 of the evening, in
        // slot 23 rather than slot 0.
        QTest::newRow("after midnight, same evening") << 31 * 60.0 << "2025-03-07" << 23 << 15.0;
        // The limit itself still belongs to the old day: at 02:59:00 the pause is 10800 seconds,
        // not more.
        QTest::newRow("exactly three hours") << 10800.0 << "2025-03-07" << 23 << 15.0;
        // One second later, at 02:59:01, the day moves to the 8th and the 5 goes into slot 2, the
        // real hour. The 7th keeps its 10.
        QTest::newRow("three hours and a second") << 10801.0 << "2025-03-08" << 2 << 5.0;
        QTest::newRow("a few minutes, same hour") << 30.0 << "2025-03-07" << 23 << 15.0;
    }
    void workingDay()
    {
        QFETCH(double, pause);
        QFETCH(QString, key);
        QFETCH(int, slot);
        QFETCH(double, today);

        Store store = make();
        store.pending = 10;
        store.commit();
        // The pause is measured from the last commit that booked something.
        clock.advance(pause);
        store.pending = 5;
        store.commit();

        QCOMPARE(store.key(store.dayDate), key);
        QCOMPARE(store.hours.value(key)[size_t(slot)], key == "2025-03-07" ? 15.0 : 5.0);
        QCOMPARE(store.today(), today);
        // The evening's total is checked in either case, so a new day must leave the old one
        // untouched.
        QCOMPARE(store.days.value(QStringLiteral("2025-03-07")), key == "2025-03-07" ? 15.0 : 10.0);
        QVERIFY(store.dirty);
        // Booked distance has to leave pending, or the next commit would count it again.
        QCOMPARE(store.pending, 0.0);
    }

    void commitWithNothingPendingChangesNothing()
    {
        Store store = make();
        const QDateTime before = store.lastCommitAt;
        // 20000 seconds is over five and a half hours, well past the three-hour limit, so a commit
        // with something pending would have moved the day.
        clock.advance(20000);
        store.commit();
        // If an empty commit moved this time, regular idle commits would hide a long pause and the
        // working day would not end.
        QCOMPARE(store.lastCommitAt, before);
        QVERIFY(store.days.isEmpty());
        QVERIFY(store.hours.isEmpty());
        QVERIFY(!store.dirty);
        // The long pause was not seen by a booking, so the day has not moved on either.
        QCOMPARE(store.key(store.dayDate), QStringLiteral("2025-03-07"));
    }

    // Hours are wall-clock hours of the zone: the hour the clocks skip gets nothing,
    // the hour they repeat gets both of its halves.
    void hourSlotsOnDaylightSavingDays_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<int>("firstSlot");
        QTest::addColumn<int>("secondSlot");

        // 2025-03-30: 02:00 CET becomes 03:00 CEST; 01:30 and 03:30 are an hour apart.
        QTest::newRow("spring forward")
            << at(2025, 3, 30, 1, 30) << at(2025, 3, 30, 3, 30) << 1 << 3;
        // 2025-10-26: 03:00 CEST becomes 02:00 CET; 02:30 happens twice, an hour apart.
        const QDateTime summer = QDateTime(QDate(2025, 10, 26), QTime(0, 30), QTimeZone::utc());
        // 00:30 UTC is 02:30 CEST, and 3600 seconds later 01:30 UTC is 02:30 CET. Both fall into
        // slot 2, which then holds 1 + 2 = 3. The moments are given in UTC, so the store has to
        // convert them to its zone first.
        QTest::newRow("fall back") << summer << summer.addSecs(3600) << 2 << 2;
    }
    void hourSlotsOnDaylightSavingDays()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(int, firstSlot);
        QFETCH(int, secondSlot);

        // Set before the store is built, so that it opens on the changeover day and not on the
        // evening set by init.
        clock.wall = first;
        Store store = make();
        store.pending = 1;
        store.commit();
        // The two moments are an hour apart in real time, under the three-hour limit, so both
        // bookings stay in one working day.
        clock.wall = second;
        store.pending = 2;
        store.commit();

        const HourSlots slots = store.hours.value(store.key(first));
        if (firstSlot == secondSlot) {
            QCOMPARE(slots[size_t(firstSlot)], 3.0);
        } else {
            QCOMPARE(slots[size_t(firstSlot)], 1.0);
            QCOMPARE(slots[size_t(secondSlot)], 2.0);
        }
        // The sum over all slots catches distance put anywhere else, such as slot 2 on the spring
        // day.
        QCOMPARE(std::accumulate(slots.begin(), slots.end(), 0.0), 3.0);
    }

    // Key order is date order, and date() gives back the midnight a key names.
    void keysAndDates_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDateTime>("date");

        QTest::newRow("plain day") << "2025-03-07" << at(2025, 3, 7, 0, 0);
        QTest::newRow("unpadded") << "2025-3-7" << at(2025, 3, 7, 0, 0);
        QTest::newRow("a day that overflows carries") << "2025-02-30" << at(2025, 3, 2, 0, 0);
        QTest::newRow("pieces that are no numbers are dropped")
            << "x-2025-03-07" << at(2025, 3, 7, 0, 0);
        QTest::newRow("spring-forward day") << "2025-03-30" << at(2025, 3, 30, 0, 0);
        QTest::newRow("year and month only") << "2025-03" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("four numbers") << "2025-03-07-01" << QDateTime();
        QTest::newRow("a ten-digit piece is a number: four numbers")
            << "2025-03-07-1234567890" << QDateTime();
        QTest::newRow("a piece past 64 bits is no number")
            << "2025-03-07-99999999999999999999" << at(2025, 3, 7, 0, 0);
        QTest::newRow("the largest 64-bit day") << "2025-01-9223372036854775807" << QDateTime();
        QTest::newRow("the largest 64-bit month") << "2025-9223372036854775807-01" << QDateTime();
        QTest::newRow("days carried over many years") << "2000-01-3653" << at(2009, 12, 31, 0, 0);
        QTest::newRow("absurd year") << "99999999999-01-01" << QDateTime();
        QTest::newRow("a year with no midnight in Qt") << "999999999-01-01" << QDateTime();
        QTest::newRow("signs and spaces are not digits") << "2025- 3-07" << QDateTime();
        // Found by fuzzing: a day before year 1 has no key of its own.
        QTest::newRow("carried back before year 1") << "--\t-1-0\t-1-0" << QDateTime();
        QTest::newRow("the first day of year 1") << "1-1-1" << at(1, 1, 1, 0, 0);
        QTest::newRow("carried into a five-digit year") << "9999-12-32" << at(10000, 1, 1, 0, 0);
    }
    void keysAndDates()
    {
        QFETCH(QString, key);
        QFETCH(QDateTime, date);

        const Store store = make();
        const auto parsed = store.date(key);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (date.isValid())
            QCOMPARE(*parsed, date);
    }

    // date(key(d)) is the start of d's day, also where midnight itself does not
    // exist (São Paulo, 4 November 2018, went from 23:59:59 straight to 01:00).
    void dateOfKeyIsStartOfDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("start");

        const QTimeZone sp("America/Sao_Paulo");
        QTest::newRow("Berlin evening")
            << QByteArray("Europe/Berlin") << at(2025, 3, 7, 23, 59) << at(2025, 3, 7, 0, 0);
        // Noon is 13 hours after midnight on this day, so taking 12 hours off the moment would
        // miss the start.
        QTest::newRow("Berlin fall-back day")
            << QByteArray("Europe/Berlin") << at(2025, 10, 26, 12, 0) << at(2025, 10, 26, 0, 0);
        QTest::newRow("midnight skipped")
            << QByteArray("America/Sao_Paulo") << QDateTime(QDate(2018, 11, 4), QTime(15, 0), sp)
            << QDateTime(QDate(2018, 11, 4), QTime(1, 0), sp);
    }
    void dateOfKeyIsStartOfDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, start);

        // Built directly rather than with make, which fixes the zone to Berlin.
        const Store store(clock, defaults, QTimeZone(zone), backupPath());
        const auto date = store.date(store.key(moment));
        QVERIFY(date);
        QCOMPARE(*date, start);
        // The start must carry the same key as the moment, or going from key to date and back
        // would drift to a neighbouring day.
        QCOMPARE(store.key(*date), store.key(moment));
    }

    void saveKeepsTwoDaysOfHoursAndEveryDay()
    {
        Store store = make();
        // The working day is the 7th. Hours are kept for it and the day before, and the 8th, which
        // lies ahead of the clock, is kept as well; the 4th and 5th are dropped. Day totals are
        // not trimmed.
        for (const char* k :
             {"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-08"}) {
            store.days.insert(QString::fromLatin1(k), 1);
            store.hours.insert(QString::fromLatin1(k), HourSlots{});
        }
        store.pending = 1;
        store.save();

        QCOMPARE(store.hours.keys(), QStringList({"2025-03-06", "2025-03-07", "2025-03-08"}));
        QCOMPARE(store.days.size(), 5);
        // The trimming reaches the table in memory and the written one alike.
        QCOMPARE(defaults.disk.value("metersByHour").toObject().keys(), store.hours.keys());
        QCOMPARE(defaults.disk.value("metersByDay").toObject().size(), 5);
        // The 1 inserted above plus the 1 that was pending: save books before it writes.
        QCOMPARE(defaults.disk.value("metersByDay").toObject().value("2025-03-07").toDouble(), 2.0);
        // All 24 slots are written, empty ones included, so a position in the list is the hour.
        QCOMPARE(
            defaults.disk.value("metersByHour").toObject().value("2025-03-07").toArray().size(),
            24);
        QVERIFY(!store.dirty);
    }

    // The backup is written on the first save of a calendar day that finds
    // something new, and not again until the next calendar day.
    void backupOncePerCalendarDay()
    {
        Store store = make();
        store.pending = 3;
        store.save();
        QFile file(backupPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(),
                 QJsonObject({{"2025-03-07", 3.0}}));
        // The same QFile is opened again further down, and open fails on a file that is already
        // open.
        file.close();

        // With the file gone, a second backup on the same day would show up as a new file.
        QVERIFY(QFile::remove(backupPath()));
        store.pending = 4;
        store.save();
        QVERIFY(!QFile::exists(backupPath()));

        clock.advance(120); // past midnight: a new calendar day, the same working day
        store.pending = 5;
        store.save();
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The backup holds the whole table, with the 4 that had no backup of its own: 3 + 4 + 5 =
        // 12, still under the 7th.
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(),
                 QJsonObject({{"2025-03-07", 12.0}}));
    }

    // A backup that could not be written is not the day's backup: it is tried
    // again, an hour later rather than at every save.
    void failedBackupIsTriedAgain()
    {
        // A file where the backup's folder should be: nothing can be written there.
        QVERIFY(QDir(dir.filePath(QStringLiteral("Roamwise"))).removeRecursively());
        QFile blocker(dir.filePath(QStringLiteral("Roamwise")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Store store = make();
        store.pending = 3;
        store.save();
        QVERIFY(store.lastBackupDay.isEmpty());

        QVERIFY(QFile::remove(blocker.fileName()));
        clock.advance(59 * 60);
        store.pending = 1;
        store.save();
        QVERIFY(!QFile::exists(backupPath()));
        clock.advance(60);
        store.pending = 1;
        store.save();
        QFile file(backupPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(),
                 QJsonObject({{"2025-03-07", 5.0}}));
    }

    void nothingToBackUpWithoutDays()
    {
        Store store = make();
        // Set by hand so that save has a reason to run although there are no days.
        store.dirty = true;
        store.save();
        QVERIFY(!QFile::exists(backupPath()));
        // An empty table must not use up the day's backup, or the first real distance would wait
        // until the next day for one.
        QVERIFY(store.lastBackupDay.isEmpty());
    }

    // What the tables become on reload, from the defaults and the backup file.
    void reloadFallbacks_data()
    {
        QTest::addColumn<QJsonValue>("storedDays");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QJsonObject>("days");
        QTest::addColumn<bool>("dirty");

        // QJsonValue() is null, which is a value stored; nothing stored is undefined.
        const QJsonValue none(QJsonValue::Undefined);
        const QJsonObject stored{{"2025-03-06", 40.0}};
        const QJsonObject fromBackup{{"2025-03-01", 12.5}};
        const QByteArray goodBackup = R"({"2025-03-01":12.5})";

        QTest::newRow("stored table wins over backup")
            << QJsonValue(stored) << goodBackup << stored << false;
        QTest::newRow("nothing stored, backup restores")
            << none << goodBackup << fromBackup << true;
        QTest::newRow("stored value not a number, backup restores")
            << QJsonValue(QJsonObject{{"2025-03-06", "40"}}) << goodBackup << fromBackup << true;
        QTest::newRow("stored table is a list, backup restores")
            << QJsonValue(QJsonArray{40.0}) << goodBackup << fromBackup << true;
        QTest::newRow("empty stored table, backup restores")
            << QJsonValue(QJsonObject{}) << goodBackup << fromBackup << true;
        QTest::newRow("backup value is a string")
            << none << QByteArray(R"({"2025-03-01":"12.5"})") << QJsonObject{} << false;
        QTest::newRow("backup is an array")
            << none << QByteArray("[12.5]") << QJsonObject{} << false;
        QTest::newRow("backup with an impossible day, the rest restores")
            << none << QByteArray(R"({"2025-03-01":12.5,"2025-03-02":1e308})") << fromBackup
            << true;
        QTest::newRow("backup is empty") << none << QByteArray("{}") << QJsonObject{} << false;
        QTest::newRow("backup is torn")
            << none << QByteArray(R"({"2025-03-01":1)") << QJsonObject{} << false;
        QTest::newRow("no backup") << none << QByteArray() << QJsonObject{} << false;
    }
    void reloadFallbacks()
    {
        QFETCH(QJsonValue, storedDays);
        QFETCH(QByteArray, backup);
        QFETCH(QJsonObject, days);
        QFETCH(bool, dirty);

        if (!storedDays.isUndefined())
            defaults.values.insert("metersByDay", storedDays);
        if (!backup.isNull())
            writeBackup(backup);

        Store store = make();
        QJsonObject loaded;
        for (auto it = store.days.cbegin(); it != store.days.cend(); ++it)
            loaded.insert(it.key(), it.value());
        QCOMPARE(loaded, days);
        QCOMPARE(store.dirty, dirty);

        // A restored table goes back into the defaults with the next save.
        store.save();
        if (dirty)
            QCOMPARE(defaults.disk.value("metersByDay").toObject(), days);
    }

    void reloadHourTable_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("slot23");

        QJsonArray full;
        for (int h = 0; h < 24; ++h)
            full.append(h);
        QTest::newRow("24 numbers") << QJsonValue(QJsonObject{{"2025-03-07", full}}) << 1 << 23.0;
        QTest::newRow("short list is padded")
            << QJsonValue(QJsonObject{{"2025-03-07", QJsonArray{1.0, 2.0}}}) << 1 << 0.0;
        QTest::newRow("a string inside counts as 0")
            << QJsonValue(QJsonObject{{"2025-03-07", QJsonArray{1.0, "2"}}}) << 1 << 0.0;
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{"2025-03-07", 5.0}}) << 0 << 0.0;
        QTest::newRow("not an object") << QJsonValue("hours") << 0 << 0.0;
    }
    void reloadHourTable()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, count);
        QFETCH(double, slot23);

        defaults.values.insert("metersByHour", stored);
        Store store = make();
        QCOMPARE(store.hours.size(), count);
        if (count) {
            QCOMPARE(store.hours.first()[23], slot23);
            // Booking into the last hour of a padded list stays inside it.
            store.pending = 1;
            store.commit();
            QCOMPARE(store.hours.value("2025-03-07")[23], slot23 + 1);
        }
    }

    // Values that cannot be metres a pointer travelled (not numbers, negative,
    // beyond what a day or an hour can hold) are set aside and named; every
    // plausible day and hour is kept and used. The file as it was is kept aside
    // once, and the next save writes the tables without them.
    void impossibleValuesAreSetAside()
    {
        QJsonArray hours;
        for (int h = 0; h < 24; ++h)
            hours.append(h == 9 ? 1e9 : h == 10 ? -1.0 : 2.0);
        defaults.values.insert("metersByDay", QJsonObject{{"2025-03-07", 40.0},
                                                          {"2025-03-06", 1e308},
                                                          {"2025-03-05", -0.01},
                                                          {"2025-03-04", "12"},
                                                          {"2025-03-03", 10'000'000.0},
                                                          {"2025-03-02", 10'000'000.5}});
        defaults.values.insert("metersByHour",
                               QJsonObject{{"2025-03-07", hours}, {"2025-03-06", "lots"}});
        Store store = make();
        QCOMPARE(store.days,
                 (QMap<QString, double>{{"2025-03-07", 40.0}, {"2025-03-03", 10'000'000.0}}));
        QCOMPARE(store.setAside,
                 (QStringList{"metersByDay.2025-03-02", "metersByDay.2025-03-04",
                              "metersByDay.2025-03-05", "metersByDay.2025-03-06",
                              "metersByHour.2025-03-06", "metersByHour.2025-03-07 hour 9",
                              "metersByHour.2025-03-07 hour 10"}));
        QCOMPARE(store.hours.size(), 1);
        QCOMPARE(store.hours.value("2025-03-07")[9], 0.0);
        QCOMPARE(store.hours.value("2025-03-07")[11], 2.0);
        QCOMPARE(store.today(), 40.0);
        QCOMPARE(store.keptCopy, QStringLiteral("copy 1"));
        QVERIFY(store.dirty);
        store.reload();
        QCOMPARE(defaults.copies, 1);

        store.save();
        QCOMPARE(defaults.disk.value("metersByDay").toObject(),
                 (QJsonObject{{"2025-03-07", 40.0}, {"2025-03-03", 10'000'000.0}}));
        QCOMPARE(defaults.disk.value("metersByHour").toObject().value("2025-03-07").toArray().at(9),
                 QJsonValue(0.0));
        Store again = make();
        QVERIFY(again.setAside.isEmpty());
        QCOMPARE(defaults.copies, 1);
    }

    // A key of the program's own that holds the wrong kind of value, or that the
    // file's reader could not read at all, is named with what is wrong with it;
    // the file as it was is kept aside before anything is written over it; every
    // other key stays in use; and once the copy is kept the key is taken out, so
    // that the next start finds nothing to copy again.
    void unusableKeysAreKeptAndNamed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<QString>("named");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("days as a string") << "metersByDay" << QJsonValue("33 days") << QStringList()
                                          << "metersByDay is a string, not a table of days";
        QTest::newRow("days as a list")
            << "metersByDay" << QJsonValue(QJsonArray{1, 2}) << QStringList()
            << "metersByDay is a list, not a table of days";
        QTest::newRow("days as null")
            << "metersByDay" << QJsonValue(QJsonValue::Null) << QStringList()
            << "metersByDay is null, not a table of days";
        QTest::newRow("hours as a number")
            << "metersByHour" << QJsonValue(5) << QStringList()
            << "metersByHour is a number, not a table of days' hours";
        QTest::newRow("medals as a list")
            << "achievementsEarned" << QJsonValue(QJsonArray{"walk1km"}) << QStringList()
            << "achievementsEarned is a list, not a table of medals";
        QTest::newRow("medals seen as a table")
            << "achievementsSeen" << QJsonValue(QJsonObject{{"walk1km", true}}) << QStringList()
            << "achievementsSeen is a table, not a list of medals";
        QTest::newRow("remarks switched by a string")
            << "liveCursor" << QJsonValue("off") << QStringList()
            << "liveCursor is a string, not true or false";
        QTest::newRow("update check's note as a table")
            << "latestNote" << QJsonValue(QJsonObject()) << QStringList()
            << "latestNote is a table, not a text";
        QTest::newRow("hours nested too deeply")
            << "metersByHour" << none << QStringList{"metersByHour is nested too deeply to be read"}
            << "metersByHour is nested too deeply to be read";
    }
    void unusableKeysAreKeptAndNamed()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, unreadable);
        QFETCH(QString, named);
        clock.wall = at(2025, 3, 7, 12, 0);
        const QJsonObject days{{"2025-03-06", 900.0}, {"2025-03-07", 40.0}};
        QJsonArray hours;
        for (int h = 0; h < 24; ++h)
            hours.append(h == 11 ? 40.0 : 0.0);
        defaults.values = {{"metersByDay", days},
                           {"metersByHour", QJsonObject{{"2025-03-07", hours}}},
                           {"achievementsEarned", QJsonObject{{"walk1km", "2025-03-06"}}},
                           {"lang", "ru"}};
        if (value.isUndefined())
            defaults.values.remove(key);
        else
            defaults.values.insert(key, value);
        defaults.disk = defaults.values;
        defaults.unreadableKeys = unreadable;

        Store store = make();
        QCOMPARE(store.unusable, QStringList{named});
        QCOMPARE(store.keptCopy, QStringLiteral("copy 1"));
        QVERIFY(!defaults.values.contains(key));
        // What could be read is in use: the other table, the other keys.
        if (key != "metersByDay")
            QCOMPARE(store.days.value("2025-03-06"), 900.0);
        if (key != "metersByHour")
            QCOMPARE(store.hours.value("2025-03-07")[11], 40.0);
        for (const char* other : {"metersByDay", "metersByHour", "achievementsEarned", "lang"}) {
            if (key != QLatin1String(other))
                QVERIFY2(defaults.values.contains(other), other);
        }

        defaults.unreadableKeys.clear();
        store.pending = 2;
        store.save();
        Store again = make();
        QVERIFY(again.unusable.isEmpty());
        QCOMPARE(defaults.copies, 1);
        QCOMPARE(again.today(), key == "metersByDay" ? 2.0 : 42.0);
    }

    // A save that could not be written is not a save: the tables stay dirty and
    // the next save writes them, even if nothing moved in between.
    void failedWriteIsRetried()
    {
        Store store = make();
        defaults.writable = false;
        store.pending = 7;
        store.save();
        QVERIFY(store.dirty);
        QVERIFY(defaults.disk.isEmpty());

        defaults.writable = true;
        // Nothing is pending this time, so the dirty flag alone makes this save write.
        store.save();
        QVERIFY(!store.dirty);
        // Still 7 and not 14: the failed save had booked the distance, and the retry writes it
        // without booking it again.
        QCOMPARE(defaults.disk.value("metersByDay").toObject(), QJsonObject({{"2025-03-07", 7.0}}));
    }

    void savedTablesSurviveARestart()
    {
        clock.wall = at(2025, 3, 7, 10, 0);
        {
            // The inner block ends this store before the next is built, so the second one knows
            // just what was saved.
            Store store = make();
            store.pending = 2.5;
            store.save();
        }
        clock.advance(60);
        Store again = make();
        QCOMPARE(again.days.value("2025-03-07"), 2.5);
        // The backup file holds day totals but no hours, so this value can only have come from the
        // defaults.
        QCOMPARE(again.hours.value("2025-03-07")[10], 2.5);
        // A minute later it is still the same working day, so today's figure goes on from the
        // loaded total instead of starting at 0.
        QCOMPARE(again.today(), 2.5);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
