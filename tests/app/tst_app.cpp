#include "app/app.h"
#include "app/loginitem.h"
#include "fakes.h"
#include "logic/language/language.h"
#include "logic/sync/machinefile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>

static const QTimeZone berlin("Europe/Berlin");

class TestApp : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Declared before the pointer, which is constructed with it; members are initialised in the
    // order of declaration.
    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    FakePointer pointer{clock};
    FakePower power;

    QString entryPath() const { return dir.filePath(QStringLiteral("autostart/roamwise.desktop")); }
    // Builds an App that has not been started, so a test can attach a QSignalSpy before start()
    // emits anything. Settings it should find at launch must be in defaults before then. The space
    // in the program path makes the login item tests cover quoting too.
    std::unique_ptr<App> make()
    {
        return std::make_unique<App>(
            Platform{clock, defaults, screens, pointer, power}, berlin,
            dir.filePath(QStringLiteral("history.json")),
            LoginItem(entryPath(), QStringLiteral("/opt/Road Tools/roamwise")));
    }
    // Gives the text of the login entry, or an empty string when the file cannot be opened, so a
    // missing entry fails a contains() check.
    QString entry() const
    {
        QFile f(entryPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void init()
    {
        clock.wall = QDateTime(QDate(2025, 3, 7), QTime(22, 0), berlin);
        defaults = MemoryDefaults{};
        // Without this the program would come up in Russian, since main sets LANGUAGE to ru_RU,
        // and the titles expected in km would not match.
        defaults.values.insert("lang", "en");
        // 600 mm across 2000 points makes 0.3 mm per point. A move from (0, 0) to (300, 400) is
        // 500 points long and so measures 0.15 m.
        screens.list = {{QRectF(0, 0, 2000, 1200), 600}};
        // Both files outlive a single test in the shared directory. A leftover login entry or
        // history would change what the next App finds.
        QFile::remove(entryPath());
        QFile::remove(dir.filePath(QStringLiteral("history.json")));
    }

    // "lang" wins when set ("ru" exactly means Russian); otherwise the first
    // preferred language decides.
    void language_data()
    {
        QTest::addColumn<QJsonValue>("lang");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("russian");

        const QJsonValue none;
        QTest::newRow("lang ru, German desktop")
            << QJsonValue("ru") << QStringList{"de-DE"} << true;
        QTest::newRow("lang RU") << QJsonValue("RU") << QStringList{"ru-RU"} << false;
        QTest::newRow("lang de") << QJsonValue("de") << QStringList{"ru-RU"} << false;
        // A value that is not a string does not count as a choice, so the preferred languages
        // decide. The two rows above hold strings other than "ru", which do count and mean not
        // Russian.
        QTest::newRow("lang not a string") << QJsonValue(1) << QStringList{"ru-RU"} << true;
        QTest::newRow("Russian desktop") << none << QStringList{"ru-RU", "en-US"} << true;
        QTest::newRow("Ukrainian desktop") << none << QStringList{"uk-UA", "ru-RU"} << false;
        QTest::newRow("no preferred languages") << none << QStringList{} << false;
    }
    void language()
    {
        QFETCH(QJsonValue, lang);
        QFETCH(QStringList, preferred);
        QFETCH(bool, russian);
        defaults.values.remove("lang");
        if (!lang.isUndefined())
            defaults.values.insert("lang", lang);
        QCOMPARE(isRU(defaults, preferred), russian);
    }

    // LANGUAGE=ru_RU is set for this whole test program (see main below).
    void languageFromTheDesktop()
    {
        defaults.values.remove("lang");
        // The form without a list asks the desktop itself. On failure the languages Qt reports are
        // printed.
        QVERIFY2(isRU(defaults), qPrintable(QLocale::system().uiLanguages().join(',')));
    }

    void title_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing yet") << 0.0 << "en"
                                     << "0.00 km";
        QTest::newRow("1500 m") << 1500.0 << "en"
                                << "1.50 km";
        // Only the unit is translated; the title keeps the decimal point in Russian.
        QTest::newRow("1500 m in Russian") << 1500.0 << "ru"
                                           << "1.50 км";
        // 12345 m is 12.345 km and is shown as 12.35: the title rounds, where a cut would give
        // 12.34.
        QTest::newRow("rounds half a metre up") << 12345.0 << "en"
                                                << "12.35 km";
    }
    void title()
    {
        QFETCH(double, metres);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        defaults.values.insert("lang", lang);
        auto app = make();
        // Movement that is pending but not yet booked already counts in the title.
        app->store.pending = metres;
        app->updateTitle();
        QCOMPARE(app->title(), title);
    }

    // The other computers reach the title and the menu's first row only with
    // "titleCounts": "all"; the bus's all-computers figures have them either way,
    // and this computer's own history and medals never do.
    void otherComputers()
    {
        QTemporaryDir share;
        History theirs;
        theirs.days.insert("2025-03-07", 2500.0);
        QDir().mkpath(share.filePath("Roamwise"));
        QFile file(share.filePath("Roamwise/laptop-0a1b2c3d.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(machinefile::encode("laptop-0a1b2c3d", "laptop", 0, theirs));
        file.close();
        for (const bool all : {false, true}) {
            defaults = MemoryDefaults{};
            defaults.values.insert("lang", "en");
            QFile::remove(dir.filePath(QStringLiteral("history.json")));
            if (all)
                defaults.values.insert("titleCounts", "all");
            auto app = make();
            app->sync.setIdentity("desk-1a2b3c4d", "desk");
            app->start();
            QVERIFY(app->setSyncFolder(share.path()).isEmpty());
            app->store.pending = 1000;
            app->updateTitle();
            QCOMPARE(app->allTodayMeters(), 3500.0);
            QCOMPARE(app->allTitle(), QStringLiteral("3.50 km"));
            QCOMPARE(app->title(), all ? QStringLiteral("3.50 km") : QStringLiteral("1.00 km"));
            QCOMPARE(app->menuRows().first().title.contains(all ? "3.50" : "1.00"), true);
            app->store.save();
            QCOMPARE(app->store.days.value("2025-03-07"), 1000.0);
            QVERIFY(QFile::exists(share.filePath("Roamwise/desk-1a2b3c4d.json")));
        }
    }

    void titleTouchesTheTrayOnlyWhenItChanges()
    {
        auto app = make();
        QSignalSpy spy(app.get(), &App::titleChanged);
        app->start();
        // start() announces the first title exactly once. The updates below produce the same text
        // and must stay silent.
        QCOMPARE(spy.count(), 1);
        app->updateTitle();
        app->store.pending = 4; // still 0.00 km
        app->updateTitle();
        QCOMPARE(spy.count(), 1);

        app->toggleLang(); // same number, new unit
        QCOMPARE(spy.count(), 2);
        QCOMPARE(app->title(), QStringLiteral("0.00 км"));
        app->toggleLang();
        QCOMPARE(app->title(), QStringLiteral("0.00 km"));
        // Each switch is saved at once; after two of them the stored language is "en" again.
        QCOMPARE(defaults.disk.value("lang").toString(), QStringLiteral("en"));
    }

    void languageSwitchClosesTheWindows()
    {
        auto app = make();
        QSignalSpy spy(app.get(), &App::closeWindowsRequested);
        app->toggleLang();
        QCOMPARE(spy.count(), 1);
    }

    // Opening the program again in its first ten seconds is the launch itself.
    void reopen_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("charts");
        QTest::newRow("5 s after launch") << 5.0 << 0;
        // The limit belongs to the launch: at exactly 10 s no chart is requested yet.
        QTest::newRow("10 s after launch") << 10.0 << 0;
        QTest::newRow("11 s after launch") << 11.0 << 1;
    }
    void reopen()
    {
        QFETCH(double, after);
        QFETCH(int, charts);
        auto app = make();
        QSignalSpy spy(app.get(), &App::chartRequested);
        // The ten seconds are counted on the fake clock, which stands still between make() and
        // start().
        app->start();
        clock.advance(after);
        app->reopen();
        QCOMPARE(spy.count(), charts);
    }

    // Sleep saves; wake books what was pending and starts a new working day,
    // however short the night.
    void sleepAndWake()
    {
        auto app = make();
        app->start();
        app->store.pending = 100;
        power.sleep();
        QCOMPARE(defaults.disk.value("metersByDay").toObject(),
                 QJsonObject({{"2025-03-07", 100.0}}));

        clock.wall = QDateTime(QDate(2025, 3, 8), QTime(0, 30), berlin); // 2.5 h later
        // These 5 m are still pending when the date has already changed. Waking books them before
        // it moves to the new day, so they join the 100 m of 7 March and the title restarts at
        // zero.
        app->store.pending = 5;
        power.wake();
        QCOMPARE(app->store.days.value("2025-03-07"), 105.0);
        QCOMPARE(app->store.key(app->store.dayDate), QStringLiteral("2025-03-08"));
        QCOMPARE(app->title(), QStringLiteral("0.00 km"));

        app->store.pending = 7;
        app->store.commit();
        QCOMPARE(app->store.days.value("2025-03-08"), 7.0);
        // The clock stands at 00:30, so the 7 m land in hour 0 of the new day.
        QCOMPARE(app->store.hours.value("2025-03-08")[0], 7.0);
    }

    // A movement the source still holds for its next batch is made before the
    // program quits or the machine sleeps: it is in what is saved then.
    void heldMovementIsSaved_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("quit") << true;
        QTest::newRow("sleep") << false;
    }

    void heldMovementIsSaved()
    {
        QFETCH(bool, quitting);
        auto app = make();
        app->start();
        // The first position only gives the tracker a starting point; distance is measured from
        // the second one on.
        pointer.move(QPointF(0, 0));
        clock.advance(0.01);
        // The fake source keeps this move back. It reaches the tracker only if quitting or
        // sleeping asks for it before saving; saved the other way round, the 0.15 m would be
        // missing from the stored day.
        pointer.hold(QPointF(300, 400));
        if (quitting)
            app->willTerminate();
        else
            power.sleep();
        QCOMPARE(defaults.disk.value("metersByDay").toObject().value("2025-03-07").toDouble(),
                 0.15);
    }

    void pointerAndDisplaysReachTheTracker()
    {
        auto app = make();
        QSignalSpy today(app.get(), &App::todayChanged);
        app->start();
        pointer.move(QPointF(0, 0));
        clock.advance(2);
        pointer.move(QPointF(300, 400));
        QCOMPARE(app->todayMeters(), 0.15);
        QCOMPARE(today.count(), 2); // the first refresh at 0 m, then the booking

        // The new display reports a width of 0, which means unknown, so it gets the fallback of
        // 0.22 mm per point.
        screens.change({{QRectF(0, 0, 1000, 1000), 0}});
        // -1 stands for no last display: the old position is forgotten, so no distance is measured
        // across the change of layout.
        QCOMPARE(app->tracker.lastIdx, -1);
        QCOMPARE(app->tracker.screens[0].mpp, 0.00022);

        app->willTerminate();
        QCOMPARE(defaults.disk.value("metersByDay").toObject().value("2025-03-07").toDouble(),
                 0.15);
    }

    // A width the user sets measures the next movements on that display, is kept
    // at once, and leaves what was measured before as it was; reset goes back to
    // the reported width. A width nobody could believe, or a display that is not
    // there, is refused and changes nothing.
    void displayWidthFromTheNextMovement()
    {
        screens.list = {{QRectF(0, 0, 2000, 1200), 0, "Main"}};
        auto app = make();
        app->start();
        QSignalSpy changed(app.get(), &App::displaysChanged);
        QCOMPARE(app->displays()[0].source, WidthSource::Fallback);
        pointer.move(QPointF(0, 0));
        pointer.move(QPointF(1000, 0)); // 1000 points at 0.22 mm

        // Both setters answer with a text when they refuse and with an empty string when they
        // succeed. 20 mm is too narrow to believe, and "Other" is not connected.
        QVERIFY(!app->setDisplayWidth("Main", 20).isEmpty());
        QVERIFY(!app->setDisplayWidth("Other", 400).isEmpty());
        // Looks at the values in memory, not only at what was saved: a refusal must leave no trace
        // in either.
        QVERIFY(!defaults.values.contains(displaySizesKey));
        QCOMPARE(changed.count(), 0);

        QCOMPARE(app->setDisplayWidth("Main", 400), QString());
        QCOMPARE(changed.count(), 1);
        // The key joins the display's name with its size in points, so the width is stored for
        // that display at that size.
        QCOMPARE(defaults.disk.value(displaySizesKey).toObject(),
                 (QJsonObject{{"Main-2000x1200", 400.0}}));
        QCOMPARE(app->displays()[0].source, WidthSource::User);
        // 1000 points at the fallback of 0.22 mm are 0.22 m, and the new scale does not touch
        // them.
        QVERIFY(qFuzzyCompare(app->store.today(), 0.22));
        // Adds nothing. Measured from the old position, these 100 points would add 0.02 m and
        // spoil the total of 0.22 + 0.20 = 0.42 m. The new scale is 400 mm over 2000 points, or
        // 0.2 mm each.
        pointer.move(QPointF(1000, 100));  // the first position on the new scale
        pointer.move(QPointF(1000, 1100)); // 1000 points at 0.2 mm
        QVERIFY(qFuzzyCompare(app->todayMeters(), 0.42));

        QCOMPARE(app->resetDisplayWidth("Main"), QString());
        // With its only entry gone, the whole key is removed and no empty object stays behind.
        QVERIFY(!defaults.disk.contains(displaySizesKey));
        QCOMPARE(app->tracker.screens[0].mpp, fallbackMpp);
        QVERIFY(qFuzzyCompare(app->todayMeters(), 0.42));
    }

    void launchRemembersTheItemPosition()
    {
        // The App is destroyed at the end of this statement. The later make() is thus a second
        // launch that finds the same settings.
        make()->start();
        QCOMPARE(defaults.disk.value("NSStatusItem Preferred Position RoamwiseItem").toInt(), 1);
        // A position already stored must survive the launch; the 1 is written only when there is
        // none.
        defaults.values.insert("NSStatusItem Preferred Position RoamwiseItem", 4);
        make()->start();
        QCOMPARE(defaults.disk.value("NSStatusItem Preferred Position RoamwiseItem").toInt(), 4);
    }

    // The first run registers the login item once; the user's removal sticks.
    void loginItemOnFirstRunOnly()
    {
        make()->start();
        QVERIFY(defaults.disk.value("loginItemAutoSet").toBool());
        QVERIFY(entry().contains("\nExec=\"/opt/Road Tools/roamwise\"\n"));
        // A separate LoginItem reads the state back from the file. It needs no program path for
        // that.
        QVERIFY(LoginItem(entryPath(), {}).isEnabled());

        QVERIFY(QFile::remove(entryPath()));
        // The saved loginItemAutoSet is what stops this launch from creating the entry again, not
        // the state of the file.
        make()->start();
        QVERIFY(!QFile::exists(entryPath()));
    }

    void toggleLogin()
    {
        // Marks the first run as done, so start() registers nothing and the toggling begins from
        // off.
        defaults.values.insert("loginItemAutoSet", true);
        auto app = make();
        app->start();
        QVERIFY(!QFile::exists(entryPath()));
        app->toggleLogin();
        QVERIFY(LoginItem(entryPath(), {}).isEnabled());
        app->toggleLogin();
        QVERIFY(!QFile::exists(entryPath()));

        // Switched off by desktop settings: the entry is there but hidden.
        QDir().mkpath(dir.filePath("autostart"));
        QFile f(entryPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nExec=roamwise\nHidden=true\n");
        // Closing writes the buffered text out, so that the LoginItem below reads the complete
        // entry.
        f.close();
        QVERIFY(!LoginItem(entryPath(), {}).isEnabled());
        // A hidden entry counts as off, so this toggle switches it on. Going by the file's
        // existence alone would delete it instead.
        app->toggleLogin();
        QVERIFY(LoginItem(entryPath(), {}).isEnabled());
    }

    // Any path runs as it is: quoted, with the reserved characters escaped, and
    // every backslash doubled once more for the string value.
    void execArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/roamwise"
                               << "\"/usr/bin/roamwise\"";
        QTest::newRow("space") << "/opt/my apps/roamwise"
                               << "\"/opt/my apps/roamwise\"";
        // The dollar sign first becomes \$ for the quoted argument, then \\$ for the string value.
        // The C++ literal doubles each backslash once more.
        QTest::newRow("dollar and backtick") << "/x/$HOME`id`"
                                             << "\"/x/\\\\$HOME\\\\`id\\\\`\"";
        QTest::newRow("double quote") << "/x/a\"b"
                                      << "\"/x/a\\\\\"b\"";
        // One backslash in the path becomes two by quoting and four in the file.
        QTest::newRow("backslash") << "/x/a\\b"
                                   << "\"/x/a\\\\\\\\b\"";
        // A single percent sign would start a field code in an Exec line, so it is doubled.
        QTest::newRow("percent") << "/x/100%"
                                 << "\"/x/100%%\"";
        // The line break is written as \n with one backslash: it is an escape of the string value
        // only and must not go through the doubling.
        QTest::newRow("newline") << "/x/a\nb"
                                 << "\"/x/a\\nb\"";
    }
    void execArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(LoginItem::execArgument(path), exec);
    }

    // Showing the medals evaluates them, notes today's count under "achSeen" for
    // the menu, and asks for the All tab only when every unseen medal is from
    // another day; an open window is rebuilt only when something is unseen.
    void showAchievements_data()
    {
        QTest::addColumn<double>("yesterday");
        QTest::addColumn<double>("today");
        QTest::addColumn<bool>("allSeen");
        QTest::addColumn<QString>("achSeen");
        QTest::addColumn<int>("startTab");
        QTest::addColumn<bool>("rebuild");

        // 50 m is below the lowest mark of 330 m, so nothing is earned and the count is 0.
        QTest::newRow("nothing earned") << 0.0 << 50.0 << false << "2025-03-07:0" << 0 << false;
        // 330 m, 828 m, 1 km and 1 km in a day.
        QTest::newRow("four new today") << 0.0 << 1500.0 << false << "2025-03-07:4" << 0 << true;
        // The count covers medals credited to today, so it is 0 here although medals are unseen;
        // those are what cause the rebuild and tab 1.
        QTest::newRow("new, but from yesterday")
            << 1500.0 << 50.0 << false << "2025-03-07:0" << 1 << true;
        // Having been seen does not lower the count: it stays 4, while the rebuild is no longer
        // needed.
        QTest::newRow("all seen") << 0.0 << 1500.0 << true << "2025-03-07:4" << 0 << false;
    }
    void showAchievements()
    {
        QFETCH(double, yesterday);
        QFETCH(double, today);
        QFETCH(bool, allSeen);
        QFETCH(QString, achSeen);
        QFETCH(int, startTab);
        QFETCH(bool, rebuild);
        auto app = make();
        if (yesterday > 0)
            app->store.days.insert("2025-03-06", yesterday);
        app->store.days.insert("2025-03-07", today);
        if (allSeen) {
            // Evaluation comes first because only medals already earned can be marked as seen.
            app->achievements.evaluate();
            app->achievements.markAllSeen();
        }
        QSignalSpy spy(app.get(), &App::achievementsRequested);
        app->showAchievements();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(defaults.disk.value("achSeen").toString(), achSeen);
        // The signal carries the start tab first and the rebuild flag second.
        QCOMPARE(spy.at(0).at(0).toInt(), startTab);
        QCOMPARE(spy.at(0).at(1).toBool(), rebuild);
    }

    // A press on the item books the movement held so far and looks for medals
    // first, whatever it then does with the menu: opens it, closes it, or leaves
    // it closed because it closed a moment ago.
    void toggleMenuBooksFirst_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("opens") << false << true;
        QTest::newRow("closes") << true << false;
        QTest::newRow("closed a moment ago: stays closed") << false << false;
    }
    void toggleMenuBooksFirst()
    {
        QFETCH(bool, openBefore);
        QFETCH(bool, openAfter);
        auto app = make();
        if (openBefore || !openAfter) {
            app->toggleMenu();
            QVERIFY(app->menu.isOpen());
        }
        if (!openBefore && !openAfter)
            app->menu.close();
        QCOMPARE(app->menu.isOpen(), openBefore);
        // 400 m held, past the first medal (330 m).
        app->store.pending = 400;
        app->toggleMenu();
        QCOMPARE(app->menu.isOpen(), openAfter);
        QCOMPARE(app->store.pending, 0.0);
        QCOMPARE(app->store.days.value("2025-03-07"), 400.0);
        QCOMPARE(app->achievements.todayCount(), 1);
    }

    // Hosts that report a click on the item when the button comes up: the press
    // on the item closes the open menu, and the click it began only closes, even
    // when the button was held past the guard after a close. Only that click: the
    // next one opens, and a press elsewhere leaves clicks alone.
    void pressOnTheItemOnlyCloses_data()
    {
        QTest::addColumn<QRect>("item");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<bool>("reopens");
        const QRect icon(1870, 4, 24, 24);
        QTest::newRow("on the item") << icon << QPointF(1880, 20) << false;
        // A host that says only where it was clicked.
        QTest::newRow("near the point clicked")
            << QRect(1880, 12, 1, 1) << QPointF(1886, 18) << false;
        QTest::newRow("elsewhere") << icon << QPointF(900, 600) << true;
    }
    void pressOnTheItemOnlyCloses()
    {
        QFETCH(QRect, item);
        QFETCH(QPointF, press);
        QFETCH(bool, reopens);
        auto app = make();
        app->statusItemRect = [item] { return item; };
        app->toggleMenu();
        QVERIFY(app->menu.isOpen());
        app->menu.setCardArea(QRectF(1600, 40, 280, 300));
        app->menu.pressedAt(press, 1);
        QVERIFY(!app->menu.isOpen());
        // Held half a second, past the guard after a close.
        clock.advance(0.5);
        app->toggleMenu();
        QCOMPARE(app->menu.isOpen(), reopens);
        if (reopens)
            return;
        clock.advance(1);
        app->toggleMenu();
        QVERIFY(app->menu.isOpen());
    }

    // Presses are read in batches: the press that began a click on the item is
    // taken in before the menu opens (when it finds the menu closed and does
    // nothing), not after, when it would close the menu it opened.
    void pressHeldInABatchIsHeardBeforeTheMenuOpens()
    {
        auto app = make();
        const QRect icon(1870, 4, 24, 24);
        app->statusItemRect = [icon] { return icon; };
        std::optional<QPointF> held;
        app->catchUpInput = [&] {
            if (held)
                app->menu.pressedAt(*std::exchange(held, std::nullopt), 1);
        };
        // What the batch would bring a moment later, unless asked for first.
        const auto batchArrives = [&] {
            if (held)
                app->menu.pressedAt(*std::exchange(held, std::nullopt), 1);
        };
        for (int click = 0; click < 3; ++click) {
            held = QPointF(1880, 16);
            const bool wasOpen = app->menu.isOpen();
            app->toggleMenu();
            // The window says where its card is as soon as it shows.
            if (app->menu.isOpen())
                app->menu.setCardArea(QRectF(1600, 40, 280, 300));
            batchArrives();
            QCOMPARE(app->menu.isOpen(), !wasOpen);
            clock.advance(2);
        }
    }

    void toggleLiveFlipsTheSwitch()
    {
        auto app = make();
        QVERIFY(app->live.enabled());
        app->toggleLive();
        // The default of true makes a missing value fail here, so this passes only if false was
        // really saved.
        QCOMPARE(defaults.disk.value("liveCursor").toBool(true), false);
        app->toggleLive();
        QVERIFY(app->live.enabled());
    }
};

// Written out instead of using a QTEST macro because LANGUAGE must be set before the application
// object exists and Qt first looks up the system's languages.
int main(int argc, char* argv[])
{
    qputenv("LANGUAGE", "ru_RU");
    QCoreApplication app(argc, argv);
    TestApp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
