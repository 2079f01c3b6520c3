#pragma once

#include "rwrow.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

/// Why the pointer's travel is not being counted.
enum class PointerTrouble {
    None,
    /// No pointer device is there.
    NoDevice,
    /// Pointer devices there are, but the user may not read them.
    NoAccess,
};

/// What the status menu shows, read afresh each time it opens.
struct MenuFigures
{
    /// Why nothing is counted, shown first so nobody trusts a frozen figure.
    PointerTrouble trouble = PointerTrouble::None;
    /// The command that fixes it; the row offers to copy it.
    QString fix;
    /// Metres of the working day, pending included.
    double metres = 0;
    /// Medals credited to the working day.
    int medalsToday = 0;
    /// How many of them the achievements window has shown ("achSeen").
    int seen = 0;
    /// A version newer than the running one, if known.
    std::optional<QString> latest;
    /// The note that came with it.
    std::optional<QString> note;
    /// Remarks switched on.
    bool live = true;
    /// A display whose width is a guess (it reports none believable and the user
    /// set none), by name; empty when every display's width is known.
    QString unsizedDisplay;
};

/// What the menu's rows do. An unset action leaves its row inert.
struct MenuActions
{
    std::function<void()> chart;
    std::function<void()> achievements;
    /// Opens the download address of the newer version.
    std::function<void()> update;
    /// Switches remarks on or off; given the state to switch to.
    std::function<void(bool on)> setLive;
    std::function<void()> language;
    std::function<void()> quit;
    /// Hands over the command that fixes the trouble (to paste in a terminal).
    std::function<void()> fix;
    /// Opens the window that measures the display whose width is a guess.
    std::function<void()> calibrate;
};

/// Kilocalories the pointer's travel stands for: a fixed 9.5 per kilometre.
double menuKcal(double metres);

/// How many of the working day's medals were seen, from the stored "achSeen"
/// ("<day key>:<count>", written when the achievements window opens). Anything
/// but that, with todayKey as the day and a decimal count, counts as none seen.
int achSeenCount(const QJsonValue& stored, const QString& todayKey);

/// The menu's rows, in order, with texts in Russian when ru is set, else English.
QList<RWRow> menuRows(const MenuFigures& figures, bool ru, const MenuActions& actions);
