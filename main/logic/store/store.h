#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <functional>
#include <optional>

class Clock;
class Defaults;

/// Metres of one day, hour by hour: slot h is the hour that starts at h:00.
using HourSlots = std::array<double, 24>;

/// Everything the program knows about distance travelled: metres per day, metres
/// per hour for the working day and the day before, and what was measured but
/// not booked yet.
///
/// Distance is booked to a *working day* (dayDate), which moves on only after
/// more than three hours without a booking or when the machine wakes, so a late
/// evening that runs past midnight stays one day.
class Store
{
public:
    /// cal: the calendar every day and hour is computed in (Gregorian, this zone).
    /// backupPath: where the once-a-day JSON copy of the day table lives.
    Store(const Clock& clock, Defaults& defaults, const QTimeZone& calendar, QString backupPath);

    const QString dKey = QStringLiteral("metersByDay");
    const QString hKey = QStringLiteral("metersByHour");

    /// Metres per day key; never pruned.
    QMap<QString, double> days;
    /// Metres per hour of a day; only the working day, the day before and later keys are kept.
    QMap<QString, HourSlots> hours;
    /// Metres measured but not yet booked; never negative.
    double pending = 0;
    /// A moment inside the working day being counted.
    QDateTime dayDate;
    /// When commit() last booked a non-zero pending distance.
    QDateTime lastCommitAt;
    /// The tables changed since they were last written.
    bool dirty = false;
    const QTimeZone cal;
    /// Calendar day (by the present moment) on which the backup was last written.
    QString lastBackupDay;
    /// When (uptime seconds) writing the backup last failed: it is tried again,
    /// but at most once an hour.
    std::optional<double> backupFailedAt;

    /// Values the last reload() did not take, being no plausible metres
    /// ("metersByDay.<day>", "metersByHour.<day> hour <n>", "history.json.<day>"),
    /// for the log.
    QStringList setAside;
    /// Keys of the defaults the last reload() could not use at all, each with why
    /// ("metersByDay is a string, not a table of days", "metersByHour is nested
    /// too deeply to be read"), for the log. Once the copy is kept they are taken
    /// out, so that the next write goes without them and the next start is quiet.
    QStringList unusable;
    /// Where the defaults as they were before anything was set aside are kept;
    /// "" if nothing was, or the copy failed.
    QString keptCopy;
    /// Called at the end of every save(); wrote: the tables were written (they
    /// had changed). The copy of the history in a shared folder follows it.
    std::function<void(bool wrote)> afterSave;

    /// Replaces the tables from the defaults store, falling back to the backup
    /// file for the day table when the defaults hold none. What is not plausible
    /// metres is left out and named in setAside, any of the program's own keys
    /// that could not be read or holds the wrong kind of value in unusable; the
    /// defaults as they were are kept aside (once) before the next save writes
    /// the tables without them.
    void reload();
    /// Books pending into the day and hour tables of the working day.
    void commit();
    /// The same, for distance covered at the moment at (a little before now when
    /// movements are handled in batches): its hour, and its gap since the last
    /// booking, decide where it goes.
    void commit(const QDateTime& at);
    /// commit(), then writes the tables (and, once a day, the backup) if they changed.
    void save();
    /// "yyyy-MM-dd" of date in cal; string order of keys is date order.
    QString key(const QDateTime& date) const;
    /// The key of the calendar day before date's in cal: around a change of the
    /// clocks a day lasts 23 or 25 hours, so it is not the key of 24 hours earlier.
    QString keyOfDayBefore(const QDateTime& date) const;
    /// Midnight in cal of the day a key names, or nothing when it names none.
    std::optional<QDateTime> date(QStringView key) const;
    /// Metres of the working day, booked or not.
    double today() const;
    /// The date other readers call "today": now if it lies on dayDate's day, else dayDate.
    QDateTime workingDate() const;
    QString backupURL() const { return m_backupPath; }
    /// Writes the backup file, at most once per calendar day.
    void backupIfNeeded();

    /// The standard backup location: $XDG_DATA_HOME/Roamwise/history.json.
    static QString standardBackupPath();

private:
    bool sameDay(const QDateTime& a, const QDateTime& b) const;

    const Clock& m_clock;
    Defaults& m_defaults;
    QString m_backupPath;
};
