#include "fakes.h"
#include "logic/store/store.h"
#include "logic/sync/machinefile.h"
#include "logic/sync/syncfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString self = QStringLiteral("desk-1a2b3c4d");
const QString day = QStringLiteral("2027-01-01");
const QString otherDay = QStringLiteral("2026-12-31");

QByteArray fileWith(const QString& machine, double today, double before = 0, int version = 1)
{
    History h;
    h.days.insert(day, today);
    if (before > 0)
        h.days.insert(otherDay, before);
    HourSlots slots{};
    slots[9] = today;
    h.hours.insert(day, slots);
    QByteArray bytes = machinefile::encode(machine, QStringLiteral("host"), 1'800'000'000, h);
    if (version != 1)
        bytes.replace(QByteArray("\"version\":1"),
                      QByteArray("\"version\":" + QByteArray::number(version)));
    return bytes;
}

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool link(const QString& target, const QString& at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

bool isLink(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

/// The inotify watches this process holds, over all its inotify descriptors.
int inotifyWatches()
{
    int watches = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) != QLatin1String("anon_inode:inotify") &&
            !QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QLatin1String("inotify")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly))
            watches += int(info.readAll().count("inotify wd:"));
    }
    return watches;
}

/// What is planted where this computer's file or its folder go.
enum class Plant { LinkToFile, DanglingLink, LinkedSubfolder, OthersSubfolder };

} // namespace

Q_DECLARE_METATYPE(machinefile::Kind)
Q_DECLARE_METATYPE(Plant)
Q_DECLARE_METATYPE(machinefile::Refusal)

// Other computers' files are outside input: their names never pick a path, what
// they hold is checked as an import is, and nothing of them ever reaches this
// computer's own history or the others' files.
class TestSync : public QObject
{
    Q_OBJECT

    FakeClock clock;
    MemoryDefaults defaults;

    std::unique_ptr<SyncFolder> make(const QString& folder)
    {
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        defaults.values.insert(SyncFolder::folderKey, folder);
        sync->start();
        return sync;
    }

private Q_SLOTS:
    void init()
    {
        clock.wall = QDateTime(QDate(2027, 1, 1), QTime(12, 0), QTimeZone::utc());
        defaults = MemoryDefaults{};
    }

