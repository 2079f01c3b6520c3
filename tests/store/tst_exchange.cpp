/*
 * Checks how a history is exported, imported, merged and put into the stored JSON. Most slots come
 * in pairs: Qt Test calls the one ending in _data to fill a table, then runs its partner once for
 * each row. The partner fetches the columns by name and compares exact bytes, counts or the error
 * text. Byte strings go through parseHistory, while EndlessFile feeds readHistory as a device, so
 * that the amount read can be measured. In tables with a "named" column that may be empty, an
 * empty text means the input must be accepted.
 */
#include "logic/store/exchange.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTest>

namespace {

// Hours not listed stay 0, so the result can be compared as a whole day. The hour is used as an
// index without a check and must be 0 to 23; if an hour is given twice, the later value stays.
HourSlots slotsWith(std::initializer_list<std::pair<int, double>> values)
{
    HourSlots slots{};
    for (const auto& [hour, metres] : values)
        slots[size_t(hour)] = metres;
    return slots;
}

// The hours of 2026-12-02 add up to its day: 1000.5 + 234.0678 = 1234.5678. The other two days
// have no hours, which the hourly export relies on.
History sample()
{
    History h;
    h.days = {{QStringLiteral("2026-11-30"), 812.25},
              {QStringLiteral("2026-12-01"), 0.1},
              {QStringLiteral("2026-12-02"), 1234.5678}};
    h.hours = {{QStringLiteral("2026-12-02"), slotsWith({{9, 1000.5}, {23, 234.0678}})}};
    return h;
}

/// A file that never ends: a CSV header, then line after line made by lineAt
/// (each day after the one before, say), or NUL bytes where there is none.
class EndlessFile final : public QIODevice
{
public:
    // A given lineAt must return at least one byte per call, or the filling loop in readData would
    // never finish.
    explicit EndlessFile(QByteArray header, std::function<QByteArray(qint64)> lineAt = {})
        : m_pending(std::move(header)), m_lineAt(std::move(lineAt))
    {
        // Opened here because QIODevice refuses to read from a device that is not open, and the
        // test passes the file straight to readHistory.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The base class counts only what it has buffered. Adding 4096 keeps the count above zero, so
    // atEnd() never becomes true and the reader has to stop for a reason of its own.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + 4096; }
    /// Bytes handed out so far.
    qint64 given = 0;

protected:
    // Fills every request completely, and keeps what is left of a line for the next call. With the
    // 11-byte header "day,meters\n" and 13-byte lines, a request for 16 bytes makes one line,
    // hands out 16 of the 24 bytes and keeps 8.
    qint64 readData(char* data, qint64 maxSize) override
    {
        while (m_pending.size() < maxSize)
            m_pending += m_lineAt ? m_lineAt(m_line++) : QByteArray(4096, '\0');
        memcpy(data, m_pending.constData(), size_t(maxSize));
        m_pending.remove(0, maxSize);
        // Counts what QIODevice asked for, including what it reads ahead into its buffer, so it
        // can be more than the reader has used.
        given += maxSize;
        return maxSize;
    }
    // QIODevice declares this pure virtual, so it needs a body even in a read-only device; -1
    // reports an error.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
    std::function<QByteArray(qint64)> m_lineAt;
    qint64 m_line = 0;
};

// Both ends belong to the range. The last day is the "today" that the expected messages name.
const DayRange importRange{QStringLiteral("1970-01-01"), QStringLiteral("2026-12-02")};

} // namespace

// Lets the enum travel through QVariant, as test columns and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(ExportFormat)

// The history written out and read back: exact texts for scripts and spreadsheets,
// every fault in an import named by line or key, and nothing half-read.
class TestExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportTexts_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("csv days") << ExportFormat::Csv << false << QString() << QString()
                                  << QByteArray("day,meters\n2026-11-30,812.25\n2026-12-01,0.1\n"
                                                "2026-12-02,1234.5678\n");
        // Both ends are included: the same day as from and to gives exactly that day.
        QTest::newRow("csv days from..to")
            << ExportFormat::Csv << false << QStringLiteral("2026-12-01")
            << QStringLiteral("2026-12-01") << QByteArray("day,meters\n2026-12-01,0.1\n");
        // An empty selection still writes the header, which the import takes as a history without
        // days.
        QTest::newRow("csv nothing in range")
            << ExportFormat::Csv << false << QStringLiteral("2027-01-01") << QString()
            << QByteArray("day,meters\n");
        // A day with hours gives all 24 rows, the idle hours as "0". Days without hours give no
        // rows, so only 2026-12-02 appears.
        QByteArray hourRows = "day,hour,meters\n";
        for (int h = 0; h < 24; ++h)
            hourRows += "2026-12-02," + QByteArray::number(h) + ',' +
                        (h == 9    ? "1000.5"
                         : h == 23 ? "234.0678"
                                   : "0") +
                        '\n';
        QTest::newRow("csv hours")
            << ExportFormat::Csv << true << QString() << QString() << hourRows;
        // An empty from leaves the start open. With hours off there is no metersByHour key, and
        // the indent and last newline are part of the expected bytes.
        QTest::newRow("json days to")
            << ExportFormat::Json << false << QString() << QStringLiteral("2026-11-30")
            << QByteArray("{\n    \"metersByDay\": {\n        \"2026-11-30\": 812.25\n    }\n}\n");
    }
    void exportTexts()
    {
        QFETCH(ExportFormat, format);
        QFETCH(bool, hours);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, expected);
        QCOMPARE(exportHistory(sample(), format, hours, from, to), expected);
    }

    // Whatever export writes, import reads back as the same numbers.
    void roundTrip_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("csv") << ExportFormat::Csv;
        QTest::newRow("json") << ExportFormat::Json;
    }
    void roundTrip()
    {
        QFETCH(ExportFormat, format);
        History awkward = sample();
        // Written with 15 digits this would read back as 0.3, which is a different double.
        awkward.days.insert(QStringLiteral("2026-12-03"), 0.1 + 0.2); // 0.30000000000000004
        // Six fixed decimals would turn this into 0.
        awkward.days.insert(QStringLiteral("2026-12-04"), 1e-7);
        QString error;
        const std::optional<History> days =
            parseHistory(exportHistory(awkward, format, false), &error);
        // A failed check returns from the test, so the empty optional is not dereferenced below.
        QVERIFY2(days, qPrintable(error));
        QCOMPARE(days->days, awkward.days);
        // Hours need an export of their own, since a CSV holds either days or hours, as its header
        // says.
        const std::optional<History> hours =
            parseHistory(exportHistory(awkward, format, true), &error);
        QVERIFY2(hours, qPrintable(error));
        QCOMPARE(hours->hours, awkward.hours);
    }

    void importsEveryKind_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hourDays");
        // A backup has the days at the top level, with no metersByDay around them.
        QTest::newRow("backup file")
            << QByteArray(R"({"2026-12-01": 5, "2026-12-02": 7.5})") << 2 << 0;
        // A list with fewer than 24 hours is accepted: [0, 5] counts as one day of hours.
        QTest::newRow("defaults file, other keys kept out")
            << QByteArray(R"({"lang": "ru", "metersByDay": {"2026-12-01": 5},
                             "metersByHour": {"2026-12-01": [0, 5]}, "liveCursor": false})")
            << 1 << 1;
        QTest::newRow("csv with CRLF and a last newline")
            << QByteArray("day,meters\r\n2026-12-01,5\r\n") << 1 << 0;
        QTest::newRow("empty csv") << QByteArray("day,meters\n") << 0 << 0;
    }
    void importsEveryKind()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, days);
        QFETCH(int, hourDays);
        QString error;
        const std::optional<History> history = parseHistory(data, &error);
        QVERIFY2(history, qPrintable(error));
        QCOMPARE(history->days.size(), days);
        QCOMPARE(history->hours.size(), hourDays);
    }

    void badInputIsNamed_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("named");
        QTest::newRow("no header") << QByteArray("2026-12-01,5\n") << "line 1";
        QTest::newRow("not a day")
            << QByteArray("day,meters\n2026-12-01,5\n2026-13-01,5\n") << "line 3: \"2026-13-01\"";
        QTest::newRow("negative") << QByteArray("day,meters\n2026-12-01,-5\n") << "line 2";
        QTest::newRow("not a number") << QByteArray("day,meters\n2026-12-01,5m\n") << "line 2";
        QTest::newRow("nan") << QByteArray("day,meters\n2026-12-01,nan\n") << "line 2";
        QTest::newRow("too many values") << QByteArray("day,meters\n2026-12-01,5,6\n") << "line 2";
        QTest::newRow("day twice")
            << QByteArray("day,meters\n2026-12-01,5\n2026-12-01,6\n") << "line 3";
        QTest::newRow("hour 24") << QByteArray("day,hour,meters\n2026-12-01,24,5\n") << "line 2";
        QTest::newRow("json bad key") << QByteArray(R"({"metersByDay": {"yesterday": 5}})")
                                      << "key \"metersByDay.yesterday\"";
        QTest::newRow("json string metres") << QByteArray(R"({"metersByDay": {"2026-12-01": "5"}})")
                                            << "key \"metersByDay.2026-12-01\"";
        QTest::newRow("json table not an object")
            << QByteArray(R"({"metersByDay": [5]})") << "key \"metersByDay\"";
        // Too many hours are an error, while a list that is too short is taken.
        QTest::newRow("json 25 hours")
            << QByteArray(R"({"metersByHour": {"2026-12-01": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
                                                              0,0,0,0,0,0,0,0,1]}})")
            << "key \"metersByHour.2026-12-01\"";
        // 1e308 is a finite, positive double, so only the upper bound can refuse it.
        QTest::newRow("more than a day can hold")
            << QByteArray("day,meters\n2026-12-01,5\n2026-12-02,1e308\n")
            << "line 3: \"1e308\" is more metres than a pointer travels in a day";
        // An hour has a smaller bound than a day: 500000 is far below the 10,000,000 at which a
        // day is still accepted.
        QTest::newRow("more than an hour can hold")
            << QByteArray("day,hour,meters\n2026-12-01,3,500000\n")
            << "line 2: \"500000\" is more metres than a pointer travels in an hour";
        QTest::newRow("json day beyond the bound")
            << QByteArray(R"({"metersByDay": {"2026-12-01": 10000000.5}})")
            << "key \"metersByDay.2026-12-01\": more metres than a pointer travels in a day";
        // The hour in the message is the index in the list, so the second entry is hour 1.
        QTest::newRow("json hour beyond the bound")
            << QByteArray(R"({"metersByHour": {"2026-12-01": [0, 1e12]}})")
            << "key \"metersByHour.2026-12-01\", hour 1: more metres";
        QTest::newRow("backup day beyond the bound")
            << QByteArray(R"({"2026-12-01": 5, "2026-12-02": 1e300})") << "key \"2026-12-02\"";
        // The text fails before there is any key to name, so the message speaks of the JSON as a
        // whole.
        QTest::newRow("broken json") << QByteArray(R"({"metersByDay": {)") << "not valid JSON";
        // One bad key refuses the whole import, even though the day before it is good.
        QTest::newRow("backup with a bad key")
            << QByteArray(R"({"2026-12-01": 5, "x": 1})") << "key \"x\"";
    }
    void badInputIsNamed()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, named);
        QString error;
        QVERIFY(!parseHistory(data, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    // An import takes no day after the working day (it would be counted as that
    // day's distance before any movement) and none before the first a history may
    // hold, in any form; the first fault is named by line or key. The bounds
    // themselves are taken.
    void daysOutsideTheRangeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("named");
        QTest::newRow("csv day after today")
            << QByteArray("day,meters\n2026-12-02,5\n2026-12-03,1\n")
            << "line 3: 2026-12-03 is after today (2026-12-02)";
        // The bound compares days, not hours: hour 23 of today passes and hour 0 of tomorrow does
        // not.
        QTest::newRow("csv hour of a day after today")
            << QByteArray("day,hour,meters\n2026-12-02,23,5\n2026-12-03,0,1\n")
            << "line 3: 2026-12-03 is after today (2026-12-02)";
        QTest::newRow("csv day before 1970") << QByteArray("day,meters\n1969-12-31,5\n")
                                             << "line 2: 1969-12-31 is before 1970-01-01";
        QTest::newRow("json day after today")
            << QByteArray(R"({"metersByDay": {"2026-12-02": 5, "2027-01-01": 1}})")
            << "key \"metersByDay.2027-01-01\": after today (2026-12-02)";
        QTest::newRow("json hours of a day after today")
            << QByteArray(R"({"metersByHour": {"2026-12-03": [0, 1]}})")
            << "key \"metersByHour.2026-12-03\": after today (2026-12-02)";
        QTest::newRow("backup day after today")
            << QByteArray(R"({"2026-12-01": 5, "9999-12-31": 1})") << "key \"9999-12-31\": after";
        QTest::newRow("first and last day")
            << QByteArray("day,meters\n1970-01-01,5\n2026-12-02,6\n") << QString();
    }
    void daysOutsideTheRangeAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, named);
        QString error;
        const std::optional<History> history = parseHistory(data, &error, importRange);
        QCOMPARE(bool(history), named.isEmpty());
        // Every text starts with an empty one, so for accepted rows this checks nothing and the
        // comparison above decides.
        QVERIFY2(error.startsWith(named), qPrintable(error));
        // Without a range (another computer's file, a day ahead in its zone) the
        // same days are taken.
        QVERIFY2(parseHistory(data, &error), qPrintable(error));
    }

    // A file is read only as far as its first bad line (or, for JSON, up to the
    // size limit): a file without end is refused after a bounded read, whether it
    // holds junk or one valid distinct day after another, since the calendar
    // from 1970 to today has only so many days.
    void endlessFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("days");
        QTest::addColumn<QString>("named");
        QTest::newRow("NUL bytes") << QByteArray() << false << "line 1: expected the header";
        // The NUL bytes contain no newline, so the line never ends; the length limit has to stop
        // it while it is still being read.
        QTest::newRow("a header, then NUL bytes")
            << QByteArray("day,meters\n") << false << "line 2: longer than 1024 characters";
        QTest::newRow("JSON that never closes")
            << QByteArray("{\"metersByDay\": {") << false << "larger than the 32 MiB";
        // The header, then one line for each of the 20,790 days from 1970 to today.
        QTest::newRow("a day after each day")
            << QByteArray("day,meters\n") << true
            << "line 20792: 2026-12-03 is after today (2026-12-02)";
        QTest::newRow("the same hour again and again")
            << QByteArray("day,hour,meters\n") << false
            << "line 3: 2026-12-01 hour 5 is listed twice";
    }
    void endlessFilesAreRefused()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, days);
        QFETCH(QString, named);
        // Left empty for the remaining rows, which makes EndlessFile send NUL bytes after the
        // header.
        std::function<QByteArray(qint64)> lineAt;
        if (days)
            lineAt = [](qint64 n) -> QByteArray {
                return QDate(1970, 1, 1).addDays(n).toString(Qt::ISODate).toLatin1() + ",5\n";
            };
        else if (header.startsWith("day,hour"))
            lineAt = [](qint64) { return QByteArray("2026-12-01,5,1\n"); };
        EndlessFile file(header, lineAt);
        QString error;
        QVERIFY(!readHistory(file, &error, importRange));
        QVERIFY2(error.startsWith(named), qPrintable(error));
        // The extra 1 MiB leaves room for reading ahead past the JSON limit.
        QVERIFY2(file.given <= maxJsonBytes + 1024 * 1024, qPrintable(QString::number(file.given)));
    }

    // An hour listed twice in a CSV, a line too long, an empty line with lines
    // after it: refused, as a day listed twice is.
    void csvLinesAreEachOnce_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("named");
        // The repeated hour is not next to its first listing: hour 6 stands between them, so
        // comparing with the previous line alone would miss it.
        QTest::newRow("hour twice")
            << QByteArray("day,hour,meters\n2026-12-01,5,1\n2026-12-01,6,1\n2026-12-01,5,2\n")
            << "line 4: 2026-12-01 hour 5 is listed twice";
        // Empty lines are a fault only when something follows them, and the first of them is
        // named, not the later row.
        QTest::newRow("empty line in the middle")
            << QByteArray("day,meters\n2026-12-01,5\n\n\n2026-12-02,5\n") << "line 3: expected 2";
        // With its leading zeros the value is still just 5, so only the length can refuse this
        // line.
        QTest::newRow("long line") << "day,meters\n2026-12-01," + QByteArray(2000, '0') + "5\n"
                                   << "line 2: longer than 1024 characters";
        QTest::newRow("empty lines at the end")
            << QByteArray("day,meters\n2026-12-01,5\n\n\r\n") << QString();
    }
    void csvLinesAreEachOnce()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, named);
        QString error;
        QCOMPARE(bool(parseHistory(data, &error)), named.isEmpty());
        QVERIFY2(error.startsWith(named), qPrintable(error));
    }

    // The larger value of each day and of each hour wins; hours alone raise their day.
    void mergeKeepsTheLarger()
    {
        History mine = sample();
        History theirs;
        theirs.days = {{QStringLiteral("2026-11-30"), 900.0},
                       {QStringLiteral("2026-12-02"), 10.0},
                       {QStringLiteral("2025-01-01"), 3.0}};
        // Hour 9 keeps 1000.5 over 5, and hour 10 takes 7 over 0. 2026-12-05 has hours but no day
        // on either side, so its day becomes 2 + 3 = 5.
        theirs.hours = {{QStringLiteral("2026-12-02"), slotsWith({{9, 5.0}, {10, 7.0}})},
                        {QStringLiteral("2026-12-05"), slotsWith({{1, 2.0}, {2, 3.0}})}};
        const History merged = mergeHistory(mine, theirs);
        QCOMPARE(merged.days.value(QStringLiteral("2026-11-30")), 900.0);
        QCOMPARE(merged.days.value(QStringLiteral("2026-12-02")), 1234.5678);
        QCOMPARE(merged.days.value(QStringLiteral("2025-01-01")), 3.0);
        QCOMPARE(merged.days.value(QStringLiteral("2026-12-05")), 5.0);
        QCOMPARE(merged.hours.value(QStringLiteral("2026-12-02")),
                 slotsWith({{9, 1000.5}, {10, 7.0}, {23, 234.0678}}));
        // Merging what is already there changes nothing.
        QCOMPARE(mergeHistory(merged, merged), merged);
    }

    // The stored history as the program reads it: the defaults first, the backup
    // only where the defaults hold no days; writing it back keeps every other key.
    void storedAndWrittenBack()
    {
        const QJsonObject defaults =
            QJsonDocument::fromJson(R"({"lang": "ru", "metersByDay": {"2026-12-01": 5}})").object();
        const QJsonObject backup = QJsonDocument::fromJson(R"({"2026-11-01": 9})").object();
        // The backup's day is missing from the result: the two sources are not merged.
        QCOMPARE(storedHistory(defaults, backup).days.keys(),
                 QStringList{QStringLiteral("2026-12-01")});
        QCOMPARE(storedHistory(QJsonObject(), backup).days.keys(),
                 QStringList{QStringLiteral("2026-11-01")});

        // The tables are replaced, not merged by the larger value: 2026-12-01 goes from 5 to the
        // sample's 0.1.
        const QJsonObject written = withHistory(defaults, sample());
        QCOMPARE(written.value(QStringLiteral("lang")).toString(), QStringLiteral("ru"));
        QCOMPARE(storedHistory(written, QJsonObject()), sample());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
