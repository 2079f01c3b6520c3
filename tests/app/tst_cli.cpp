/*
 * Runs the free function dayCount over a table of numbers, once for English and once for Russian,
 * and compares the whole phrase, number included. Qt Test calls dayCount_data to fill the table,
 * then dayCount once per row. It pairs the two slots by name, so renaming one means renaming the
 * other.
 */
#include "app/cli.h"

#include <QTest>

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // English has one form for 1 and another for the rest, 0 included. The
    // Russian noun follows the last digit (1; 2 to 4; the rest), except that 11 to
    // 14 in the last two take the form of 5.
    void dayCount_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("ru");

        // Values go in column order and must have the column's exact type, hence qint64(0): a
        // plain 0 is an int, which Qt Test rejects at run time.
        QTest::newRow("0") << qint64(0) << QString("0 days") << QString("0 дней");
        QTest::newRow("1") << qint64(1) << QString("1 day") << QString("1 день");
        QTest::newRow("2") << qint64(2) << QString("2 days") << QString("2 дня");
        QTest::newRow("3") << qint64(3) << QString("3 days") << QString("3 дня");
        QTest::newRow("4") << qint64(4) << QString("4 days") << QString("4 дня");
        QTest::newRow("5") << qint64(5) << QString("5 days") << QString("5 дней");
        QTest::newRow("10") << qint64(10) << QString("10 days") << QString("10 дней");
        QTest::newRow("11") << qint64(11) << QString("11 days") << QString("11 дней");
        QTest::newRow("12") << qint64(12) << QString("12 days") << QString("12 дней");
        QTest::newRow("14") << qint64(14) << QString("14 days") << QString("14 дней");
        QTest::newRow("15") << qint64(15) << QString("15 days") << QString("15 дней");
        QTest::newRow("20") << qint64(20) << QString("20 days") << QString("20 дней");
        QTest::newRow("21") << qint64(21) << QString("21 days") << QString("21 день");
        QTest::newRow("22") << qint64(22) << QString("22 days") << QString("22 дня");
        QTest::newRow("24") << qint64(24) << QString("24 days") << QString("24 дня");
        QTest::newRow("25") << qint64(25) << QString("25 days") << QString("25 дней");
        QTest::newRow("100") << qint64(100) << QString("100 days") << QString("100 дней");
        QTest::newRow("101") << qint64(101) << QString("101 days") << QString("101 день");
        QTest::newRow("104") << qint64(104) << QString("104 days") << QString("104 дня");
        // The teens rule looks at the last two digits, not the whole number: 111 ends in 11 and
        // takes дней, while 101 and 121 end in 01 and 21 and take день.
        QTest::newRow("111") << qint64(111) << QString("111 days") << QString("111 дней");
        QTest::newRow("112") << qint64(112) << QString("112 days") << QString("112 дней");
        QTest::newRow("114") << qint64(114) << QString("114 days") << QString("114 дней");
        QTest::newRow("121") << qint64(121) << QString("121 days") << QString("121 день");
        QTest::newRow("1011") << qint64(1011) << QString("1011 days") << QString("1011 дней");
        QTest::newRow("1021") << qint64(1021) << QString("1021 days") << QString("1021 день");
        // 52 lies outside 11 to 14, so the last digit 2 decides: дня.
        QTest::newRow("3652") << qint64(3652) << QString("3652 days") << QString("3652 дня");
    }
    void dayCount()
    {
        QFETCH(qint64, n);
        QFETCH(QString, en);
        QFETCH(QString, ru);
        // The leading :: is needed: inside the class the bare name finds this slot, which takes no
        // arguments, and the call would not compile.
        QCOMPARE(::dayCount(n, false), en);
        QCOMPARE(::dayCount(n, true), ru);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
