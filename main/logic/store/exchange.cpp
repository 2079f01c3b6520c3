/*
 * Turns a history of metres per day and per hour into CSV or JSON text and back, and merges one
 * history into another. Reading comes in two strengths: readHistory and parseHistory stop at the
 * first fault and describe it through the error pointer, while dayTable and hourTable drop
 * implausible values and carry on. readHistory looks at the first bytes to choose between the CSV
 * and the JSON parser, and both fill a History that is handed out only if the whole input passed.
 * Days are text keys in sorted maps, which is why range checks are string comparisons and exports
 * come out in date order. The functions keep no state between calls.
 */
#include "exchange.h"

#include "plausible.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString dayKey = QStringLiteral("metersByDay");
const QString hourKey = QStringLiteral("metersByHour");

QByteArray number(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

bool inRange(const QString& day, const QString& from, const QString& to)
{
    // Keys are "yyyy-MM-dd": their string order is date order.
    return (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to);
}

bool isDay(const QString& key)
{
    // The parse refuses days the calendar lacks, such as "2025-02-30". The length test is needed
    // as well, because Qt's ISO parse can accept a date with more text behind it, such as a time.
    return key.size() == 10 && QDate::fromString(key, Qt::ISODate).isValid();
}

/// Why value cannot be a day's (or an hour's) metres; empty if it can.
QString metresProblem(const QJsonValue& value, bool hour)
{
    if (!value.isDouble() || !(value.toDouble() >= 0) || !std::isfinite(value.toDouble()))
        return QStringLiteral("not a number of metres");
    // The hour's bound is 10,000,000 / 24, or 416,666.67 metres, which the message rounds.
    if (!(hour ? plausible::hour(value.toDouble()) : plausible::day(value.toDouble())))
        return hour ? QStringLiteral("more metres than a pointer travels in an hour (at most "
                                     "416,667)")
                    : QStringLiteral("more metres than a pointer travels in a day (at most "
                                     "10,000,000)");
    return {};
}

/// Why day lies outside range; empty if it does not.
QString outside(const QString& day, const DayRange& range)
{
    // Plain string comparison, so callers must have passed day through isDay first, as readDays,
    // readHours and parseCsv do.
    if (!range.first.isEmpty() && day < range.first)
        return QStringLiteral("before %1, the first day a history may hold").arg(range.first);
    if (!range.last.isEmpty() && day > range.last)
        return QStringLiteral("after today (%1)").arg(range.last);
    return {};
}

// Returns false so that a bool reader can report and leave in one statement. Readers that return
// an optional call it and then return nullopt themselves. A caller that wants no message may pass
// a null error.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

/// A day table of a JSON import; false with *error naming the key on a fault.
bool readDays(const QJsonObject& object, const QString& where, const DayRange& range,
              QMap<QString, double>& days, QString* error)
{
    // QJsonObject iterates in key order, so the fault reported is the one with the lowest key, not
    // necessarily the first in the text. Days read before a fault stay in the map; parseJson drops
    // the whole history then.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // In a named table the message says "metersByDay.2024-01-05"; in a backup file, which has
        // no outer key, just "2024-01-05".
        const QString name = where.isEmpty() ? it.key() : where + u'.' + it.key();
        if (!isDay(it.key()))
            return fail(error, QStringLiteral("key \"%1\": not a day (yyyy-MM-dd)").arg(name));
        if (const QString problem = outside(it.key(), range); !problem.isEmpty())
            return fail(error, QStringLiteral("key \"%1\": %2").arg(name, problem));
        if (const QString problem = metresProblem(it.value(), false); !problem.isEmpty())
            return fail(error, QStringLiteral("key \"%1\": %2").arg(name, problem));
        days.insert(it.key(), it.value().toDouble());
    }
    return true;
}

bool readHours(const QJsonObject& object, const DayRange& range, QMap<QString, HourSlots>& hours,
               QString* error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString name = hourKey + u'.' + it.key();
        if (!isDay(it.key()))
            return fail(error, QStringLiteral("key \"%1\": not a day (yyyy-MM-dd)").arg(name));
        if (const QString problem = outside(it.key(), range); !problem.isEmpty())
            return fail(error, QStringLiteral("key \"%1\": %2").arg(name, problem));
        // toArray gives an empty list for any other kind of value, so the kind is tested
        // separately. The limit of 24 also keeps the index below inside the slots.
        const QJsonArray list = it.value().toArray();
        if (!it.value().isArray() || list.size() > 24)
            return fail(error,
                        QStringLiteral("key \"%1\": not a list of 24 hours' metres").arg(name));
        // Starts at zero because a list may be short: with three entries, hours 3 to 23 stay 0.
        HourSlots slots{};
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (const QString problem = metresProblem(list.at(i), true); !problem.isEmpty())
                return fail(
                    error, QStringLiteral("key \"%1\", hour %2: %3").arg(name).arg(i).arg(problem));
            slots[size_t(i)] = list.at(i).toDouble();
        }
        hours.insert(it.key(), slots);
    }
    return true;
}

