/*
 * Checks the wording, number formats and tab choice of the medal texts against exact expected
 * results. Each _data method declares typed columns and fills named rows, and the method of the
 * same name without the suffix runs once per row, pulling its values out with QFETCH. Qt Test
 * calls init before each of these runs, so a setting stored for one row does not reach the next.
 * The cardDate rows alone need a Store, built over the fake clock and defaults; the other
 * functions are called with plain arguments.
 */
#include "fakes.h"
#include "logic/achievements/tabtexts.h"
#include "logic/store/store.h"

#include <QTest>

// One fixed zone for the clock, the dates and the Store, so that results do not depend on the zone
// of the machine running the tests.
static const QTimeZone berlin("Europe/Berlin");

class TestTabTexts : public QObject
{
    Q_OBJECT

    FakeClock clock;
    MemoryDefaults defaults;

private Q_SLOTS:
    void init()
    {
        clock.wall = QDateTime(QDate(2026, 12, 16), QTime(10, 0), berlin);
        defaults = MemoryDefaults{};
    }

    // The Russian noun follows the last digit, except for 11 to 14 in the last two.
    void countText_data()
    {
        // Column names and types have to match the QFETCH lines in countText. A mismatch shows up
        // when the test runs, not when it is compiled.
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("ru");
        QTest::addColumn<QString>("text");

        QTest::newRow("ru 1") << 1 << true << QString("1 новая награда");
        QTest::newRow("ru 2") << 2 << true << QString("2 новые награды");
        QTest::newRow("ru 3") << 3 << true << QString("3 новые награды");
        QTest::newRow("ru 4") << 4 << true << QString("4 новые награды");
        QTest::newRow("ru 5") << 5 << true << QString("5 новых наград");
        QTest::newRow("ru 11") << 11 << true << QString("11 новых наград");
        QTest::newRow("ru 12") << 12 << true << QString("12 новых наград");
        QTest::newRow("ru 14") << 14 << true << QString("14 новых наград");
        QTest::newRow("ru 20") << 20 << true << QString("20 новых наград");
        QTest::newRow("ru 21") << 21 << true << QString("21 новая награда");
        QTest::newRow("ru 22") << 22 << true << QString("22 новые награды");
        QTest::newRow("ru 25") << 25 << true << QString("25 новых наград");
        // 101 ends in 01 and takes the singular like 1, while 111 below ends in 11 and takes the
        // form of 5 although its last digit is also 1.
        QTest::newRow("ru 101") << 101 << true << QString("101 новая награда");
        QTest::newRow("ru 104") << 104 << true << QString("104 новые награды");
        QTest::newRow("ru 111") << 111 << true << QString("111 новых наград");
        QTest::newRow("ru 112") << 112 << true << QString("112 новых наград");
        QTest::newRow("ru 114") << 114 << true << QString("114 новых наград");
        // English uses the singular for exactly 1, so 21 is plural here although it is singular in
        // Russian.
        QTest::newRow("en 1") << 1 << false << QString("1 new award");
        QTest::newRow("en 2") << 2 << false << QString("2 new awards");
        QTest::newRow("en 11") << 11 << false << QString("11 new awards");
        QTest::newRow("en 21") << 21 << false << QString("21 new awards");
    }
    void countText()
    {
        QFETCH(int, n);
        QFETCH(bool, ru);
        QFETCH(QString, text);
        QCOMPARE(tabtexts::countText(n, ru), text);
    }

    void caption()
    {
        // Half an hour before midnight in the zone that is passed along: read in a zone an hour
        // further east, this moment would already be the 17th.
        const QDateTime day(QDate(2026, 12, 16), QTime(23, 30), berlin);
        QCOMPARE(tabtexts::todayCaption(day, berlin, false), QString("TODAY, DEC 16"));
        const QString ru = tabtexts::todayCaption(day, berlin, true);
        // Comparing only the beginning leaves open how the month's abbreviation ends, for example
        // with a dot. On failure the whole caption is printed.
        QVERIFY2(ru.startsWith("СЕГОДНЯ, 16 ДЕК"), qPrintable(ru));
        // Covers the part the prefix check leaves open: nothing in the caption may be in lower
        // case.
        QCOMPARE(ru, ru.toUpper());
    }

    // Whole metres below a kilometre; kilometres cut down to a tenth above, the
    // tenth left out when it is 0; four characters or more are set at 20.
    void liveMedal_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("unitEN");
        QTest::addColumn<double>("fontSize");

