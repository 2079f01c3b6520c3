#pragma once

#include "logic/store/exchange.h"

#include <QByteArray>
#include <QString>

#include <optional>

/// One computer's history as it lies in a shared folder that a sync tool keeps in
/// step: <folder>/Roamwise/<machine>.json, written by that computer only and read
/// by every other.
namespace machinefile {

/// "roamwise-machine": what the "format" member of every such file says.
extern const QString formatName;
/// The version this build writes and the newest it reads.
inline constexpr int version = 1;
/// The subfolder of the shared folder that holds the files.
extern const QString subfolder;

/// The largest file of a computer that is read. A computer writes about 260
/// bytes a day it was used for ten hours, and 491 bytes a day that has every
/// hour at full precision: 4 MiB holds 44 years of working days, 23 years of
/// days that never end.
inline constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

/// The name of this computer in the folder: its host name, made safe for a file
/// name, then "-" and 8 hex digits of a salted SHA-256 of machineId. The id itself
/// cannot be read back from it, and two computers called "laptop" still differ.
QString machineName(const QString& host, const QByteArray& machineId);

/// host with everything but [A-Za-z0-9._-] made "-", no leading dot and at most
/// 48 characters; "computer" when nothing is left.
QString safeHost(const QString& host);

/// What a file in the folder is, by its name alone.
enum class Kind {
    /// <machine>.json
    Machine,
    /// A sync tool's conflict copy of <machine>.json: it counts as that machine.
    Conflict,
    /// A sync tool's file in progress (".syncthing.*.tmp", "~syncthing~*", "*.part"):
    /// passed over, with a line.
    Temporary,
    /// A .json file whose name names no machine (characters outside [A-Za-z0-9._-]):
    /// passed over, with a line.
    Unnamed,
    /// Anything else: not ours to look at.
    Other,
};

struct Name
{
    Kind kind = Kind::Other;
    /// The machine the file belongs to, for Machine and Conflict; taken from the
    /// name, never from the file's content.
    QString machine;
};

Name classify(const QString& fileName);

/// The days of a file left out for lying outside the days read.
struct OutOfRange
{
    /// How many entries (of the day table and of the hour table).
    qsizetype entries = 0;
    QString earliest;
    QString latest;
};

/// What a machine's file holds.
struct Content
{
    QString host;
    /// Seconds since 1970 of the write.
    qint64 updated = 0;
    History history;
    OutOfRange outOfRange;
};

/// The file as written: format, version, machine, host, updated, metersByDay, metersByHour.
QByteArray encode(const QString& machine, const QString& host, qint64 updated,
                  const History& history);

/// Why a file is passed over.
enum class Refusal { None, Broken, Newer };

/// The content of a machine's file, checked as an import is: nothing when it is
/// not JSON, not this format, of a newer version, or holds a day or hour that is
/// not plausible metres; *why then says which (in English, for the log). Days
/// outside range are left out, the rest taken, and counted in outOfRange: a
/// computer whose clock ran ahead for a while still counts for its other days.
std::optional<Content> decode(const QByteArray& bytes, QString* why, Refusal* refusal = nullptr,
                              const DayRange& range = {});

/// a and b as one computer's history (a file and its conflict copies): the larger
/// value of each day and of each hour.
Content larger(Content a, const Content& b);

/// Two or more computers' histories added up, day by day and hour by hour.
History sum(History into, const History& other);

} // namespace machinefile