std::optional<History> parseJson(const QJsonObject& object, const DayRange& range, QString* error)
{
    History history;
    // One of the two keys is enough to treat the object as a defaults file or an export. With
    // neither, each member must be a day, so a stray setting is a fault there, while an empty
    // object gives an empty history.
    const bool tables = object.contains(dayKey) || object.contains(hourKey);
    if (!tables) {
        // A backup file: the day table alone.
        if (!readDays(object, QString(), range, history.days, error))
            return std::nullopt;
        return history;
    }
    if (object.contains(dayKey)) {
        if (!object.value(dayKey).isObject()) {
            fail(error, QStringLiteral("key \"%1\": not a table of days").arg(dayKey));
            return std::nullopt;
        }
        if (!readDays(object.value(dayKey).toObject(), dayKey, range, history.days, error))
            return std::nullopt;
    }
    // Either table may be missing. If only hours are present, days stays empty here and
    // mergeHistory works out the day from its hours.
    if (object.contains(hourKey)) {
        if (!object.value(hourKey).isObject()) {
            fail(error, QStringLiteral("key \"%1\": not a table of days").arg(hourKey));
            return std::nullopt;
        }
        if (!readHours(object.value(hourKey).toObject(), range, history.hours, error))
            return std::nullopt;
    }
    return history;
}

/// The metres a CSV cell holds; *problem says why not.
std::optional<double> csvMetres(const QString& text, bool hour, QString* problem)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    *problem = ok && text.trimmed() == text ? metresProblem(QJsonValue(value), hour)
                                            : QStringLiteral("not a number of metres");
    if (!problem->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<History> parseCsv(QIODevice& in, const DayRange& range, QString* error)
{
    bool hours = false;
    History history;
    /// The hours each day has had a line for, a bit each.
    QHash<QString, quint32> hoursListed;
    qint64 n = 0;
    /// The first of the empty lines since the last line with values: allowed at
    /// the end only.
    qint64 emptyAt = 0;
    while (true) {
        // The two extra bytes leave room for "\r\n" after a line of the full 1024. A longer line
        // comes back in pieces, so memory stays bounded even if the input has no line breaks.
        QByteArray bytes = in.readLine(maxCsvLineBytes + 2);
        // A blank line still carries its line break here, so an empty result means there is
        // nothing more to read.
        if (bytes.isEmpty())
            break;
        ++n;
        // The last line may lack its line break. Without one and with input left, the line was cut
        // at the limit.
        const bool whole = bytes.endsWith('\n') || in.atEnd();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Captures n by reference, so the message carries the value n has when bad is called; the
        // empty-line case below relies on that.
        const auto bad = [&](const QString& what) {
            fail(error, QStringLiteral("line %1: %2").arg(n).arg(what));
            return std::nullopt;
        };
        if (n == 1) {
            // The header decides the layout of all later rows and must match byte for byte.
            hours = bytes == "day,hour,meters";
            if (!whole || (!hours && bytes != "day,meters"))
                return bad(QStringLiteral("expected the header \"day,meters\" or "
                                          "\"day,hour,meters\""));
            continue;
        }
        // Both tests are needed: 1025 characters and "\n" just fit the 1026 bytes read, so that
        // line is whole and yet too long.
        if (!whole || bytes.size() > maxCsvLineBytes)
            return bad(QStringLiteral("longer than %1 characters").arg(maxCsvLineBytes));
        if (bytes.isEmpty()) {
            if (!emptyAt)
                emptyAt = n;
            continue;
        }
        if (emptyAt) {
            n = emptyAt;
            return bad(QStringLiteral("expected %1 values").arg(hours ? 3 : 2));
        }
        const QStringList cells = QString::fromUtf8(bytes).split(u',');
        if (cells.size() != (hours ? 3 : 2))
            return bad(QStringLiteral("expected %1 values").arg(hours ? 3 : 2));
        const QString& day = cells.at(0);
        if (!isDay(day))
            return bad(QStringLiteral("\"%1\" is not a day (yyyy-MM-dd)").arg(day));
        if (const QString problem = outside(day, range); !problem.isEmpty())
            return bad(QStringLiteral("%1 is %2").arg(day, problem));
        QString problem;
        const std::optional<double> metres = csvMetres(cells.last(), hours, &problem);
        if (!metres)
            return bad(QStringLiteral("\"%1\" is %2").arg(cells.last(), problem));
        if (!hours) {
            // insert would silently replace the earlier value, so a repeated day has to be caught
            // first.
            if (history.days.contains(day))
                return bad(QStringLiteral("%1 is listed twice").arg(day));
            history.days.insert(day, *metres);
            continue;
        }
        bool ok = false;
        const int hour = cells.at(1).toInt(&ok);
        // Comparing with the number written back refuses other spellings that toInt accepts, such
        // as "07" or "+7".
        if (!ok || hour < 0 || hour > 23 || cells.at(1) != QString::number(hour))
            return bad(QStringLiteral("\"%1\" is not an hour (0 to 23)").arg(cells.at(1)));
        // Each day and hour once, as export writes them: a line repeated without
        // end would otherwise be read without end.
        quint32& listed = hoursListed[day];
        // Hour 5 is bit 5, and 24 hours fit in 32 bits. The slots could not serve for this check,
        // since 0 is a valid number of metres. A new day starts with no bits set.
        if (listed & (1u << hour))
            return bad(QStringLiteral("%1 hour %2 is listed twice").arg(day).arg(hour));
        listed |= 1u << hour;
        auto it = history.hours.find(day);
        // The first row of a day creates all its slots at zero, so hours without a row count as 0.
        if (it == history.hours.end())
            it = history.hours.insert(day, HourSlots{});
        (*it)[size_t(hour)] = *metres;
    }
    // Only input without a single line gets here with n at 0. A header with no rows is accepted as
    // an empty history.
    if (n == 0) {
        fail(error, QStringLiteral("line 1: expected the header \"day,meters\" or "
                                   "\"day,hour,meters\""));
        return std::nullopt;
    }
    return history;
}

} // namespace

