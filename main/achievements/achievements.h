#pragma once

#include <QMap>
#include <QSet>
#include <QString>

class Defaults;
class Store;

/// Which medals the user has earned, on which day, and which of them have been
/// seen. Pulled, never pushed: callers run evaluate() and then read.
class Achievements
{
public:
    Achievements(Defaults& defaults, const Store& store);

    const QString eKey = QStringLiteral("achievementsEarned");
    const QString sKey = QStringLiteral("achievementsSeen");

    /// Medal id -> day key of the day it is credited to; never shrinks.
    QMap<QString, QString> earned;
    /// Ids of earned medals the user has been shown.
    QSet<QString> seen;
    /// earned changed since it was last written.
    bool changed = false;

    void reload();
    /// Applies the earning rules to the whole history.
    void evaluate();
    /// Medals credited to the working day.
    int todayCount() const;
    QSet<QString> unseenIDs() const;
    void markAllSeen();

private:
    Defaults& m_defaults;
    const Store& m_store;
};
