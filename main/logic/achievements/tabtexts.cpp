/*
 * Turns medal data into the short texts and choices the achievements tabs show. The functions keep
 * no state: language, time zone, store and defaults come in as arguments, so a text has to be
 * asked for again when one of them changes. Card dates are put together from the medal catalogue
 * and the two text helpers of the achievements code.
 */
#include "tabtexts.h"

#include "achievements.h"
#include "logic/stats/datetext.h"
#include "medals.h"

#include <cmath>

namespace tabtexts {

QString countText(int n, bool ru)
{
    if (!ru)
        return QString::number(n) +
               (n == 1 ? QStringLiteral(" new award") : QStringLiteral(" new awards"));
    // The Russian noun follows the last digit, except for 11 to 14: 21 takes "новая награда", 22
    // "новые награды", but 11 and 12 take "новых наград".
    const int last = n % 10;
    const int lastTwo = n % 100;
    QStringView noun = u"новых наград";
    if (last == 1 && lastTwo != 11)
        noun = u"новая награда";
    else if (last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14))
        noun = u"новые награды";
    return QString::number(n) + u' ' + noun;
}

QString todayCaption(const QDateTime& workingDate, const QTimeZone& zone, bool ru)
{
    const QString day =
        DateTexts(ru, zone).df(ru ? QStringLiteral("d MMM") : QStringLiteral("MMM d"), workingDate);
    return (ru ? QStringLiteral("Сегодня, ") : QStringLiteral("Today, ")).append(day).toUpper();
}

LiveMedal liveMedal(double metres)
{
    LiveMedal medal;
    QString value;
    if (metres >= 1000) {
        // Tenths of a kilometre, cut down (never rounded up to a distance not yet
        // reached); in whole numbers, so 1.0 cannot print as 0.99999.
        const auto tenths = static_cast<long long>(std::floor(metres / 100));
        // 1250 m gives 12 tenths and prints "1,2"; 2000 m gives 20 and prints "2" without a
        // fraction.
        value = tenths % 10 == 0 ? QString::number(tenths / 10)
                                 : QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
        medal.unitRU = QStringLiteral("км");
        medal.unitEN = QStringLiteral("km");
    } else {
        // Cutting keeps 999.9 m at "999", so this branch never shows 1000 m.
        value = QString::number(static_cast<long long>(std::trunc(metres)));
        medal.unitRU = QStringLiteral("м");
        medal.unitEN = QStringLiteral("m");
    }
    medal.valueRU = value;
    medal.valueEN = QString(value).replace(u',', u'.');
    // "1,2" has three characters and stays at 27, while "12,5" has four and drops to 20.
    medal.fontSize = medal.valueRU.size() >= 4 ? 20 : 27;
    return medal;
}

QString cardDate(const QString& id, const QString& key, const Store& store,
                 const Defaults& defaults)
{
    const MedalDef* medal = findMedal(id);
    if (medal && medal->kind == MedalKind::special)
        return specialNote(id, defaults);
    return earnedDateText(key, store, defaults);
}

int startTab(const QSet<QString>& unseen, const QMap<QString, QString>& earned,
             const QString& todayKey)
{
    if (unseen.isEmpty())
        return 0;
    for (const QString& id : unseen) {
        // One unseen medal credited to today is enough for tab 0; tab 1 is chosen only when all
        // unseen ones belong to other days.
        if (earned.value(id) == todayKey)
            return 0;
    }
    return 1;
}

} // namespace tabtexts