    // A name is the host made safe plus 8 hex digits of the salted id: never the id,
    // never a path, the same each time, different for different ids.
    void machineNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("hostPart");
        QTest::newRow("plain") << "desk"
                               << "desk";
        QTest::newRow("dots and dashes kept") << "my-box.local_1"
                                              << "my-box.local_1";
        QTest::newRow("blank and slash") << "my laptop/2"
                                         << "my-laptop-2";
        QTest::newRow("climbing out") << "../../etc/passwd"
                                      << "-..-etc-passwd";
        QTest::newRow("leading dots") << "..hidden"
                                      << "hidden";
        QTest::newRow("non-ASCII") << QStringLiteral("ноутбук") << "-------";
        QTest::newRow("empty") << ""
                               << "computer";
        QTest::newRow("too long") << QString(100, u'x') << QString(48, u'x');
    }
    void machineNames()
    {
        QFETCH(QString, host);
        QFETCH(QString, hostPart);
        const QByteArray id = "0123456789abcdef0123456789abcdef";
        const QString name = machinefile::machineName(host, id + '\n');
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^%1-[0-9a-f]{8}$").arg(QRegularExpression::escape(hostPart)))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QVERIFY(!name.contains(QString::fromLatin1(id.left(8))));
        QCOMPARE(machinefile::machineName(host, id), name);
        QVERIFY(machinefile::machineName(host, "fedcba9876543210fedcba9876543210") != name);
        // The name it makes is one the folder's reader takes as a machine.
        const machinefile::Name read = machinefile::classify(name + QStringLiteral(".json"));
        QCOMPARE(read.kind, machinefile::Kind::Machine);
        QCOMPARE(read.machine, name);
    }

    // What a file in the folder is, by its name alone.
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<machinefile::Kind>("kind");
        QTest::addColumn<QString>("machine");
        using K = machinefile::Kind;
        QTest::newRow("machine") << "laptop-0a1b2c3d.json" << K::Machine << "laptop-0a1b2c3d";
        QTest::newRow("syncthing conflict")
            << "laptop-0a1b2c3d.sync-conflict-20270101-120000-ABCDEFG.json" << K::Conflict
            << "laptop-0a1b2c3d";
        QTest::newRow("nextcloud conflict")
            << "laptop-0a1b2c3d (conflicted copy 2027-01-01 120000).json" << K::Conflict
            << "laptop-0a1b2c3d";
        QTest::newRow("dropbox conflict")
            << "laptop-0a1b2c3d (Ann's conflicted copy 2027-01-01).json" << K::Conflict
            << "laptop-0a1b2c3d";
        QTest::newRow("owncloud conflict")
            << "laptop-0a1b2c3d_conflict-20270101-120000.json" << K::Conflict << "laptop-0a1b2c3d";
        QTest::newRow("syncthing temporary")
            << ".syncthing.laptop-0a1b2c3d.json.tmp" << K::Temporary << "";
        QTest::newRow("syncthing temporary, Windows")
            << "~syncthing~laptop-0a1b2c3d.json.tmp" << K::Temporary << "";
        QTest::newRow("partial download") << "laptop-0a1b2c3d.json.part" << K::Temporary << "";
        QTest::newRow("our own write in progress") << "desk-1a2b3c4d.json.Ab12Cd" << K::Other << "";
        QTest::newRow("not json") << "notes.txt" << K::Other << "";
        QTest::newRow("blank in name") << "my laptop.json" << K::Unnamed << "";
        QTest::newRow("hidden") << ".laptop.json" << K::Unnamed << "";
        QTest::newRow("only the extension") << ".json" << K::Unnamed << "";
        QTest::newRow("non-ASCII") << QStringLiteral("ноутбук.json") << K::Unnamed << "";
        QTest::newRow("conflict of an unsafe name")
            << "a b.sync-conflict-20270101-120000-ABCDEFG.json" << K::Unnamed << "";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(machinefile::Kind, kind);
        QFETCH(QString, machine);
        const machinefile::Name got = machinefile::classify(name);
        QCOMPARE(got.kind, kind);
        QCOMPARE(got.machine, machine);
    }

    // A file is taken whole or not at all, by the rule an import follows.
    void contents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<machinefile::Refusal>("refusal");
        QTest::addColumn<QString>("why");
        using R = machinefile::Refusal;
        QTest::newRow("good") << fileWith("laptop-0a1b2c3d", 812.5) << R::None << "";
        QTest::newRow("broken JSON")
            << QByteArray("{\"format\": ") << R::Broken << "not valid JSON";
        QTest::newRow("an array") << QByteArray("[]") << R::Broken << "not a Roamwise machine";
        QTest::newRow("another format")
            << QByteArray(R"({"format":"x","version":1,"metersByDay":{}})") << R::Broken
            << "not a Roamwise machine";
        QTest::newRow("newer version")
            << fileWith("laptop-0a1b2c3d", 1, 0, 2) << R::Newer << "newer Roamwise (version 2";
        QTest::newRow("version 0")
            << fileWith("laptop-0a1b2c3d", 1, 0, 0) << R::Broken << "not a version number";
        QTest::newRow("a version past any integer")
            << QByteArray(R"({"format":"roamwise-machine","version":1e63,"metersByDay":{}})")
            << R::Newer << "newer Roamwise";
        QTest::newRow("a fraction of a version")
            << QByteArray(R"({"format":"roamwise-machine","version":1.5,"metersByDay":{}})")
            << R::Broken << "not a version number";
        QTest::newRow("hours without their day")
            << QByteArray(
                   R"({"format":"roamwise-machine","version":1,"updated":1800000000,)"
                   R"("metersByDay":{},"metersByHour":{"2027-01-01":[0,0,0,0,0,0,0,0,0,812.5]}})")
            << R::None << "";
        QTest::newRow("version as text")
            << QByteArray(R"({"format":"roamwise-machine","version":"1","metersByDay":{}})")
            << R::Broken << "not a version number";
        QTest::newRow("no day table") << QByteArray(R"({"format":"roamwise-machine","version":1})")
                                      << R::Broken << "metersByDay";
        QTest::newRow("a day past the bound") << fileWith("x-0a1b2c3d", 2e7) << R::Broken
                                              << "more metres than a pointer travels in a day";
        QTest::newRow("negative day")
            << fileWith("x-0a1b2c3d", -1) << R::Broken << "not a number of metres";
        QTest::newRow("an hour past the bound")
            << QByteArray(R"({"format":"roamwise-machine","version":1,"metersByDay":{},)"
                          R"("metersByHour":{"2027-01-01":[500000]}})")
            << R::Broken << "in an hour";
        QTest::newRow("not a day key")
            << QByteArray(R"({"format":"roamwise-machine","version":1,"metersByDay":{"soon":1}})")
            << R::Broken << "not a day";
    }
    void contents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(machinefile::Refusal, refusal);
        QFETCH(QString, why);
        QString said;
        machinefile::Refusal got = machinefile::Refusal::Broken;
        const std::optional<machinefile::Content> content = machinefile::decode(bytes, &said, &got);
        QCOMPARE(got, refusal);
        QCOMPARE(content.has_value(), refusal == machinefile::Refusal::None);
        QVERIFY2(said.contains(why), qPrintable(said));
        if (content) {
            QCOMPARE(content->history.days.value(day), 812.5);
            QCOMPARE(content->history.hours.value(day)[9], 812.5);
            QCOMPARE(content->updated, 1'800'000'000);
        }
    }

    // This computer's file: written at a save that changed the history, or when a
    // write is due; holds the tables and nothing of the machine id.
    void writesOwnFile()
    {
        QTemporaryDir dir;
        const auto sync = make(dir.path());
        const QString path = dir.filePath(QStringLiteral("Roamwise/") + self + ".json");
        History own;
        own.days.insert(day, 42.5);
        sync->saved(own, false); // due: the folder is new
        const std::optional<machinefile::Content> written =
            machinefile::decode(fileBytes(path), nullptr);
        QVERIFY(written);
        QCOMPARE(written->history, own);
        QCOMPARE(written->updated, clock.wall.toSecsSinceEpoch());
        const QJsonObject object = QJsonDocument::fromJson(fileBytes(path)).object();
        QCOMPARE(object.value("machine").toString(), self);
        QCOMPARE(object.keys(), QStringList({"format", "host", "machine", "metersByDay",
                                             "metersByHour", "updated", "version"}));

        // Nothing changed and nothing due: no write.
        QFile::remove(path);
        sync->saved(own, false);
        QVERIFY(!QFile::exists(path));
        own.days[day] = 50;
        sync->saved(own, true);
        QCOMPARE(machinefile::decode(fileBytes(path), nullptr)->history.days.value(day), 50.0);
        QVERIFY(sync->problem().isEmpty());
    }

    // The others, read as they are: a conflict copy counts as its machine by the
    // larger value of each day; what is passed over is told once; this computer's
    // own copies are not counted again; no file of theirs is written or moved.
    void readsOthers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Roamwise"));
        const QMap<QString, QByteArray> files = {
            {"laptop-0a1b2c3d.json", fileWith("laptop-0a1b2c3d", 100, 5)},
            {"laptop-0a1b2c3d.sync-conflict-20270101-110000-ABCDEFG.json",
             fileWith("laptop-0a1b2c3d", 80, 9)},
            {"tablet-99999999.json", fileWith("tablet-99999999", 7)},
            {self + ".sync-conflict-20270101-110000-ABCDEFG.json", fileWith(self, 1000)},
            {"broken-00000000.json", "{oops"},
            {"\x1b]0;owned\x07.json", "{}"},
            {"future-00000000.json", fileWith("future-00000000", 1, 0, 2)},
            {".syncthing.tablet-99999999.json.tmp", "{"},
            // The name in the file is not the one that counts: the file's name is.
            {"mallory-00000000.json", fileWith("../../" + self, 3)},
        };
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            put(folder + u'/' + it.key(), it.value());

        QStringList lines;
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        sync->log = [&lines](const QString& line) { lines.append(line); };
        defaults.values.insert(SyncFolder::folderKey, dir.path());
        sync->start();

        QCOMPARE(sync->others().keys(),
                 QStringList({"laptop-0a1b2c3d", "mallory-00000000", "tablet-99999999"}));
        QCOMPARE(sync->others().value("laptop-0a1b2c3d").history.days.value(day), 100.0);
        QCOMPARE(sync->others().value("laptop-0a1b2c3d").history.days.value(otherDay), 9.0);
        QCOMPARE(sync->othersOn(day), 100.0 + 7 + 3);
        History own;
        own.days.insert(day, 1.5);
        QCOMPARE(sync->withOthers(own).days.value(day), 111.5);
        QCOMPARE(sync->withOthers(own).hours.value(day)[9], 110.0);

        for (const char* name :
             {"broken-00000000.json", "future-00000000.json", ".syncthing.tablet-99999999.json.tmp",
              "desk-1a2b3c4d.sync-conflict"}) {
            QCOMPARE(lines.filter(QLatin1String(name)).size(), 1);
            QVERIFY(lines.filter(QLatin1String(name)).first().contains("passed over"));
        }
        // A name someone else chose reaches the terminal without its escapes.
        QCOMPARE(lines.filter("?]0;owned?.json").size(), 1);
        QVERIFY(lines.filter(QChar(0x1b)).isEmpty());
        // Looking again tells nothing new.
        const qsizetype told = lines.size();
        sync->rescan();
        QCOMPARE(lines.size(), told);

        sync->saved(own, true);
        QDir roamwise(folder);
        QStringList expected = files.keys();
        expected.append(self + ".json");
        expected.sort();
        QCOMPARE(roamwise.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(fileBytes(folder + u'/' + it.key()), it.value());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("desk-1a2b3c4d.json"))));
    }

    // A change in the folder is seen by the watcher, without asking.
    void watchesChanges()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Roamwise"));
        QDir().mkpath(folder);
        const auto sync = make(dir.path());
        QSignalSpy changed(sync.get(), &SyncFolder::othersChanged);
        // A sync tool writes aside and renames into place.
        put(folder + "/.syncthing.laptop-0a1b2c3d.json.tmp", fileWith("laptop-0a1b2c3d", 10));
        QVERIFY(QFile::rename(folder + "/.syncthing.laptop-0a1b2c3d.json.tmp",
                              folder + "/laptop-0a1b2c3d.json"));
        QTRY_COMPARE(sync->othersOn(day), 10.0);
        // Written in place by something else.
        put(folder + "/laptop-0a1b2c3d.json", fileWith("laptop-0a1b2c3d", 20.25));
        QTRY_COMPARE(sync->othersOn(day), 20.25);
        // Broken now: the computer is gone from the totals, and back when mended.
        put(folder + "/laptop-0a1b2c3d.json", "{");
        QTRY_COMPARE(sync->othersOn(day), 0.0);
        put(folder + "/laptop-0a1b2c3d.json", fileWith("laptop-0a1b2c3d", 30));
        QTRY_COMPARE(sync->othersOn(day), 30.0);
        QFile::remove(folder + "/laptop-0a1b2c3d.json");
        QTRY_COMPARE(sync->others().size(), 0);
        QVERIFY(changed.size() >= 5);
    }

    // Anyone who can write into the folder can compute this computer's file name
    // and plant a link there, or make the subfolder a link: the write never goes
    // through one. A link at the name is replaced by the file, a link's target
    // is left as it was, nothing is made where a dangling link points, and a
    // subfolder that is a link or another user's is refused, said in the
    // problem and the log, with nothing written.
    void neverWritesThroughALink_data()
    {
        QTest::addColumn<Plant>("plant");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a link to a file at the name") << Plant::LinkToFile << "";
        QTest::newRow("a dangling link at the name") << Plant::DanglingLink << "";
        QTest::newRow("the subfolder a link") << Plant::LinkedSubfolder << "is a symbolic link";
        QTest::newRow("the subfolder another user's")
            << Plant::OthersSubfolder << "belongs to another user";
    }
    void neverWritesThroughALink()
    {
        QFETCH(Plant, plant);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString share = dir.filePath("share");
        const QString folder = share + "/Roamwise";
        const QString own = folder + u'/' + self + ".json";
        const QString precious = dir.filePath("precious.txt");
        const QString planted = dir.filePath("autostart/planted.desktop");
        const QString elsewhere = dir.filePath("elsewhere");
        put(precious, "precious\n");
        QDir().mkpath(dir.filePath("autostart"));
        QDir().mkpath(elsewhere);
        QDir().mkpath(share);
        switch (plant) {
        case Plant::LinkToFile:
            QDir().mkpath(folder);
            QVERIFY(link(precious, own));
            break;
        case Plant::DanglingLink:
            QDir().mkpath(folder);
            QVERIFY(link(planted, own));
            break;
        case Plant::LinkedSubfolder:
            QVERIFY(link(elsewhere, folder));
            break;
        case Plant::OthersSubfolder:
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QDir().mkpath(folder);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            break;
        }
        QStringList lines;
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        sync->log = [&lines](const QString& line) { lines.append(line); };
        defaults.values.insert(SyncFolder::folderKey, share);
        sync->start();
        History history;
        history.days.insert(day, 42.5);
        sync->saved(history, true);

        QCOMPARE(fileBytes(precious), QByteArray("precious\n"));
        QVERIFY(!QFileInfo::exists(planted) && !isLink(planted));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        if (problem.isEmpty()) {
            QVERIFY2(sync->problem().isEmpty(), qPrintable(sync->problem()));
            QVERIFY(!isLink(own));
            const std::optional<machinefile::Content> written =
                machinefile::decode(fileBytes(own), nullptr);
            QVERIFY(written);
            QCOMPARE(written->history, history);
            // Nothing left beside it but the file.
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{self + ".json"});
        } else {
            QVERIFY2(sync->problem().contains(problem), qPrintable(sync->problem()));
            QVERIFY(!lines.filter(problem).isEmpty());
            QVERIFY(!QFileInfo::exists(own) || plant == Plant::LinkedSubfolder);
        }
    }

    // Only regular files are read, and only up to the bound: a FIFO would hang
    // the program, a link to /dev/zero or a huge sparse file fill its memory, a
    // link to a good file elsewhere brings in what is not the folder's. Each is
    // passed over with its line, and the good file beside it still counts.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a FIFO") << "fifo"
                                << "is a pipe, not a file";
        QTest::newRow("a link to /dev/zero") << "zero"
                                             << "is a symbolic link, not a file";
        QTest::newRow("a link to a good file") << "link"
                                               << "is a symbolic link, not a file";
        QTest::newRow("a dangling link") << "dangling"
                                         << "is a symbolic link, not a file";
        QTest::newRow("a folder") << "folder"
                                  << "is a folder, not a file";
        QTest::newRow("2 GB, sparse") << "sparse"
                                      << "is larger than 4 MiB";
        QTest::newRow("a byte past the bound") << "bound"
                                               << "is larger than 4 MiB";
    }
    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Roamwise"));
        put(folder + "/tablet-99999999.json", fileWith("tablet-99999999", 7));
        const QString name = kind + "-00000000.json";
        const QString path = folder + u'/' + name;
        const QByteArray good = fileWith(kind + "-00000000", 5);
        put(dir.filePath("good.json"), good);
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "zero") {
            QVERIFY(link("/dev/zero", path));
        } else if (kind == "link") {
            QVERIFY(link(dir.filePath("good.json"), path));
        } else if (kind == "dangling") {
            QVERIFY(link(dir.filePath("nothing.json"), path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Good JSON, but too much of it: spaces before the end, or a sparse
            // end of NUL bytes the disk does not hold.
            const qint64 size = kind == "sparse" ? qint64(2) << 30 : machinefile::maxFileBytes + 1;
            QByteArray bytes = good;
            if (kind == "bound")
                bytes.insert(bytes.size() - 1, QByteArray(qsizetype(size - good.size()), ' '));
            put(path, bytes);
            QVERIFY(::truncate(QFile::encodeName(path).constData(), size) == 0);
        }
        QStringList lines;
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        sync->log = [&lines](const QString& line) { lines.append(line); };
        defaults.values.insert(SyncFolder::folderKey, dir.path());
        sync->start();
        QCOMPARE(sync->others().keys(), QStringList{"tablet-99999999"});
        QCOMPARE(sync->othersOn(day), 7.0);
        const QStringList told = lines.filter(name);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(said) && told.first().contains("passed over"),
                 qPrintable(told.first()));
    }

    // Days are taken from the first a history may hold to tomorrow by this
    // computer's clock: a day after that, or a far one, is passed over with a
    // line and the file's other days still count.
    void daysFromFirstToTomorrow_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("taken");
        // The clock stands at 2027-01-01 12:00 UTC.
        QTest::newRow("today") << "2027-01-01" << true;
        QTest::newRow("tomorrow") << "2027-01-02" << true;
        QTest::newRow("the first day") << "1970-01-01" << true;
        QTest::newRow("the day after tomorrow") << "2027-01-03" << false;
        QTest::newRow("the day before the first") << "1969-12-31" << false;
        QTest::newRow("year 1") << "0001-01-01" << false;
        QTest::newRow("year 9999") << "9999-12-31" << false;
    }
    void daysFromFirstToTomorrow()
    {
        QFETCH(QString, other);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        HourSlots hours{};
        hours[3] = 2;
        History h;
        h.days.insert(otherDay, 9);
        h.days.insert(other, 4);
        h.hours.insert(other, hours);
        put(dir.filePath("Roamwise/laptop-0a1b2c3d.json"),
            machinefile::encode("laptop-0a1b2c3d", "laptop", 1'800'000'000, h));
        QStringList lines;
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        sync->log = [&lines](const QString& line) { lines.append(line); };
        defaults.values.insert(SyncFolder::folderKey, dir.path());
        sync->start();
        const History read = sync->others().value("laptop-0a1b2c3d").history;
        QCOMPARE(read.days.value(otherDay), 9.0);
        QCOMPARE(read.days.contains(other), taken);
        QCOMPARE(read.hours.contains(other), taken);
        const QStringList told = lines.filter("laptop-0a1b2c3d.json");
        QCOMPARE(told.size(), taken ? 0 : 1);
        if (!taken)
            QVERIFY2(told.first().contains("2 entries of days outside 1970-01-01 to 2027-01-02") &&
                         told.first().contains(other),
                     qPrintable(told.first()));
    }

    // A folder of many computers costs one watch and a bounded number of reads:
    // the first computers' own files by name, then conflict copies, are read up
    // to the cap, and the log names those left out.
    void manyComputers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Roamwise"));
        const int computers = 150;
        for (int i = 0; i < computers; ++i) {
            const QString machine = QStringLiteral("m%1-00000000").arg(i, 4, 10, QLatin1Char('0'));
            put(folder + u'/' + machine + ".json", fileWith(machine, 1));
        }
        put(folder + "/m0000-00000000.sync-conflict-20270101-110000-ABCDEFG.json",
            fileWith("m0000-00000000", 50));
        const int before = inotifyWatches();
        QStringList lines;
        auto sync = std::make_unique<SyncFolder>(clock, defaults);
        sync->setIdentity(self, QStringLiteral("desk"));
        sync->log = [&lines](const QString& line) { lines.append(line); };
        defaults.values.insert(SyncFolder::folderKey, dir.path());
        sync->start();
        QCOMPARE(inotifyWatches() - before, 1);
        QCOMPARE(sync->others().size(), SyncFolder::maxFilesRead);
        QCOMPARE(sync->others().firstKey(), "m0000-00000000");
        QCOMPARE(sync->others().lastKey(),
                 QStringLiteral("m%1-00000000")
                     .arg(SyncFolder::maxFilesRead - 1, 4, 10, QLatin1Char('0')));
        const QStringList told = lines.filter("left out");
        QCOMPARE(told.size(), 1);
        const qsizetype left = computers + 1 - SyncFolder::maxFilesRead;
        QVERIFY2(told.first().contains(QStringLiteral("%1 files").arg(left)) &&
                     told.first().contains(
                         QStringLiteral("m%1-00000000.json")
                             .arg(SyncFolder::maxFilesRead, 4, 10, QLatin1Char('0'))) &&
                     told.first().contains(QStringLiteral("and %1 more").arg(left - 5)),
                 qPrintable(told.first()));
    }

    // A computer whose file changes every 100 ms never lets the folder settle:
    // a new computer is still counted within the longest wait, not once the
    // other one stops.
    void busyFolderIsReadAnyway()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Roamwise"));
        put(folder + "/busy-00000000.json", fileWith("busy-00000000", 1));
        const auto sync = make(dir.path());
        QCOMPARE(sync->others().size(), 1);
        QElapsedTimer churn;
        churn.start();
        put(folder + "/new-00000000.json", fileWith("new-00000000", 2));
        bool counted = false;
        // Long past the longest wait, and changing throughout.
        for (int n = 0; churn.elapsed() < 3 * SyncFolder::longestWaitMs && !counted; ++n) {
            put(folder + "/busy-00000000.json", fileWith("busy-00000000", 1 + n % 2));
            QTest::qWait(100);
            counted = sync->others().contains("new-00000000");
        }
        QVERIFY2(counted, "a new computer was not counted while another one kept writing");
    }

    // A folder that is missing or cannot take the file: said once, never made,
    // and written again once it can be.
    void problems()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("unmounted"));
        QStringList lines;
        auto sync = make(missing);
        sync->log = [&lines](const QString& line) { lines.append(line); };
        QSignalSpy problem(sync.get(), &SyncFolder::problemChanged);
        History own;
        own.days.insert(day, 3);
        sync->saved(own, true);
        QVERIFY(sync->problem().contains("missing"));
        sync->saved(own, true);
        QCOMPARE(problem.size(), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(!QFileInfo::exists(missing));

        // The subfolder's place taken by a file: the write fails.
        QDir().mkpath(missing);
        put(missing + "/Roamwise", "not a folder");
        sync->saved(own, false);
        QVERIFY(!sync->problem().isEmpty());
        QVERIFY(!sync->problem().contains("missing"));
        QFile::remove(missing + "/Roamwise");
        // Due after the failure, even with nothing new to write.
        sync->saved(own, false);
        QVERIFY(sync->problem().isEmpty());
        QVERIFY(QFile::exists(missing + "/Roamwise/" + self + ".json"));
        QVERIFY(lines.last().contains("written again"));
    }

    // The setting: absolute paths only, kept in the defaults, removed when off.
    void setting()
    {
        SyncFolder sync(clock, defaults);
        QVERIFY(sync.setFolder("/media/share/../sync/").isEmpty());
        QCOMPARE(defaults.disk.value(SyncFolder::folderKey).toString(), "/media/sync");
        QCOMPARE(sync.folder(), "/media/sync");
        QVERIFY(sync.setFolder({}).isEmpty());
        QVERIFY(!defaults.disk.contains(SyncFolder::folderKey));
        QVERIFY(sync.folder().isEmpty());
    }

    // A path that cannot be a folder is refused with a reason, nothing stored;
    // the same written into the file by hand is not taken either. What goes to
    // the log and the bus later holds nothing that works a terminal.
    void settingRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("relative") << "relative/path"
                                  << "not an absolute path";
        QTest::newRow("longer than a path may be")
            << "/" + QString(4095, u'a') << "longer than a path may be";
        QTest::newRow("4 MB") << "/" + QString(4 << 20, u'a') << "longer than a path may be";
        QTest::newRow("an escape sequence") << "/media/\x1b]0;owned\x07sync"
                                            << "control characters";
        QTest::newRow("a line break") << "/media/sync\nroamwise: all is well"
                                      << "control characters";
        QTest::newRow("DEL") << "/media/sync\x7f"
                             << "control characters";
    }
    void settingRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, why);
        SyncFolder sync(clock, defaults);
        const QString said = sync.setFolder(path);
        QVERIFY2(said.contains(why), qPrintable(said.left(200)));
        QVERIFY(said.size() < 200);
        QVERIFY(std::none_of(said.begin(), said.end(),
                             [](QChar c) { return c.category() == QChar::Other_Control; }));
        QVERIFY(!defaults.values.contains(SyncFolder::folderKey));
        QVERIFY(sync.folder().isEmpty());
        defaults.values.insert(SyncFolder::folderKey, path);
        sync.start();
        QVERIFY(sync.folder().isEmpty());
    }

    // The store's history stays its own: the others' figures sit beside it.
    void storeUntouched()
    {
        QTemporaryDir dir;
        put(dir.filePath("Roamwise/laptop-0a1b2c3d.json"), fileWith("laptop-0a1b2c3d", 500));
        Store store(clock, defaults, QTimeZone::utc(), dir.filePath("history.json"));
        const auto sync = make(dir.path());
        store.afterSave = [&](bool wrote) { sync->saved({store.days, store.hours}, wrote); };
        store.pending = 12;
        store.save();
        QCOMPARE(store.days.value(day), 12.0);
        QCOMPARE(defaults.disk.value("metersByDay").toObject().value(day).toDouble(), 12.0);
        QCOMPARE(machinefile::decode(fileBytes(dir.filePath("Roamwise/" + self + ".json")), nullptr)
                     ->history.days.value(day),
                 12.0);
        QCOMPARE(sync->othersOn(day), 500.0);
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