// Keys are taken as they stand, without the date check readDays makes. An object with no usable
// member gives an empty table, not nullopt, so a caller can tell it from a value of the wrong
// kind.
std::optional<QMap<QString, double>> dayTable(const QJsonValue& value, QStringList* setAside)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, double> table;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble() || !plausible::day(it.value().toDouble())) {
            if (setAside)
                setAside->append(it.key());
            continue;
        }
        table.insert(it.key(), it.value().toDouble());
    }
    return table;
}

std::optional<QMap<QString, HourSlots>> hourTable(const QJsonValue& value, QStringList* setAside)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, HourSlots> table;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) {
            if (setAside)
                setAside->append(it.key());
            continue;
        }
        const QJsonArray list = it.value().toArray();
        HourSlots slots{};
        // Entries past the last slot are ignored. For "2024-01-05", the list [5, -1, 7] gives 5,
        // 0, 7 and sets aside "2024-01-05 hour 1".
        for (qsizetype i = 0; i < list.size() && i < qsizetype(slots.size()); ++i) {
            if (list.at(i).isDouble() && plausible::hour(list.at(i).toDouble()))
                slots[size_t(i)] = list.at(i).toDouble();
            else if (setAside)
                setAside->append(QStringLiteral("%1 hour %2").arg(it.key()).arg(i));
        }
        table.insert(it.key(), slots);
    }
    return table;
}

History storedHistory(const QJsonObject& defaults, const QJsonObject& backup)
{
    History history;
    history.days = dayTable(defaults.value(dayKey)).value_or(QMap<QString, double>{});
    history.hours = hourTable(defaults.value(hourKey)).value_or(QMap<QString, HourSlots>{});
    // The backup steps in also when the day table was there but held nothing plausible. The hours
    // still come from the defaults, as the backup is read for days only.
    if (history.days.isEmpty())
        history.days = dayTable(backup).value_or(QMap<QString, double>{});
    return history;
}

