// The stored history as the program finds it at launch: the defaults file's
// object and the backup file, both as anything a disk, a crash or a hand may have
// left. Reading them must neither fail nor lose what it accepted, nor accept a
// value no pointer could travel: the tables read, written back and read again
// are the same tables, and everything built on them (medals, summaries) copes.
#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/stats/period.h"
#include "logic/stats/summary.h"
#include "logic/store/exchange.h"
#include "logic/store/plausible.h"
#include "logic/store/store.h"
#include "require.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString backup = dir.filePath(QStringLiteral("history.json"));

    // First part: the defaults object; after the first 0 byte: the backup file.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray defaultsText = split < 0 ? input : input.left(split);
    const QByteArray backupText = split < 0 ? QByteArray() : input.mid(split + 1);

    FakeClock clock;
    clock.wall = QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone::utc());
    MemoryDefaults defaults;
    defaults.values = QJsonDocument::fromJson(defaultsText).object();
    {
        QFile file(backup);
        if (backupText.isEmpty())
            file.remove();
        else if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(backupText);
    }

    // The same text as an import: accepted, it holds nothing implausible either.
    if (const std::optional<History> imported = parseHistory(defaultsText, nullptr)) {
        for (const double metres : imported->days)
            require(plausible::day(metres), "no implausible imported day");
        for (const HourSlots& slots : imported->hours) {
            for (const double metres : slots)
                require(plausible::hour(metres), "no implausible imported hour");
        }
    }

    static const QTimeZone zone("Europe/Berlin");
    Store store(clock, defaults, zone, backup);
    store.reload();
    for (const HourSlots& slots : std::as_const(store.hours)) {
        require(slots.size() == 24, "an hour list of 24 slots");
        for (const double metres : slots)
            require(plausible::hour(metres), "no implausible hour let through");
    }
    for (const double metres : std::as_const(store.days))
        require(plausible::day(metres), "no implausible day let through");

    Achievements achievements(clock, defaults, store);
    achievements.reload();
    achievements.evaluate();
    for (const Period period : allPeriods) {
        const Summary s = summarize(period, store, defaults, UserCalendar{zone, Qt::Monday});
        require(std::isfinite(s.value()), "a finite figure");
    }

    // Whatever was accepted survives a save and a fresh read.
    store.pending = 1;
    store.save();
    defaults.values = defaults.disk;
    Store again(clock, defaults, zone, backup);
    again.reload();
    require(again.days == store.days, "the day table read back");
    require(again.hours == store.hours, "the hour table read back");
    return 0;
}
