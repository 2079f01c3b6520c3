#pragma once

#include "store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

/// The history as it is written out and read back: metres per day, and per hour
/// of the days that have hours.
struct History
{
    QMap<QString, double> days;
    QMap<QString, HourSlots> hours;

    friend bool operator==(const History&, const History&) = default;
};

/// The day table, if value is an object. A member that is not a plausible day's
/// metres (not a number, negative, or more than a pointer travels) is left out,
/// and its key added to setAside.
std::optional<QMap<QString, double>> dayTable(const QJsonValue& value,
                                              QStringList* setAside = nullptr);
/// The hour table, if value is an object. Lists are brought to 24 slots: a short
/// one is padded with zeros so that booking into any hour stays inside it. An hour
/// that is not a plausible hour's metres counts as 0, a member that is not a list
/// is left out, and each is named in setAside ("<day> hour <n>", or the day).
std::optional<QMap<QString, HourSlots>> hourTable(const QJsonValue& value,
                                                  QStringList* setAside = nullptr);

/// What export writes.
enum class ExportFormat { Csv, Json };

/// The history kept in a defaults file (its "metersByDay" and "metersByHour"),
/// or, when that holds no days, in the backup file's day table, read as the
/// program reads them: a member that is not a table counts as absent, and values
/// that are not plausible metres are left out.
History storedHistory(const QJsonObject& defaults, const QJsonObject& backup);

/// The day table (or with hours the hour table) of the days from..to (inclusive,
/// "yyyy-MM-dd"; empty for no bound), in day order.
/// CSV: a header row, then "day,meters" rows (hours: "day,hour,meters", hours
/// 0 to 23). JSON: {"metersByDay": {...}} (hours: {"metersByHour": {...}}), the
/// keys a defaults file uses. Metres are written in the shortest form that reads
/// back as the same number.
QByteArray exportHistory(const History& history, ExportFormat format, bool hours,
                         const QString& from = {}, const QString& to = {});

/// The days a history read in may hold ("yyyy-MM-dd", inclusive; empty for no
/// bound). An import takes none before plausible::firstDay and none after the
/// present day, which would otherwise count as that day's distance before any
/// movement; between them, the calendar bounds how many days a file can add.
struct DayRange
{
    QString first;
    QString last;
};

/// The largest JSON history read: a full hour table of every day from
/// plausible::firstDay to today, as export writes it, is under half of it.
inline constexpr qint64 maxJsonBytes = 32 * 1024 * 1024;
/// The longest line of a CSV history; a real one is under 40 characters.
inline constexpr qint64 maxCsvLineBytes = 1024;

/// A history read from an export (CSV or JSON, days or hours), a defaults file, or
/// a backup file. Days must be real dates ("yyyy-MM-dd") within range, metres
/// finite and not negative, hours 0 to 23, each day (and each hour of a day) once
/// in a CSV. On the first fault, nothing; *error names the line (CSV) or the key
/// (JSON) and what is wrong with it.
///
/// Read as a stream, in bounded memory: a CSV line by line up to the first bad
/// one, JSON only up to maxJsonBytes.
std::optional<History> readHistory(QIODevice& in, QString* error, const DayRange& range = {});
/// The same for bytes already read.
std::optional<History> parseHistory(const QByteArray& data, QString* error,
                                    const DayRange& range = {});
/// The same for a JSON object already read: its "metersByDay" and "metersByHour"
/// (other members are left alone), or, with neither, the object as a day table.
std::optional<History> parseHistory(const QJsonObject& object, QString* error,
                                    const DayRange& range = {});

/// into with from merged in: each day keeps the larger of the two values, and
/// each hour of a day the larger of its two. Hours that come without their day
/// raise the day to at least their sum.
History mergeHistory(History into, const History& from);

/// defaults with its history replaced by history, every other key kept.
QJsonObject withHistory(QJsonObject defaults, const History& history);

/// text as it may go to a terminal or a log: a name or a line that someone else
/// chose could hold escape sequences or turn the text around (control, format
/// and other unprintable characters), each shown as "?".
QString printable(QString text);
