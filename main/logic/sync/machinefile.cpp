#include "machinefile.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace machinefile {

const QString formatName = QStringLiteral("roamwise-machine");
const QString subfolder = QStringLiteral("Roamwise");

namespace {

/// Mixed into the hash so that the name is no hash of the id any other program
/// would make: the id cannot be looked up from it.
const QByteArray salt = QByteArrayLiteral("Roamwise machine name, version 1\n");

constexpr qsizetype maxHostLength = 48;

bool safeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}

/// A machine's name as it may stand in a file name: only the safe characters,
/// no leading dot (no hidden file, no "." or ".."), not empty.
bool safeMachine(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(u'.') &&
           std::all_of(name.begin(), name.end(), safeChar);
}

/// Whether key is a real day ("yyyy-MM-dd"): only those are judged by the range,
/// anything else is refused by the table's reader.
bool isDay(const QString& key)
{
    return key.size() == 10 && QDate::fromString(key, Qt::ISODate).isValid();
}

/// table without the days outside range, which are counted in skipped.
QJsonObject inRange(const QJsonObject& table, const DayRange& range, OutOfRange& skipped)
{
    QJsonObject kept;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString& day = it.key();
        const bool outside = isDay(day) && ((!range.first.isEmpty() && day < range.first) ||
                                            (!range.last.isEmpty() && day > range.last));
        if (!outside) {
            // In key order, so each insert appends.
            kept.insert(day, it.value());
            continue;
        }
        ++skipped.entries;
        if (skipped.earliest.isEmpty() || day < skipped.earliest)
            skipped.earliest = day;
        if (day > skipped.latest)
            skipped.latest = day;
    }
    return kept;
}

} // namespace

QString safeHost(const QString& host)
{
    QString out;
    out.reserve(host.size());
    for (const QChar c : host)
        out += safeChar(c) ? c : u'-';
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out.truncate(maxHostLength);
    return out.isEmpty() ? QStringLiteral("computer") : out;
}

QString machineName(const QString& host, const QByteArray& machineId)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray(salt + machineId.trimmed()),
                                                     QCryptographicHash::Sha256);
    return safeHost(host) + u'-' + QString::fromLatin1(hash.toHex().left(8));
}

Name classify(const QString& fileName)
{
    // Sync tools write a file aside and rename it into place; until then it is
    // half a file.
    if ((fileName.startsWith(QLatin1String(".syncthing.")) &&
         fileName.endsWith(QLatin1String(".tmp"))) ||
        fileName.startsWith(QLatin1String("~syncthing~")) ||
        fileName.endsWith(QLatin1String(".part")))
        return {Kind::Temporary, {}};
    if (!fileName.endsWith(QLatin1String(".json")))
        return {Kind::Other, {}};

    // Syncthing's "<name>.sync-conflict-<date>-<time>-<device>.json"; Nextcloud's,
    // ownCloud's and Dropbox's "<name> (conflicted copy ...).json"; ownCloud's
    // older "<name>_conflict-<date>-<time>.json".
    static const QRegularExpression conflicts[] = {
        QRegularExpression(
            QStringLiteral(R"(^(.+)\.sync-conflict-\d{8}-\d{6}(-[A-Z0-9]+)?\.json$)")),
        QRegularExpression(QStringLiteral(R"(^(.+) \([^()]*conflicted copy[^()]*\)\.json$)")),
        QRegularExpression(QStringLiteral(R"(^(.+)_conflict-\d{8}-\d{6}\.json$)")),
    };
    for (const QRegularExpression& pattern : conflicts) {
        const QRegularExpressionMatch match = pattern.match(fileName);
        if (match.hasMatch()) {
            const QString machine = match.captured(1);
            return safeMachine(machine) ? Name{Kind::Conflict, machine} : Name{Kind::Unnamed, {}};
        }
    }
    const QString machine = fileName.chopped(5);
    return safeMachine(machine) ? Name{Kind::Machine, machine} : Name{Kind::Unnamed, {}};
}

QByteArray encode(const QString& machine, const QString& host, qint64 updated,
                  const History& history)
{
    QJsonObject object = withHistory(QJsonObject(), history);
    // Written even when empty, so that every file has both tables.
    if (!object.contains(QStringLiteral("metersByHour")))
        object.insert(QStringLiteral("metersByHour"), QJsonObject());
    object.insert(QStringLiteral("format"), formatName);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("machine"), machine);
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("updated"), double(updated));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Content> decode(const QByteArray& bytes, QString* why, Refusal* refusal,
                              const DayRange& range)
{
    const auto refuse = [&](Refusal kind, const QString& text) -> std::optional<Content> {
        if (why)
            *why = text;
        if (refusal)
            *refusal = kind;
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return refuse(Refusal::Broken, QStringLiteral("not valid JSON at character %1: %2")
                                           .arg(parse.offset)
                                           .arg(parse.errorString()));
    const QJsonObject object = doc.object();
    if (!doc.isObject() || object.value(QStringLiteral("format")).toString() != formatName)
        return refuse(Refusal::Broken,
                      QStringLiteral("not a Roamwise machine file (\"format\" is not \"%1\")")
                          .arg(formatName));
    const QJsonValue fileVersion = object.value(QStringLiteral("version"));
    const double number = fileVersion.toDouble(-1);
    // Compared as a double: a version past any integer type is still a number.
    if (!fileVersion.isDouble() || !(number >= 1) || number != std::floor(number))
        return refuse(Refusal::Broken, QStringLiteral("\"version\" is not a version number"));
    if (number > version)
        return refuse(Refusal::Newer, QStringLiteral("written by a newer Roamwise (version %1; "
                                                     "this one reads %2)")
                                          .arg(QString::number(number, 'g', 17))
                                          .arg(version));
    if (!object.value(QStringLiteral("metersByDay")).isObject())
        return refuse(Refusal::Broken, QStringLiteral("key \"metersByDay\": not a table of days"));
    QJsonObject tables;
    OutOfRange skipped;
    for (const QString& key : {QStringLiteral("metersByDay"), QStringLiteral("metersByHour")}) {
        if (!object.contains(key))
            continue;
        const QJsonValue table = object.value(key);
        tables.insert(key, table.isObject() ? QJsonValue(inRange(table.toObject(), range, skipped))
                                            : table);
    }
    QString error;
    std::optional<History> history = parseHistory(tables, &error);
    if (!history)
        return refuse(Refusal::Broken, error);
    Content content;
    content.host = object.value(QStringLiteral("host")).toString();
    const double updated = object.value(QStringLiteral("updated")).toDouble();
    // Outside the range of a 64-bit count of seconds it is no moment at all.
    content.updated = updated > 0 && updated < 1e15 ? qint64(updated) : 0;
    // Hours without their day still say the day came to at least their sum, as
    // in an import: read so once, the file and its conflict copies agree.
    content.history = mergeHistory(History(), *history);
    content.outOfRange = skipped;
    if (refusal)
        *refusal = Refusal::None;
    return content;
}

Content larger(Content a, const Content& b)
{
    a.history = mergeHistory(std::move(a.history), b.history);
    if (b.updated > a.updated) {
        a.updated = b.updated;
        a.host = b.host;
    }
    return a;
}

History sum(History into, const History& other)
{
    for (auto it = other.days.cbegin(); it != other.days.cend(); ++it)
        into.days[it.key()] += it.value();
    for (auto it = other.hours.cbegin(); it != other.hours.cend(); ++it) {
        HourSlots& slots = into.hours[it.key()];
        for (size_t h = 0; h < slots.size(); ++h)
            slots[h] += it.value()[h];
    }
    return into;
}

} // namespace machinefile
