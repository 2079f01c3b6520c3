#include "logic/store/exchange.h"

#include <QJsonDocument>
#include <QTest>

namespace {

HourSlots slotsWith(std::initializer_list<std::pair<int, double>> values)
{
    HourSlots slots{};
    for (const auto& [hour, metres] : values)
        slots[size_t(hour)] = metres;
    return slots;
}

History sample()
{
    History h;
    h.days = {{QStringLiteral("2026-11-30"), 812.25},
              {QStringLiteral("2026-12-01"), 0.1},
              {QStringLiteral("2026-12-02"), 1234.5678}};
    h.hours = {{QStringLiteral("2026-12-02"), slotsWith({{9, 1000.5}, {23, 234.0678}})}};
    return h;
}

} // namespace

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
        QTest::newRow("csv days from..to")
            << ExportFormat::Csv << false << QStringLiteral("2026-12-01")
            << QStringLiteral("2026-12-01") << QByteArray("day,meters\n2026-12-01,0.1\n");
        QTest::newRow("csv nothing in range")
            << ExportFormat::Csv << false << QStringLiteral("2027-01-01") << QString()
            << QByteArray("day,meters\n");
        QByteArray hourRows = "day,hour,meters\n";
        for (int h = 0; h < 24; ++h)
            hourRows += "2026-12-02," + QByteArray::number(h) + ',' +
                        (h == 9    ? "1000.5"
                         : h == 23 ? "234.0678"
                                   : "0") +
                        '\n';
        QTest::newRow("csv hours")
            << ExportFormat::Csv << true << QString() << QString() << hourRows;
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
        awkward.days.insert(QStringLiteral("2026-12-03"), 0.1 + 0.2); // 0.30000000000000004
        awkward.days.insert(QStringLiteral("2026-12-04"), 1e-7);
        QString error;
        const std::optional<History> days =
            parseHistory(exportHistory(awkward, format, false), &error);
        QVERIFY2(days, qPrintable(error));
        QCOMPARE(days->days, awkward.days);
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
        QTest::newRow("backup file")
            << QByteArray(R"({"2026-12-01": 5, "2026-12-02": 7.5})") << 2 << 0;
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
        QTest::newRow("json 25 hours")
            << QByteArray(R"({"metersByHour": {"2026-12-01": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
                                                              0,0,0,0,0,0,0,0,1]}})")
            << "key \"metersByHour.2026-12-01\"";
        QTest::newRow("more than a day can hold")
            << QByteArray("day,meters\n2026-12-01,5\n2026-12-02,1e308\n")
            << "line 3: \"1e308\" is more metres than a pointer travels in a day";
        QTest::newRow("more than an hour can hold")
            << QByteArray("day,hour,meters\n2026-12-01,3,500000\n")
            << "line 2: \"500000\" is more metres than a pointer travels in an hour";
        QTest::newRow("json day beyond the bound")
            << QByteArray(R"({"metersByDay": {"2026-12-01": 10000000.5}})")
            << "key \"metersByDay.2026-12-01\": more metres than a pointer travels in a day";
        QTest::newRow("json hour beyond the bound")
            << QByteArray(R"({"metersByHour": {"2026-12-01": [0, 1e12]}})")
            << "key \"metersByHour.2026-12-01\", hour 1: more metres";
        QTest::newRow("backup day beyond the bound")
            << QByteArray(R"({"2026-12-01": 5, "2026-12-02": 1e300})") << "key \"2026-12-02\"";
        QTest::newRow("broken json") << QByteArray(R"({"metersByDay": {)") << "not valid JSON";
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

    // The larger value of each day and of each hour wins; hours alone raise their day.
    void mergeKeepsTheLarger()
    {
        History mine = sample();
        History theirs;
        theirs.days = {{QStringLiteral("2026-11-30"), 900.0},
                       {QStringLiteral("2026-12-02"), 10.0},
                       {QStringLiteral("2025-01-01"), 3.0}};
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
        QCOMPARE(storedHistory(defaults, backup).days.keys(),
                 QStringList{QStringLiteral("2026-12-01")});
        QCOMPARE(storedHistory(QJsonObject(), backup).days.keys(),
                 QStringList{QStringLiteral("2026-11-01")});

        const QJsonObject written = withHistory(defaults, sample());
        QCOMPARE(written.value(QStringLiteral("lang")).toString(), QStringLiteral("ru"));
        QCOMPARE(storedHistory(written, QJsonObject()), sample());
    }
};

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
