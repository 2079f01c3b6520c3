#include "platform/loglimit.h"

#include <QTest>

// A library's log lines reach stderr at most once a minute, and the line that
// goes out after a quiet spell says how many were held back.
class TestLogLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onceAMinute_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line") << QList<double>{5} << QStringList{"a"};
        QTest::newRow("a flood within the minute")
            << QList<double>{5, 5.001, 6, 30, 64.9} << QStringList{"a", "", "", "", ""};
        QTest::newRow("a minute later, with what was held")
            << QList<double>{5, 6, 7, 65}
            << QStringList{"a", "", "", "a (and 2 more line(s) held back in the last minute)"};
        QTest::newRow("far apart, each goes out")
            << QList<double>{5, 100, 1000} << QStringList{"a", "a", "a"};
        QTest::newRow("a clock that went back opens the gate")
            << QList<double>{500, 10, 20} << QStringList{"a", "a", ""};
    }
    void onceAMinute()
    {
        QFETCH(QList<double>, times);
        QFETCH(QStringList, lines);
        LogLimit limit;
        QStringList out;
        for (const double t : times)
            out.append(limit.take(QStringLiteral("a"), t).value_or(QString()));
        QCOMPARE(out, lines);
    }
};

QTEST_GUILESS_MAIN(TestLogLimit)
#include "tst_loglimit.moc"
