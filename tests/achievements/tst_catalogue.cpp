/*
 * Holds a hand-written copy of the medal list and checks what allMedals() returns against it,
 * record by record and field by field. The two lists are walked by position, so order matters as
 * much as content, and a deliberate change to a medal has to be made in both places. Failure
 * messages carry the record's place and id along with the field that differs. Once the records
 * match, a last pass checks that their ids are distinct.
 */
#include "logic/achievements/medals.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The whole catalogue, as users read it, in its order: a typo in any text, a
// medal of the wrong family or a size the face was not laid out for fails here.
// The middle dot of "work" is U+00B7, the letter of "pi" the Greek pi, and
// "384 400" has an ordinary space.
const MedalDef catalogue[] = {
    {u"eiffel"_s, MedalKind::distance, u"330"_s, u"330"_s, u"м"_s, u"m"_s, u"Эйфелева башня"_s,
     u"Eiffel Tower"_s, 27},
    {u"burj"_s, MedalKind::distance, u"828"_s, u"828"_s, u"м"_s, u"m"_s, u"Бурдж-Халифа"_s,
     u"Burj Khalifa"_s, 27},
    {u"km1"_s, MedalKind::distance, u"1"_s, u"1"_s, u"км"_s, u"km"_s, u"Первый километр"_s,
     u"First Kilometer"_s, 27},
    {u"k5"_s, MedalKind::distance, u"5"_s, u"5"_s, u"км"_s, u"km"_s, u"Паркран"_s, u"Parkrun"_s,
     27},
    {u"k10"_s, MedalKind::distance, u"10"_s, u"10"_s, u"км"_s, u"km"_s, u"Десятка"_s, u"10K"_s, 27},
    {u"half"_s, MedalKind::distance, u"21,1"_s, u"21.1"_s, u"км"_s, u"km"_s, u"Полумарафон"_s,
     u"Half Marathon"_s, 20},
    {u"channel"_s, MedalKind::distance, u"33"_s, u"33"_s, u"км"_s, u"km"_s, u"Ла-Манш"_s,
     u"English Channel"_s, 27},
    {u"marathon"_s, MedalKind::distance, u"42,2"_s, u"42.2"_s, u"км"_s, u"km"_s, u"Марафон"_s,
     u"Marathon"_s, 20},
    {u"everest"_s, MedalKind::distance, u"8,85"_s, u"8.85"_s, u"км"_s, u"km"_s, u"Эверест"_s,
     u"Everest"_s, 20},
    {u"space"_s, MedalKind::distance, u"100"_s, u"100"_s, u"км"_s, u"km"_s, u"Граница космоса"_s,
     u"Edge of Space"_s, 27},
    {u"iss"_s, MedalKind::distance, u"400"_s, u"400"_s, u"км"_s, u"km"_s, u"Орбита МКС"_s,
     u"ISS Orbit"_s, 27},
    {u"moon"_s, MedalKind::distance, u"384 400"_s, u"384,400"_s, u"км"_s, u"km"_s, u"Путь к Луне"_s,
     u"To the Moon"_s, 15},
    {u"day1"_s, MedalKind::daily, u"1"_s, u"1"_s, u"км/день"_s, u"km/day"_s, u"1 км за день"_s,
     u"1 km a Day"_s, 27},
    {u"day2"_s, MedalKind::daily, u"2"_s, u"2"_s, u"км/день"_s, u"km/day"_s, u"2 км за день"_s,
     u"2 km a Day"_s, 27},
    {u"day5"_s, MedalKind::daily, u"5"_s, u"5"_s, u"км/день"_s, u"km/day"_s, u"Ультра"_s,
     u"Ultra"_s, 27},
    {u"pr"_s, MedalKind::daily, u"PR"_s, u"PR"_s, u"рекорд"_s, u"record"_s, u"Личный рекорд"_s,
     u"Personal Best"_s, 27},
    {u"avg"_s, MedalKind::daily, u"+50%"_s, u"+50%"_s, u"к среднему"_s, u"vs. average"_s,
     u"Выше среднего"_s, u"Above Average"_s, 26},
    {u"s7"_s, MedalKind::streak, u"7"_s, u"7"_s, u"дней"_s, u"days"_s, u"7 дней"_s, u"7 Days"_s,
     27},
    {u"s30"_s, MedalKind::streak, u"30"_s, u"30"_s, u"дней"_s, u"days"_s, u"30 дней"_s,
     u"30 Days"_s, 27},
    {u"s100"_s, MedalKind::streak, u"100"_s, u"100"_s, u"дней"_s, u"days"_s, u"100 дней"_s,
     u"100 Days"_s, 27},
    {u"s200"_s, MedalKind::streak, u"200"_s, u"200"_s, u"дней"_s, u"days"_s, u"200 дней"_s,
     u"200 Days"_s, 27},
    {u"s365"_s, MedalKind::streak, u"365"_s, u"365"_s, u"дней"_s, u"days"_s, u"365 дней"_s,
     u"365 Days"_s, 27},
    {u"lark"_s, MedalKind::time, u"6:00"_s, u"6:00"_s, u"до"_s, u"before"_s, u"Жаворонок"_s,
     u"Early Bird"_s, 20},
    {u"owl"_s, MedalKind::time, u"0:00"_s, u"0:00"_s, u"после"_s, u"after"_s, u"Сова"_s,
     u"Night Owl"_s, 20},
    {u"work"_s, MedalKind::time, u"Сб\u00b7Вс"_s, u"Sa\u00b7Su"_s, u"больше"_s, u"more"_s,
     u"Трудоголик"_s, u"Workaholic"_s, 18},
    {u"week"_s, MedalKind::time, u"7/7"_s, u"7/7"_s, u"дней"_s, u"days"_s, u"Полная неделя"_s,
     u"Full Week"_s, 27},
    {u"ny"_s, MedalKind::special, u"1"_s, u"1"_s, u"янв"_s, u"Jan"_s, u"Новый год"_s, u"New Year"_s,
     32},
    {u"pi"_s, MedalKind::special, u"\u03c0"_s, u"\u03c0"_s, u"3,14 км"_s, u"3.14 km"_s,
     u"День числа \u03c0"_s, u"Pi Day"_s, 39},
    {u"anniv"_s, MedalKind::special, u"1"_s, u"1"_s, u"год"_s, u"year"_s, u"Годовщина"_s,
     u"Anniversary"_s, 32},
};

} // namespace

