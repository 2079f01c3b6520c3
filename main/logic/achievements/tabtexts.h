#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>

class Defaults;
class Store;

/// The texts and choices of the achievements window's tabs, apart from any view.
namespace tabtexts {

/// The Today header's title for n >= 1 new medals: "1 new award", "5 новых наград".
QString countText(int n, bool ru);

/// "TODAY, DEC 16" / "СЕГОДНЯ, 16 ДЕК.": the working day's date, upper-cased.
QString todayCaption(const QDateTime& workingDate, const QTimeZone& zone, bool ru);

/// The medal the empty Today tab shows: today's distance so far.
struct LiveMedal
{
    QString valueRU; ///< decimal comma
    QString valueEN; ///< decimal point
    QString unitRU;
    QString unitEN;
    double fontSize = 27;

    bool operator==(const LiveMedal&) const = default;
};

/// Whole metres below a kilometre; from there kilometres cut down to one
/// decimal, without the decimal when it is 0. Four characters or more are set
/// smaller.
LiveMedal liveMedal(double metres);

/// What a card prints under its title: a special medal's note, otherwise the
/// day its medal is credited to (key itself when it names no day).
QString cardDate(const QString& id, const QString& key, const Store& store,
                 const Defaults& defaults);

/// The tab a new window content opens on: All (1) when there are unseen medals
/// and none of them is credited to the working day, else Today (0).
int startTab(const QSet<QString>& unseen, const QMap<QString, QString>& earned,
             const QString& todayKey);

} // namespace tabtexts
