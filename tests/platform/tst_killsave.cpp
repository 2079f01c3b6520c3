// Power cuts and kill -9 while the history is being saved: a child process
// saves in a tight loop and is killed at a random moment, a thousand times. After
// every kill both files must read back whole, holding a table from one moment
// (the day's total equal to the sum of its hours), never less than was durable
// before, with the backup never ahead of the defaults, no file taken for corrupt,
// and no litter of temporary files.
#include "fakes.h"
#include "logic/store/store.h"
#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const QTimeZone zone = QTimeZone::utc();
const QString day = QStringLiteral("2025-03-07");

/// The child: loads what is on disk, then books a metre and saves, over and over,
/// the backup included every time; after each save it writes a byte to done.
[[noreturn]] void saveForever(const QString& defaultsPath, const QString& backupPath, int done)
{
    FakeClock clock;
    clock.wall = QDateTime(QDate(2025, 3, 7), QTime(10, 0), zone);
    JsonFileDefaults defaults(defaultsPath);
    Store store(clock, defaults, zone, backupPath);
    for (;;) {
        store.pending = 1;
        store.lastBackupDay.clear();
        store.save();
        if (::write(done, "s", 1) != 1)
            ::_exit(1);
    }
}

struct Table
{
    bool whole = false;
    double day = 0;
    double hours = 0;
};

Table read(const QString& path, bool withHours)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {true, 0, 0}; // not written yet
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject days =
        withHours ? doc.object().value(QStringLiteral("metersByDay")).toObject() : doc.object();
    Table t{true, days.value(day).toDouble(), 0};
    if (withHours)
        for (const QJsonValue v :
             doc.object().value(QStringLiteral("metersByHour")).toObject().value(day).toArray())
            t.hours += v.toDouble();
    return t;
}

} // namespace

class TestKillSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedMidSave()
    {
        // In memory where possible: a kill leaves the page cache as it was, so a
        // disk would add nothing here but slower saves.
        QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/roamwise-XXXXXX")
                                                    : QDir::tempPath() + "/roamwise-XXXXXX");
        QVERIFY(dir.isValid());
        const QString defaultsPath = dir.filePath("config/defaults.json");
        const QString backupPath = dir.filePath("data/history.json");
        QRandomGenerator random(20261216);
        double durable = 0;
        double reached = 0;
        constexpr int kills = 1000;
        for (int i = 0; i < kills; ++i) {
            int done[2];
            QCOMPARE(::pipe(done), 0);
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(done[0]);
                saveForever(defaultsPath, backupPath, done[1]);
            }
            ::close(done[1]);
            // Some whole saves (none: killed while starting), then a moment into
            // the next one.
            char byte = 0;
            for (int saves = int(random.bounded(3)); saves > 0; --saves)
                QCOMPARE(::read(done[0], &byte, 1), ssize_t(1));
            const timespec pause{0, long(random.bounded(6'000'000))};
            nanosleep(&pause, nullptr);
            ::kill(child, SIGKILL);
            ::close(done[0]);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));

            const Table saved = read(defaultsPath, true);
            QVERIFY2(saved.whole, qPrintable(QStringLiteral("torn defaults after kill %1").arg(i)));
            QCOMPARE(saved.day, saved.hours);
            QVERIFY2(saved.day >= durable, "a saved metre was lost");
            const Table backup = read(backupPath, false);
            QVERIFY2(backup.whole, qPrintable(QStringLiteral("torn backup after kill %1").arg(i)));
            QVERIFY(backup.day <= saved.day);
            durable = saved.day;
            reached = std::max(reached, saved.day);
        }
        const QStringList left = QDir(dir.filePath("config")).entryList(QDir::Files);
        QVERIFY2(left.filter(".corrupt-").isEmpty(), qPrintable(left.join(' ')));
        // Temporaries of the last kill at most (where the file system has no
        // unnamed ones): each start clears the earlier ones.
        QVERIFY(left.size() <= 2);
        qInfo("%d kills: %g saves reached the disk", kills, reached);
        QVERIFY(reached > kills / 10); // the children did get to save
    }
};

QTEST_GUILESS_MAIN(TestKillSave)
#include "tst_killsave.moc"
