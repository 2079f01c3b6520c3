#pragma once

#include "medals.h"

#include <QMap>
#include <QSet>
#include <QString>

class Clock;
class Defaults;
class Store;

/// Which medals the user has earned, on which day, and which of them have been
/// seen. Pulled, never pushed: callers run evaluate() and then read.
///
/// "Today" is the store's working day, whose key is always key(dayDate).
class Achievements
{
public:
    /// clock: the present moment, which decides the anniversary.
    Achievements(const Clock& clock, Defaults& defaults, Store& store);

    const QString eKey = QStringLiteral("achievementsEarned");
    const QString sKey = QStringLiteral("achievementsSeen");

    /// Medal id -> day key of the day it is credited to. An entry, once there,
    /// never changes and is never removed.
    QMap<QString, QString> earned;
    /// Ids of earned medals the user has been shown.
    QSet<QString> seen;
    /// earned changed since it was last written.
    bool changed = false;

    /// Reads both tables from the defaults; an earned table that is not all
    /// strings reads as no medals, a seen list that is not all strings as none seen.
    void reload();
    /// Books the store's pending distance, applies every earning rule to the whole
    /// history and writes the earned table if anything was awarded.
    void evaluate();
    /// Medals credited to the working day.
    int todayCount() const;
    /// Earned medals not yet shown.
    QSet<QString> unseenIDs() const;
    /// Everything earned counts as shown; writes only when something was unseen.
    void markAllSeen();

private:
    /// Credits id to the day key date unless it is earned already.
    void award(const QString& id, const QString& date);

    const Clock& m_clock;
    Defaults& m_defaults;
    Store& m_store;
};

/// The line a special medal's card shows instead of its date, in the interface
/// language of this moment; empty for every other medal.
QString specialNote(const QString& id, const Defaults& defaults);

/// The day a key names, as the cards print it ("Mar 7, 2025", "7 мар. 2025"), in
/// the interface language of this moment; the key itself when it names no day.
QString earnedDateText(const QString& key, const Store& store, const Defaults& defaults);