QByteArray exportHistory(const History& history, ExportFormat format, bool hours,
                         const QString& from, const QString& to)
{
    if (format == ExportFormat::Json) {
        QJsonObject table;
        if (hours) {
            for (auto it = history.hours.cbegin(); it != history.hours.cend(); ++it) {
                if (!inRange(it.key(), from, to))
                    continue;
                QJsonArray slots;
                for (const double m : it.value())
                    slots.append(m);
                table.insert(it.key(), slots);
            }
        } else {
            for (auto it = history.days.cbegin(); it != history.days.cend(); ++it) {
                if (inRange(it.key(), from, to))
                    table.insert(it.key(), it.value());
            }
        }
        // The outer key tells parseJson which table it has, so an export can be read back without
        // further hints.
        return QJsonDocument(QJsonObject{{hours ? hourKey : dayKey, table}})
            .toJson(QJsonDocument::Indented);
    }

    QByteArray out = hours ? "day,hour,meters\n" : "day,meters\n";
    if (hours) {
        for (auto it = history.hours.cbegin(); it != history.hours.cend(); ++it) {
            if (!inRange(it.key(), from, to))
                continue;
            // Writes all 24 hours, zeros too, with rows such as "2024-01-05,13,250.5".
            for (int h = 0; h < 24; ++h)
                out += it.key().toUtf8() + ',' + QByteArray::number(h) + ',' +
                       number(it.value()[size_t(h)]) + '\n';
        }
    } else {
        for (auto it = history.days.cbegin(); it != history.days.cend(); ++it) {
            if (inRange(it.key(), from, to))
                out += it.key().toUtf8() + ',' + number(it.value()) + '\n';
        }
    }
    return out;
}

std::optional<History> readHistory(QIODevice& in, QString* error, const DayRange& range)
{
    // JSON begins with "{", perhaps after some blank lines; a CSV with its header.
    const QByteArray head = in.peek(4096).trimmed();
    // peek leaves the read position alone, so whichever parser is chosen starts at the first byte.
    // Anything that does not open with a brace goes to the CSV parser, whose header check then
    // reports it.
    if (!head.startsWith('{'))
        return parseCsv(in, range, error);
    // Asking for one byte over the limit shows that the input is too large without reading the
    // rest of it.
    const QByteArray data = in.read(maxJsonBytes + 1);
    if (data.size() > maxJsonBytes) {
        fail(error, QStringLiteral("larger than the %1 MiB a JSON history may be")
                        .arg(maxJsonBytes / (1024 * 1024)));
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("not valid JSON at character %1: %2")
                        .arg(parse.offset)
                        .arg(parse.errorString()));
        return std::nullopt;
    }
    // The text began with a brace, so a document that parsed is an object.
    return parseJson(doc.object(), range, error);
}

std::optional<History> parseHistory(const QByteArray& data, QString* error, const DayRange& range)
{
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the data has to go in first.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readHistory(buffer, error, range);
}

std::optional<History> parseHistory(const QJsonObject& object, QString* error,
                                    const DayRange& range)
{
    return parseJson(object, range, error);
}

History mergeHistory(History into, const History& from)
{
    for (auto it = from.days.cbegin(); it != from.days.cend(); ++it) {
        // A missing day is created as 0, so the incoming value wins. Taking the larger value
        // instead of adding means that merging the same history twice changes nothing.
        double& day = into.days[it.key()];
        day = std::max(day, it.value());
    }
    for (auto it = from.hours.cbegin(); it != from.hours.cend(); ++it) {
        HourSlots& slots = into.hours[it.key()];
        for (size_t h = 0; h < slots.size(); ++h)
            slots[h] = std::max(slots[h], it.value()[h]);
        // Hours without their day still say the day came to at least their sum.
        if (!from.days.contains(it.key())) {
            // Adds up the incoming hours, not the merged slots. Hours of 100 and 50 raise a day of
            // 120 to 150 and leave a day of 200 alone. Since an hour's bound is a 24th of the
            // day's, plausible hours cannot push the day past its bound.
            double sum = 0;
            for (const double m : it.value())
                sum += m;
            double& day = into.days[it.key()];
            day = std::max(day, sum);
        }
    }
    return into;
}

QJsonObject withHistory(QJsonObject defaults, const History& history)
{
    QJsonObject days;
    for (auto it = history.days.cbegin(); it != history.days.cend(); ++it)
        days.insert(it.key(), it.value());
    QJsonObject hours;
    for (auto it = history.hours.cbegin(); it != history.hours.cend(); ++it) {
        QJsonArray slots;
        for (const double m : it.value())
            slots.append(m);
        hours.insert(it.key(), slots);
    }
    defaults.insert(dayKey, days);
    // An existing hour table is overwritten even by an empty one, or old hours would outlive the
    // history they belonged to. Where there was none, no empty table is added.
    if (!hours.isEmpty() || defaults.contains(hourKey))
        defaults.insert(hourKey, hours);
    return defaults;
}

QString printable(QString text)
{
    for (QChar& c : text) {
        if (!c.isPrint())
            c = u'?';
    }
    return text;
}