// Keeps no state and needs no setup: the expected table is constant and the medals are only read.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The QtTest macros return from the slot on failure, so a run reports just the first mismatch;
    // records after it stay unchecked until that one is settled.
    void everyRecord()
    {
        const auto& medals = allMedals();
        // Has to come before the loop, which is bounded by medals.size() but also indexes
        // catalogue: a longer medal list would read past the table's end.
        QCOMPARE(medals.size(), std::size(catalogue));
        for (std::size_t i = 0; i < medals.size(); ++i) {
            const MedalDef& got = medals[i];
            const MedalDef& want = catalogue[i];
            // Counts from 1 and takes the id from the expected side, so the label stays right even
            // when the id itself is wrong. With k5 and k10 swapped in allMedals(), the loop stops
            // at i = 3 with "4 k5: id k10".
            const QByteArray where = QByteArray::number(qulonglong(i + 1)) + ' ' + want.id.toUtf8();
            QVERIFY2(got.id == want.id, QByteArray(where + ": id " + got.id.toUtf8()).constData());
            QVERIFY2(got.kind == want.kind, QByteArray(where + ": kind").constData());
            // Both languages are checked together and both are printed, since the condition alone
            // doesn't tell which one differs. A Russian "21.1" in place of "21,1" gives "6 half:
            // value 21.1 / 21.1".
            QVERIFY2(
                got.valueRU == want.valueRU && got.valueEN == want.valueEN,
                QByteArray(where + ": value " + got.valueRU.toUtf8() + " / " + got.valueEN.toUtf8())
                    .constData());
            QVERIFY2(
                got.unitRU == want.unitRU && got.unitEN == want.unitEN,
                QByteArray(where + ": unit " + got.unitRU.toUtf8() + " / " + got.unitEN.toUtf8())
                    .constData());
            QVERIFY2(
                got.titleRU == want.titleRU && got.titleEN == want.titleEN,
                QByteArray(where + ": title " + got.titleRU.toUtf8() + " / " + got.titleEN.toUtf8())
                    .constData());
            // The message carries no numbers; the expected size is the last field of the record
            // named in the label.
            QVERIFY2(got.fontSize == want.fontSize, QByteArray(where + ": font size").constData());
        }
        // Ids are identities: no two medals share one.
        QSet<QString> ids;
        // A set drops repeats, so one id used twice among the 29 medals would leave 28 entries.
        // The loop above can't notice this if the table repeats the same id.
        for (const MedalDef& m : medals)
            ids.insert(m.id);
        // QSet counts in a signed type, hence the cast to match the unsigned medals.size().
        QCOMPARE(std::size_t(ids.size()), medals.size());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
