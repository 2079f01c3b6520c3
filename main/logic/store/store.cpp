#include "store.h"

#include "exchange.h"
#include "ownedkeys.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtNumeric>

#include <cmath>
#include <limits>

namespace {

/// A pause longer than this between bookings ends the working day.
constexpr double workingDayGap = 10800;

/// A decimal integer with an optional "+", as a key piece may hold; nothing for
/// anything else, and for numbers past a 64-bit integer.
std::optional<qint64> keyPiece(QStringView piece)
{
    if (piece.startsWith(QLatin1Char('+')))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (qMulOverflow(value, qint64(10), &value) ||
            qAddOverflow(value, qint64(c.unicode() - '0'), &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

Store::Store(const Clock& clock, Defaults& defaults, const QTimeZone& calendar, QString backupPath)
    : dayDate(clock.now()), lastCommitAt(dayDate), cal(calendar), m_clock(clock),
      m_defaults(defaults), m_backupPath(std::move(backupPath))
{
    if (!m_backupPath.isEmpty())
        removeStaleTemporaries(m_backupPath);
    reload();
}

QString Store::standardBackupPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Roamwise/history.json");
}

void Store::reload()
{
    m_defaults.synchronize();
    unusable = m_defaults.unreadable();
    const QList<WrongShape> wrong = wrongShapes(m_defaults);
    for (const WrongShape& w : wrong)
        unusable.append(w.problem);
    QStringList dayAside;
    QStringList hourAside;
    days = dayTable(m_defaults.value(dKey), &dayAside).value_or(QMap<QString, double>{});
    hours = hourTable(m_defaults.value(hKey), &hourAside).value_or(QMap<QString, HourSlots>{});
    setAside.clear();
    for (const QString& key : std::as_const(dayAside))
        setAside.append(dKey + u'.' + key);
    for (const QString& key : std::as_const(hourAside))
        setAside.append(hKey + u'.' + key);
    if (!setAside.isEmpty() || !unusable.isEmpty()) {
        // The file as it was stays beside it; the next save writes the tables
        // without what was set aside.
        if (keptCopy.isEmpty())
            keptCopy = m_defaults.keepCopy();
        dirty = true;
    }
    // Every reader takes a value of the wrong kind as absent and its next write
    // replaces it; once it is safe in the copy, it goes now, so that it is not
    // found (and copied) again at every start. Without a copy it stays.
    if (!keptCopy.isEmpty()) {
        for (const WrongShape& w : wrong)
            m_defaults.remove(w.key);
    }
    if (!days.isEmpty())
        return;

    QFile file(m_backupPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    QStringList backupAside;
    const auto backup = doc.isObject() ? dayTable(doc.object(), &backupAside) : std::nullopt;
    for (const QString& key : std::as_const(backupAside))
        setAside.append(QFileInfo(m_backupPath).fileName() + u'.' + key);
    if (backup && !backup->isEmpty()) {
        days = *backup;
        dirty = true;
    }
}

void Store::commit()
{
    commit(m_clock.now());
}

void Store::commit(const QDateTime& now)
{
    if (!(pending > 0))
        return;
    const double elapsed = double(lastCommitAt.msecsTo(now)) / 1000.0;
    if (elapsed > workingDayGap)
        dayDate = now;
    lastCommitAt = now;

    const bool same = sameDay(now, dayDate);
    const QString k = key(dayDate);
    const int slot = same ? now.toTimeZone(cal).time().hour() : 23;

    days[k] += pending;
    auto it = hours.find(k);
    if (it == hours.end())
        it = hours.insert(k, HourSlots{});
    (*it)[size_t(slot)] += pending;

    pending = 0;
    dirty = true;
}

void Store::save()
{
    commit();
    if (!dirty) {
        if (afterSave)
            afterSave(false);
        return;
    }

    const QString cutoff = key(dayDate.toTimeZone(cal).addDays(-1));
    for (auto it = hours.begin(); it != hours.end();) {
        if (it.key() < cutoff)
            it = hours.erase(it);
        else
            ++it;
    }

    QJsonObject dayObject;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        dayObject.insert(it.key(), it.value());
    QJsonObject hourObject;
    for (auto it = hours.cbegin(); it != hours.cend(); ++it) {
        QJsonArray list;
        for (const double metres : it.value())
            list.append(metres);
        hourObject.insert(it.key(), list);
    }
    m_defaults.setValue(dKey, dayObject);
    m_defaults.setValue(hKey, hourObject);
    // Only a table that reached the disk is clean; otherwise the next save tries
    // again, so a full disk or a read-only folder costs nothing once it clears.
    dirty = !m_defaults.flush();

    backupIfNeeded();
    if (afterSave)
        afterSave(true);
}

namespace {

QString dayKey(QDate d)
{
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

} // namespace

QString Store::key(const QDateTime& date) const
{
    return dayKey(date.toTimeZone(cal).date());
}

QString Store::keyOfDayBefore(const QDateTime& date) const
{
    return dayKey(date.toTimeZone(cal).date().addDays(-1));
}

std::optional<QDateTime> Store::date(QStringView key) const
{
    std::array<qint64, 3> parts{};
    size_t count = 0;
    for (const QStringView piece : key.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        const auto n = keyPiece(piece);
        if (!n)
            continue;
        if (count == parts.size())
            return std::nullopt;
        parts[count++] = *n;
    }
    if (count != parts.size())
        return std::nullopt;

    // Numbers that carry past every year Qt knows name no date; kept well inside
    // 64 bits, so that the arithmetic below cannot overflow.
    constexpr qint64 farthestYear = std::numeric_limits<int>::max();
    if (parts[0] > farthestYear || parts[1] > 12 * farthestYear || parts[2] > 366 * farthestYear)
        return std::nullopt;
    // Out-of-range months and days carry over, as calendar arithmetic does
    // ("2025-02-30" is the 2nd of March).
    const qint64 months = parts[0] * 12 + parts[1] - 1;
    if (months / 12 > farthestYear)
        return std::nullopt;
    const QDate first(int(months / 12), int(months % 12) + 1, 1);
    const QDate day = first.addDays(parts[2] - 1);
    // A day before year 1 could not be written back under a key that names it
    // (its year would print with a minus sign).
    if (!day.isValid() || day.year() < 1)
        return std::nullopt;
    // Qt's dates reach further than its date-times: such a day has no midnight.
    const QDateTime midnight = day.startOfDay(cal);
    if (!midnight.isValid())
        return std::nullopt;
    return midnight;
}

double Store::today() const
{
    return days.value(key(dayDate), 0.0) + pending;
}

QDateTime Store::workingDate() const
{
    const QDateTime now = m_clock.now();
    return sameDay(now, dayDate) ? now : dayDate;
}

void Store::backupIfNeeded()
{
    const QString k = key(m_clock.now());
    if (k == lastBackupDay || days.isEmpty())
        return;
    // A disk that refused the backup (full, read-only) is not asked at every save.
    constexpr double retrySeconds = 60 * 60;
    if (backupFailedAt && m_clock.uptime() - *backupFailedAt < retrySeconds)
        return;

    QJsonObject object;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        // JSON has no spelling for these; such a table cannot be encoded.
        if (!std::isfinite(it.value()))
            return;
        object.insert(it.key(), it.value());
    }
    // A backup that could not be written (full disk, read-only folder) is not
    // counted as the day's: it is tried again an hour later.
    if (writeFileAtomically(m_backupPath, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
        lastBackupDay = k;
        backupFailedAt.reset();
    } else {
        backupFailedAt = m_clock.uptime();
    }
}

bool Store::sameDay(const QDateTime& a, const QDateTime& b) const
{
    return a.toTimeZone(cal).date() == b.toTimeZone(cal).date();
}