        QTest::newRow("0") << 0.0 << "0"
                           << "0"
                           << "m" << 27.0;
        // The fraction is cut, not rounded: rounding would give 1000 with the unit m, a value that
        // belongs to the kilometre range.
        QTest::newRow("999.9") << 999.9 << "999"
                               << "999"
                               << "m" << 27.0;
        QTest::newRow("1000") << 1000.0 << "1"
                              << "1"
                              << "km" << 27.0;
        QTest::newRow("1050") << 1050.0 << "1"
                              << "1"
                              << "km" << 27.0;
        // 1.099 km is cut to 1.0 and the zero tenth is dropped, leaving "1". At 1100 m the tenth
        // becomes 1 and appears, with a comma in Russian and a point in English.
        QTest::newRow("1099") << 1099.0 << "1"
                              << "1"
                              << "km" << 27.0;
        QTest::newRow("1100") << 1100.0 << "1,1"
                              << "1.1"
                              << "km" << 27.0;
        QTest::newRow("1999.99") << 1999.99 << "1,9"
                                 << "1.9"
                                 << "km" << 27.0;
        QTest::newRow("10000") << 10000.0 << "10"
                               << "10"
                               << "km" << 27.0;
        // The separator counts as a character: "12,3" has four and gets the smaller size, while
        // "1,9" has three and "10" two, so both stay at 27.
        QTest::newRow("12345") << 12345.0 << "12,3"
                               << "12.3"
                               << "km" << 20.0;
        QTest::newRow("123456") << 123456.0 << "123,4"
                                << "123.4"
                                << "km" << 20.0;
    }
    void liveMedal()
    {
        QFETCH(double, metres);
        QFETCH(QString, ru);
        QFETCH(QString, en);
        QFETCH(QString, unitEN);
        QFETCH(double, fontSize);
        const tabtexts::LiveMedal medal = tabtexts::liveMedal(metres);
        QCOMPARE(medal.valueRU, ru);
        QCOMPARE(medal.valueEN, en);
        QCOMPARE(medal.unitEN, unitEN);
        // The Russian unit follows from the English one, so the table needs no column for it.
        QCOMPARE(medal.unitRU, unitEN == "km" ? QString("км") : QString("м"));
        QCOMPARE(medal.fontSize, fontSize);
    }

    // A special medal's card shows its note, any other the day it is credited to;
    // a key that names no day is shown as it is.
    void cardDate_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");

        // The key is a valid day, yet no part of it appears in the text: for this id the note
        // replaces the date.
        QTest::newRow("anniv en") << "en"
                                  << "anniv"
                                  << "2026-03-01"
                                  << "A year with Roamwise";
        QTest::newRow("pi en") << "en"
                               << "pi"
                               << "2026-03-14"
                               << "3.14 km on March 14";
        QTest::newRow("ny ru") << "ru"
                               << "ny"
                               << "2026-01-01"
                               << "Курсор двигался 1 января";
        QTest::newRow("distance en") << "en"
                                     << "k5"
                                     << "2025-03-07"
                                     << "Mar 7, 2025";
        QTest::newRow("streak ru") << "ru"
                                   << "s7"
                                   << "2025-03-07"
                                   << "7 мар. 2025";
        QTest::newRow("unparsable key") << "en"
                                        << "km1"
                                        << "someday"
                                        << "someday";
        // An id that matches no medal is no error; the card falls back to the day, like an
        // ordinary medal.
        QTest::newRow("unknown id") << "en"
                                    << "gone"
                                    << "2025-03-07"
                                    << "Mar 7, 2025";
    }
    void cardDate()
    {
        QFETCH(QString, lang);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Set before cardDate is called, which takes the same defaults and picks the language of
        // the text from them.
        defaults.values.insert("lang", lang);
        Store store(clock, defaults, berlin, QString());
        QCOMPARE(tabtexts::cardDate(id, key, store, defaults), text);
    }

    // All (1) only when every unseen medal is credited to another day.
    void startTab_data()
    {
        QTest::addColumn<QStringList>("unseen");
        QTest::addColumn<int>("tab");

        // An empty set gives 0, although "every unseen medal is from another day" would hold for
        // it trivially. The empty case therefore has to be kept apart.
        QTest::newRow("nothing unseen") << QStringList{} << 0;
        QTest::newRow("unseen from today") << QStringList{"km1"} << 0;
        QTest::newRow("unseen from earlier") << QStringList{"eiffel", "anniv"} << 1;
        // One medal from today is enough for tab 0, whatever else is unseen.
        QTest::newRow("mixed") << QStringList{"eiffel", "km1"} << 0;
    }
    void startTab()
    {
        QFETCH(QStringList, unseen);
        QFETCH(int, tab);
        // Medal id to the day it is credited to. Only km1 carries the day passed as today below;
        // eiffel and anniv are from earlier days.
        const QMap<QString, QString> earned{
            {"eiffel", "2026-12-01"}, {"anniv", "2026-11-30"}, {"km1", "2026-12-16"}};
        // Today is passed in as a key, so the fake clock plays no part in this choice.
        QCOMPARE(
            tabtexts::startTab(QSet<QString>(unseen.begin(), unseen.end()), earned, "2026-12-16"),
            tab);
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestTabTexts)
#include "tst_tabtexts.moc"
