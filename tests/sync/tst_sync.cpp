#include "fakes.h"
#include "logic/store/store.h"
#include "logic/sync/machinefile.h"
#include "logic/sync/syncfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

Q_DECLARE_METATYPE(machinefile::Kind)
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
        QVERIFY(!sync.setFolder("relative/path").isEmpty());
        QVERIFY(!defaults.values.contains(SyncFolder::folderKey));
        QVERIFY(sync.setFolder("/media/share/../sync/").isEmpty());
        QCOMPARE(defaults.disk.value(SyncFolder::folderKey).toString(), "/media/sync");
        QCOMPARE(sync.folder(), "/media/sync");
        QVERIFY(sync.setFolder({}).isEmpty());
        QVERIFY(!defaults.disk.contains(SyncFolder::folderKey));
        QVERIFY(sync.folder().isEmpty());
        // A relative path written into the file by hand is not taken.
        defaults.values.insert(SyncFolder::folderKey, "sync");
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
