#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestDefaults : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Roamwise/defaults.json")); }

    void put(const QByteArray& bytes)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("Roamwise")));
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList folder() const
    {
        return QDir(dir.filePath(QStringLiteral("Roamwise"))).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init() { QDir(dir.filePath(QStringLiteral("Roamwise"))).removeRecursively(); }

    void valuesSurviveARestart()
    {
        {
            JsonFileDefaults d(path());
            QVERIFY(!d.contains("metersByDay"));
            d.setValue("metersByDay", QJsonObject{{"2025-03-07", 1234.5}});
            d.setValue("lang", "ru");
            QVERIFY(d.flush());
        }
        JsonFileDefaults again(path());
        QCOMPARE(again.value("metersByDay").toObject().value("2025-03-07").toDouble(), 1234.5);
        QCOMPARE(again.value("lang").toString(), QStringLiteral("ru"));
        // Nothing but the file itself: the temporary it was written through is gone.
        QCOMPARE(folder(), QStringList{"defaults.json"});
    }

    // A write cut short by a kill or a power cut may leave its temporary file
    // beside the real one; the next start clears those and nothing else.
    void leftoverTemporariesAreCleared()
    {
        put(R"({"lang":"ru"})");
        for (const char* name : {"defaults.json.a1B2c3", "defaults.json.zzzzzz",
                                 "defaults.json.corrupt-20250307T100000Z", "defaults.json.bak",
                                 "defaults.json.a1B2c", "other.json.a1B2c3"}) {
            QFile f(dir.filePath(QStringLiteral("Roamwise/") + QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        JsonFileDefaults d(path());
        QCOMPARE(d.value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(folder(),
                 (QStringList{"defaults.json", "defaults.json.a1B2c", "defaults.json.bak",
                              "defaults.json.corrupt-20250307T100000Z", "other.json.a1B2c3"}));
    }

    // What a person might recover is never written over: an unreadable file is
    // renamed aside, byte for byte, and the program goes on as with no file.
    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("torn write") << QByteArray(R"({"metersByDay": {"2025-03-07": 12)");
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10);
        QTest::newRow("an array, not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty file") << QByteArray("");
    }
    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, bytes);
        put(bytes);

        JsonFileDefaults d(path());
        QVERIFY(!d.contains("metersByDay"));
        const QStringList files = folder();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].startsWith("defaults.json.corrupt-"), qPrintable(files[0]));
        QCOMPARE(d.movedAside(), dir.filePath("Roamwise/" + files[0]));
        QFile aside(dir.filePath("Roamwise/" + files[0]));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);

        d.setValue("lang", "en");
        QVERIFY(d.flush());
        QCOMPARE(folder().size(), 2);
        JsonFileDefaults again(path());
        QCOMPARE(again.value("lang").toString(), QStringLiteral("en"));
    }

    // One member that cannot be read costs only itself: it is named with why,
    // every other member is read, the file stays as it was until a copy of it
    // is kept beside it, and the next write goes without that member.
    void unreadableMemberCostsOnlyItself_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("named");
        // Past what Qt's parser takes (1024 levels), whatever is inside.
        const QByteArray deep = QByteArray(3000, '[') + QByteArray(3000, ']');
        QTest::newRow("list nested too deeply")
            << deep << QStringLiteral("metersByHour is nested too deeply to be read");
        QTest::newRow("table nested too deeply")
            << "{\"2025-03-07\": " + QByteArray("{\"a\": ").repeated(2000) + "1" +
                   QByteArray(2001, '}')
            << QStringLiteral("metersByHour is nested too deeply to be read");
        QTest::newRow("broken inside") << QByteArray(R"({"2025-03-07": [1, 2,, 3]})")
                                       << QStringLiteral("metersByHour could not be read");
        QTest::newRow("a word that is no JSON")
            << QByteArray("tru") << QStringLiteral("metersByHour could not be read");
    }
    void unreadableMemberCostsOnlyItself()
    {
        QFETCH(QByteArray, member);
        QFETCH(QString, named);
        const QByteArray bytes =
            R"({"lang": "ru", "metersByHour": )" + member +
            R"(, "metersByDay": {"2025-03-07": 12.5}, "achievementsSeen": ["a"]})";
        put(bytes);

        {
            JsonFileDefaults d(path());
            QCOMPARE(d.unreadable().size(), 1);
            QVERIFY2(d.unreadable().first().startsWith(named), qPrintable(d.unreadable().first()));
            QVERIFY(!d.contains("metersByHour"));
            QCOMPARE(d.value("lang").toString(), QStringLiteral("ru"));
            QCOMPARE(d.value("metersByDay").toObject().value("2025-03-07").toDouble(), 12.5);
            QCOMPARE(d.value("achievementsSeen").toArray().size(), 1);
            QCOMPARE(folder(), QStringList{"defaults.json"});

            // A write before anyone kept a copy keeps one first.
            d.setValue("lang", "en");
            QVERIFY(d.flush());
        }
        const QStringList files = folder();
        QCOMPARE(files.size(), 2);
        QFile aside(dir.filePath("Roamwise/" + files[1]));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);
        JsonFileDefaults again(path());
        QVERIFY(again.unreadable().isEmpty());
        QCOMPARE(again.value("lang").toString(), QStringLiteral("en"));
        QCOMPARE(again.value("metersByDay").toObject().value("2025-03-07").toDouble(), 12.5);
    }

    // Once a copy is kept, what could not be read is safe in it: the next flush
    // writes the rest, even with nothing else changed, and keeps no second copy.
    void keptCopyLetsTheRestBeWritten()
    {
        const QByteArray bytes = R"({"lang": "ru", "metersByDay": )" + QByteArray(2000, '[') +
                                 QByteArray(2000, ']') + "}";
        put(bytes);
        JsonFileDefaults d(path());
        const QString kept = d.keepCopy();
        QVERIFY(!kept.isEmpty());
        QVERIFY(d.flush());
        QCOMPARE(folder().size(), 2);
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("metersByDay"));
        QVERIFY(JsonFileDefaults(path()).unreadable().isEmpty());
    }

    // A copy of the file as it is now goes beside it, byte for byte, under a name
    // of its own each time; the file itself is left as it is.
    void keptCopyIsBesideTheFile()
    {
        const QByteArray bytes = R"({"metersByDay": {"2025-03-07": 1e308}})";
        put(bytes);
        JsonFileDefaults d(path());
        const QString kept = d.keepCopy();
        QVERIFY2(QFileInfo(kept).fileName().startsWith("defaults.json.corrupt-"), qPrintable(kept));
        for (const QString& file : {kept, path()}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
        QVERIFY(d.keepCopy() != kept);
        QCOMPARE(folder().size(), 3);
        QFile::remove(path());
        QCOMPARE(JsonFileDefaults(path()).keepCopy(), QString());
    }

    // The copy is as private as the file: a user who made the file readable by
    // nobody else finds no copy of it readable by others, whatever the umask.
    void keptCopyHasTheFilesMode_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("private") << 0600u;
        QTest::newRow("read-only, private") << 0400u;
        QTest::newRow("for the group") << 0640u;
        QTest::newRow("for everyone") << 0644u;
    }
    void keptCopyHasTheFilesMode()
    {
        QFETCH(uint, mode);
        put(R"({"metersByDay": {"2025-03-07": 1e308}})");
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), mode) == 0);
        const mode_t umask = ::umask(022);
        JsonFileDefaults d(path());
        const QString kept = d.keepCopy();
        ::umask(umask);
        struct stat st = {};
        QVERIFY(!kept.isEmpty() && ::stat(QFile::encodeName(kept).constData(), &st) == 0);
        QCOMPARE(uint(st.st_mode & 07777), mode);
    }

    // A write that fails reports it, keeps the change, and a later flush delivers it.
    void failedWriteIsKeptForLater()
    {
        // A file where the folder should be: nothing can be created under it.
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        {
            QFile f(blocked);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString target = blocked + QStringLiteral("/defaults.json");
        JsonFileDefaults d(target);
        d.setValue("metersByDay", QJsonObject{{"2025-03-07", 5.0}});
        QVERIFY(!d.flush());
        d.synchronize(); // must not drop the unwritten change by re-reading
        QCOMPARE(d.value("metersByDay").toObject().value("2025-03-07").toDouble(), 5.0);

        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(d.flush());
        JsonFileDefaults again(target);
        QCOMPARE(again.value("metersByDay").toObject().value("2025-03-07").toDouble(), 5.0);
    }

    void synchronizeReadsWhatOthersWrote()
    {
        JsonFileDefaults d(path());
        d.setValue("lang", "en");
        QVERIFY(d.flush());
        put(R"({"lang": "ru", "liveCursor": false})");
        d.synchronize();
        QCOMPARE(d.value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(d.value("liveCursor").toBool(true), false);
    }

    void removeDeletesTheKey()
    {
        JsonFileDefaults d(path());
        d.setValue("lang", "en");
        d.remove("lang");
        QVERIFY(d.flush());
        QVERIFY(!JsonFileDefaults(path()).contains("lang"));
    }
};

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
