#include "app/app.h"
#include "fakes.h"
#include "logic/menu/menucontents.h"
#include "logic/menu/menupanel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

static const QTimeZone berlin("Europe/Berlin");

namespace {

QStringList titles(const QList<RWRow>& rows)
{
    QStringList list;
    for (const RWRow& row : rows)
        list.append(row.separator ? QStringLiteral("—") : row.title);
    return list;
}

int indexOf(const QList<RWRow>& rows, const QString& title)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].title == title)
            return i;
    return -1;
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    FakePointer pointer{clock};
    FakePower power;

    std::unique_ptr<App> make()
    {
        auto app = std::make_unique<App>(
            Platform{clock, defaults, screens, pointer, power}, berlin,
            dir.filePath(QStringLiteral("history.json")),
            LoginItem(dir.filePath(QStringLiteral("autostart/roamwise.desktop")),
                      QStringLiteral("/usr/bin/roamwise")));
        app->start();
        return app;
    }
    /// Opens the menu of app (which must be closed) and hands back its rows.
    static const QList<RWRow>& opened(App& app)
    {
        app.toggleMenu();
        if (!app.menu.isOpen())
            qFatal("the menu did not open");
        return app.menu.rows();
    }

private Q_SLOTS:
    void init()
    {
        clock.wall = QDateTime(QDate(2026, 12, 16), QTime(10, 0), berlin);
        clock.up = 1000;
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        // No update checks, and the login item already dealt with.
        defaults.values.insert("updateHost", "");
        defaults.values.insert("loginItemAutoSet", true);
        screens.list = {{QRectF(0, 0, 2000, 1200), 600}};
    }

    // The figures rows: metres and kilocalories (9.5 per km) of the working day,
    // pending distance included, with a full stop in both languages.
    void figures_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("burned");
        QTest::newRow("zero") << 0.0 << "en"
                              << "Today · 0.00 km (0 m)"
                              << "Burned · 0.00 kcal";
        QTest::newRow("zero in Russian") << 0.0 << "ru"
                                         << "Сегодня · 0.00 км (0 м)"
                                         << "Потрачено · 0.00 ккал";
        QTest::newRow("1234 m") << 1234.0 << "en"
                                << "Today · 1.23 km (1234 m)"
                                << "Burned · 11.72 kcal";
        // Qt's printf rounds an exact half up (C's would round to even); the
        // title is formatted the same way, so the two always agree.
        QTest::newRow("half a metre") << 2500.5 << "en"
                                      << "Today · 2.50 km (2501 m)"
                                      << "Burned · 23.75 kcal";
        QTest::newRow("an eighth of a km") << 125.0 << "en"
                                           << "Today · 0.13 km (125 m)"
                                           << "Burned · 1.19 kcal";
        QTest::newRow("42 km in Russian") << 42195.0 << "ru"
                                          << "Сегодня · 42.20 км (42195 м)"
                                          << "Потрачено · 400.85 ккал";
    }
    void figures()
    {
        QFETCH(double, metres);
        QFETCH(QString, lang);
        QFETCH(QString, today);
        QFETCH(QString, burned);
        defaults.values.insert("lang", lang);
        auto app = make();
        app->store.pending = metres;
        const QList<RWRow>& rows = opened(*app);
        QCOMPARE(rows[0].title, today);
        QCOMPARE(rows[1].title, burned);
        QVERIFY(rows[0].bold && rows[1].bold);
        QVERIFY(!rows[0].action && !rows[1].action);
        // The pending distance was booked on the way.
        QCOMPARE(app->store.pending, 0.0);
        // The menu says what the tray says.
        app->updateTitle();
        QVERIFY2(today.contains(" " + app->title() + " ("), qPrintable(app->title()));
    }

    // Every row in order, in each language, with and without a newer version.
    void order_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English") << "en" << false
                                 << QStringList{"Today · 0.00 km (0 m)",
                                                "Burned · 0.00 kcal",
                                                "—",
                                                "Chart",
                                                "Achievements",
                                                "Notifications",
                                                "Рус",
                                                "—",
                                                "Quit"};
        QTest::newRow("English, update")
            << "en" << true
            << QStringList{
                   "Today · 0.00 km (0 m)", "Burned · 0.00 kcal", "—",   "Chart", "Achievements",
                   "Update to 2.1",         "Notifications",      "Рус", "—",     "Quit"};
        QTest::newRow("Russian, update") << "ru" << true << QStringList{"Сегодня · 0.00 км (0 м)",
                                                                        "Потрачено · 0.00 ккал",
                                                                        "—",
                                                                        "График",
                                                                        "Достижения",
                                                                        "Обновить до 2.1",
                                                                        "Уведомления",
                                                                        "Eng",
                                                                        "—",
                                                                        "Выйти"};
    }
    void order()
    {
        QFETCH(QString, lang);
        QFETCH(bool, update);
        QFETCH(QStringList, expected);
        defaults.values.insert("lang", lang);
        auto app = make();
        if (update) {
            app->updates.latest = QStringLiteral("2.1");
            app->updates.note = QStringLiteral("Faster charts");
        }
        const QList<RWRow>& rows = opened(*app);
        QCOMPARE(titles(rows), expected);

        // Flags each row carries, and no others.
        for (int i = 0; i < rows.size(); ++i) {
            const RWRow& row = rows[i];
            const bool isUpdate = update && i == 5;
            QCOMPARE(row.bold, i < 2);
            QCOMPARE(row.dim, i == rows.size() - 1);
            QCOMPARE(row.chevron, isUpdate);
            QCOMPARE(row.subtitle.has_value(), isUpdate);
            QVERIFY(!row.accent);
            // Only the two figures and the separators are inert.
            QCOMPARE(bool(row.action), i > 2 && !row.separator);
        }
        if (update)
            QCOMPARE(rows[5].subtitle, std::optional<QString>(QStringLiteral("Faster charts")));
    }

    // While nothing is counted the first row says why, above the usual rows;
    // with a fix known, choosing it hands the command over, and the program
    // says the same on the bus.
    void pointerTrouble_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no access, English")
            << "en" << int(PointerTrouble::NoAccess) << "sudo udevadm trigger"
            << "Not counting: no access to the mouse"
            << "Copy the command that fixes it";
        QTest::newRow("no access, Russian")
            << "ru" << int(PointerTrouble::NoAccess) << "sudo udevadm trigger"
            << "Не считаю: нет доступа к мыши"
            << "Скопировать команду, которая это исправит";
        QTest::newRow("no device, English") << "en" << int(PointerTrouble::NoDevice) << ""
                                            << "Not counting: no mouse found"
                                            << "";
        QTest::newRow("no device, Russian") << "ru" << int(PointerTrouble::NoDevice) << ""
                                            << "Не считаю: мышь не найдена"
                                            << "";
    }
    void pointerTrouble()
    {
        QFETCH(QString, lang);
        QFETCH(int, trouble);
        QFETCH(QString, fix);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        defaults.values.insert("lang", lang);
        auto app = make();
        QSignalSpy state(app.get(), &App::pointerStateChanged);
        app->setPointerState("none", "why", PointerTrouble(trouble), fix);
        QCOMPARE(state.size(), 1);
        QCOMPARE(app->pointerSource(), QStringLiteral("none"));
        const QList<RWRow> rows = opened(*app);
        QCOMPARE(rows.size(), 11);
        QCOMPARE(rows[0].title, title);
        QVERIFY(rows[0].accent);
        QVERIFY(rows[1].separator);
        QCOMPARE(rows[2].bold, true); // today's distance follows
        QCOMPARE(rows[0].subtitle,
                 subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle));
        QCOMPARE(bool(rows[0].action), !fix.isEmpty());
        if (!fix.isEmpty()) {
            QSignalSpy copied(app.get(), &App::copyRequested);
            rows[0].action();
            QCOMPARE(copied.size(), 1);
            QCOMPARE(copied[0][0].toString(), fix);
        }

        // Counting again: the menu is as before.
        app->menu.close();
        clock.advance(1); // past the guard against reopening at once
        app->setPointerState("libinput", {});
        QCOMPARE(opened(*app).size(), 9);
    }

    // A display of unknown size (0 mm, or a width nobody could believe) adds one
    // row under the figures that opens the window measuring it; once it is
    // measured the menu is as before.
    void unknownDisplaySize_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en"
                                 << "Display size unknown · set it";
        QTest::newRow("Russian") << "ru"
                                 << "Размер дисплея неизвестен · задать";
    }
    void unknownDisplaySize()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        defaults.values.insert("lang", lang);
        screens.list = {{QRectF(0, 0, 2000, 1200), 600, "Main"},
                        {QRectF(2000, 0, 1280, 1024), 1, "Projector"}};
        auto app = make();
        app->start();
        QList<RWRow> rows = opened(*app);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[2].title, title);
        QVERIFY(!rows[2].bold && !rows[2].accent && !rows[2].separator);
        QVERIFY(rows[3].separator);

        QSignalSpy requested(app.get(), &App::calibrationRequested);
        rows[2].action();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].value<DisplaySize>().name, QStringLiteral("Projector"));

        QCOMPARE(app->setDisplayWidth("Projector", 2400), QString());
        app->menu.close();
        clock.advance(1);
        QCOMPARE(opened(*app).size(), 9);

        // Below the trouble row too, the two figures come first.
        app->resetDisplayWidth("Projector");
        app->menu.close();
        clock.advance(1);
        app->setPointerState("none", "why", PointerTrouble::NoDevice);
        rows = opened(*app);
        QCOMPARE(rows[4].title, title);
        QVERIFY(rows[2].bold && rows[3].bold);
    }

    void updateRowWithoutNote()
    {
        auto app = make();
        app->updates.latest = QStringLiteral("3.0");
        const QList<RWRow>& rows = opened(*app);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[5].title, QStringLiteral("Update to 3.0"));
        QVERIFY(!rows[5].subtitle);
    }

    // Trailing text of the achievements row: none without medals today, "+n"
    // while some are unseen, the count once all were seen.
    void achievementsBadge_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("seen");
        QTest::addColumn<QString>("trailing"); // "" for none
        QTest::newRow("none today") << 0 << 0 << "";
        QTest::newRow("none today, stale count") << 0 << 2 << "";
        QTest::newRow("three, one seen") << 3 << 1 << "+3";
        QTest::newRow("three, none seen") << 3 << 0 << "+3";
        QTest::newRow("three, all seen") << 3 << 3 << "3";
        QTest::newRow("three, more seen than earned") << 3 << 4 << "3";
    }
    void achievementsBadge()
    {
        QFETCH(int, n);
        QFETCH(int, seen);
        QFETCH(QString, trailing);
        MenuFigures figures;
        figures.medalsToday = n;
        figures.seen = seen;
        const QList<RWRow> rows = menuRows(figures, false, {});
        const RWRow& row = rows[indexOf(rows, QStringLiteral("Achievements"))];
        QCOMPARE(row.trailing.value_or(QString()), trailing);
        QCOMPARE(row.trailing.has_value(), !trailing.isEmpty());
    }

    // "achSeen" counts only as "<working day's key>:<decimal>"; anything else,
    // another day's key included, counts as none seen.
    void achSeen_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("seen");
        QTest::newRow("today") << QJsonValue("2026-12-16:2") << 2;
        QTest::newRow("today, zero") << QJsonValue("2026-12-16:0") << 0;
        QTest::newRow("empty pieces dropped") << QJsonValue("2026-12-16::4") << 4;
        QTest::newRow("another day") << QJsonValue("2026-12-15:2") << 0;
        QTest::newRow("no colon") << QJsonValue("2026-12-16") << 0;
        QTest::newRow("an extra colon") << QJsonValue("2026-12-16:2:1") << 0;
        QTest::newRow("count not a number") << QJsonValue("2026-12-16:two") << 0;
        QTest::newRow("count with blanks") << QJsonValue("2026-12-16: 2") << 0;
        QTest::newRow("count with a fraction") << QJsonValue("2026-12-16:2.5") << 0;
        QTest::newRow("missing") << QJsonValue() << 0;
        QTest::newRow("empty") << QJsonValue("") << 0;
        QTest::newRow("not a string") << QJsonValue(2) << 0;
    }
    void achSeen()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, seen);
        QCOMPARE(achSeenCount(stored, QStringLiteral("2026-12-16")), seen);
    }

    // The same through the program: medals earned today, and "achSeen" read
    // against the working day's key.
    void achievementsBadgeFromTheProgram()
    {
        // A first day of 1234 m earns its distance medals, credited to today.
        auto app = make();
        app->store.pending = 1234;
        app->store.commit();
        app->achievements.evaluate();
        const int n = app->achievements.todayCount();
        QVERIFY(n >= 2);
        const QString key = app->store.key(app->store.dayDate);
        const auto badge = [&](const QString& stored) {
            defaults.values.insert("achSeen", stored);
            const QList<RWRow> rows = opened(*app);
            app->menu.close();
            clock.advance(1);
            return rows[indexOf(rows, QStringLiteral("Achievements"))].trailing.value_or("none");
        };
        QCOMPARE(badge(key + ":1"), "+" + QString::number(n));
        QCOMPARE(badge(key + ":" + QString::number(n)), QString::number(n));
        QCOMPARE(badge(app->store.key(app->store.dayDate.addDays(-1)) + ":" + QString::number(n)),
                 "+" + QString::number(n));
        QCOMPARE(badge(key + ":" + QString::number(n) + ":1"), "+" + QString::number(n));
    }

    // The notifications row shows whether remarks are on, and switches them.
    void notifications()
    {
        auto app = make();
        for (const bool on : {true, false, true}) {
            QCOMPARE(app->live.enabled(), on);
            const QList<RWRow>& rows = opened(*app);
            const int i = indexOf(rows, QStringLiteral("Notifications"));
            QCOMPARE(rows[i].check, on);
            const int flushes = defaults.flushes;
            app->menu.choose(i);
            QVERIFY(!app->menu.isOpen());
            QCOMPARE(app->live.enabled(), !on);
            QCOMPARE(defaults.disk.value("liveCursor").toBool(true), !on);
            QVERIFY(defaults.flushes > flushes);
            clock.advance(1);
        }
    }

    // The language row offers the other language, and choosing it switches:
    // the title's unit at once, and the windows are asked to close.
    void language()
    {
        auto app = make();
        QSignalSpy closeWindows(app.get(), &App::closeWindowsRequested);
        const QList<RWRow>& english = opened(*app);
        QCOMPARE(english[indexOf(english, QStringLiteral("Рус"))].title, QStringLiteral("Рус"));
        app->menu.choose(indexOf(english, QStringLiteral("Рус")));
        QCOMPARE(defaults.values.value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(app->title(), QStringLiteral("0.00 км"));
        QCOMPARE(closeWindows.count(), 1);

        clock.advance(1);
        const QList<RWRow>& russian = opened(*app);
        QCOMPARE(indexOf(russian, QStringLiteral("Рус")), -1);
        const int eng = indexOf(russian, QStringLiteral("Eng"));
        QVERIFY(eng > 0);
        app->menu.choose(eng);
        QCOMPARE(defaults.values.value("lang").toString(), QStringLiteral("en"));
        QCOMPARE(app->title(), QStringLiteral("0.00 km"));
        QCOMPARE(closeWindows.count(), 2);
    }

    // Choosing a row closes the panel first; the action finds it closed.
    void chosenRowClosesBeforeItsAction_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("chart") << "Chart";
        QTest::newRow("achievements") << "Achievements";
        QTest::newRow("update") << "Update to 2.1";
        QTest::newRow("quit") << "Quit";
    }
    void chosenRowClosesBeforeItsAction()
    {
        QFETCH(QString, title);
        auto app = make();
        app->updates.latest = QStringLiteral("2.1");
        app->updates.downloadURL = QUrl(QStringLiteral("https://up.example/download/Roamwise.zip"));
        QStringList done;
        const auto note = [&](const QString& what) {
            done.append(what + (app->menu.isOpen() ? " (menu open)" : ""));
        };
        connect(app.get(), &App::chartRequested, this, [&] { note("Chart"); });
        connect(app.get(), &App::achievementsRequested, this, [&] { note("Achievements"); });
        connect(app.get(), &App::openUrlRequested, this,
                [&](const QUrl& url) { note("Update to 2.1 " + url.toString()); });
        connect(app.get(), &App::quitRequested, this, [&] { note("Quit"); });
        QSignalSpy closed(&app->menu, &MenuPanel::closed);

        const QList<RWRow> rows = opened(*app);
        app->menu.choose(indexOf(rows, title));
        QCOMPARE(closed.count(), 1);
        const QString expected =
            title == "Update to 2.1" ? title + " https://up.example/download/Roamwise.zip" : title;
        QCOMPARE(done, QStringList{expected});
    }

    // Labels, separators and indexes out of range do nothing, and the panel stays.
    void inertRows()
    {
        auto app = make();
        const QList<RWRow> rows = opened(*app);
        QSignalSpy closed(&app->menu, &MenuPanel::closed);
        for (const int i : {0, 1, 2, 7, -1, int(rows.size())})
            app->menu.choose(i);
        QVERIFY(app->menu.isOpen());
        QCOMPARE(closed.count(), 0);
    }

    // A press while open closes; a press within 0.35 s of any close is the
    // press that closed it and does nothing; a later one opens.
    void guard_data()
    {
        QTest::addColumn<bool>("closedByPress");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("opens");
        QTest::newRow("closed by a press, 0.2 s") << true << 0.2 << false;
        QTest::newRow("closed by a press, 0.4 s") << true << 0.4 << true;
        QTest::newRow("closed elsewhere, 0.2 s") << false << 0.2 << false;
        QTest::newRow("closed elsewhere, 0.34 s") << false << 0.34 << false;
        QTest::newRow("closed elsewhere, 0.4 s") << false << 0.4 << true;
    }
    void guard()
    {
        QFETCH(bool, closedByPress);
        QFETCH(double, after);
        QFETCH(bool, opens);
        auto app = make();
        QSignalSpy opened(&app->menu, &MenuPanel::opened);
        QSignalSpy closed(&app->menu, &MenuPanel::closed);
        app->toggleMenu();
        QVERIFY(app->menu.isOpen());
        clock.advance(2);
        if (closedByPress)
            app->toggleMenu();
        else
            app->menu.close(); // a click outside, Escape, another window focused
        QVERIFY(!app->menu.isOpen());
        QCOMPARE(app->menu.closedAt(), clock.up);
        clock.advance(after);
        app->toggleMenu();
        QCOMPARE(app->menu.isOpen(), opens);
        QCOMPARE(opened.count(), opens ? 2 : 1);
        QCOMPARE(closed.count(), 1);
    }

    void firstPressOpens()
    {
        MenuPanel panel(clock);
        QVERIFY(panel.mayOpen());
        clock.up = 0;
        QVERIFY(panel.mayOpen());
    }

    // A left or right press elsewhere on the desktop closes the panel (and goes on
    // to its target: nothing is grabbed); a press on the card is the card's, and
    // the middle button and the wheel close nothing. Before the window has said
    // where the card is, and while closed, presses change nothing.
    void pressesElsewhere_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closes");
        QTest::newRow("left") << 1 << true;
        QTest::newRow("middle") << 2 << false;
        QTest::newRow("right") << 3 << true;
        QTest::newRow("wheel") << 4 << false;
        QTest::newRow("back") << 8 << false;
    }
    void pressesElsewhere()
    {
        QFETCH(int, button);
        QFETCH(bool, closes);
        MenuPanel panel(clock);
        panel.open({RWRow::sep()}, QRect());
        panel.pressedAt(QPointF(5, 5), button);
        QVERIFY(panel.isOpen());
        panel.setCardArea(QRectF(100, 40, 260, 300));
        for (const QPointF inside : {QPointF(100, 40), QPointF(359, 339), QPointF(200, 200)}) {
            panel.pressedAt(inside, button);
            QVERIFY(panel.isOpen());
        }
        panel.pressedAt(QPointF(99, 200), button);
        QCOMPARE(panel.isOpen(), !closes);
        if (!closes)
            return;
        // Closed, the card is nowhere: the next opening waits for its window again.
        QCOMPARE(panel.cardArea(), QRectF());
        clock.advance(1);
        panel.open({RWRow::sep()}, QRect());
        panel.pressedAt(QPointF(5, 5), button);
        QVERIFY(panel.isOpen());
    }

    // The panel hangs under the tray item's rectangle the program reports, or
    // opens at the pointer when there is none.
    void anchor()
    {
        auto app = make();
        app->toggleMenu();
        QCOMPARE(app->menu.anchor(), QRect());
        app->toggleMenu();
        clock.advance(1);
        app->statusItemRect = [] { return QRect(1800, 0, 24, 24); };
        app->toggleMenu();
        QCOMPARE(app->menu.anchor(), QRect(1800, 0, 24, 24));
    }

    // What the view is handed: optional texts only when present, enabled when
    // the row has an action.
    void rowData()
    {
        auto app = make();
        app->updates.latest = QStringLiteral("2.1");
        app->updates.note = QStringLiteral("Notes");
        opened(*app);
        const QVariantList data = app->menu.rowData();
        QCOMPARE(data.size(), 10);
        const QVariantMap today = data[0].toMap();
        QCOMPARE(today.value("title").toString(), QStringLiteral("Today · 0.00 km (0 m)"));
        QCOMPARE(today.value("bold").toBool(), true);
        QCOMPARE(today.value("enabled").toBool(), false);
        QVERIFY(!today.contains("trailing") && !today.contains("subtitle"));
        QCOMPARE(data[2].toMap().value("separator").toBool(), true);
        const QVariantMap update = data[5].toMap();
        QCOMPARE(update.value("subtitle").toString(), QStringLiteral("Notes"));
        QCOMPARE(update.value("chevron").toBool(), true);
        QCOMPARE(update.value("enabled").toBool(), true);
        QCOMPARE(data[6].toMap().value("check").toBool(), true);
        QCOMPARE(data[9].toMap().value("dim").toBool(), true);
    }

    void separatorIsShared()
    {
        const RWRow& a = RWRow::sep();
        QCOMPARE(&a, &RWRow::sep());
        QVERIFY(a.separator && a.title.isEmpty() && !a.action && !a.trailing && !a.subtitle);
        QVERIFY(!a.check && !a.dim && !a.bold && !a.accent && !a.chevron);
        QVERIFY(RWRow().id != RWRow().id);
    }

    // Placement of a panel of 321 x 400 (a card of 261 x 340 in its margin).
    void placeUnder_data()
    {
        QTest::addColumn<QRectF>("item");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QPointF>("at");
        const QRectF screen(0, 0, 1920, 1080);
        // Card's left edge on the item's, its top 6 below the item.
        QTest::newRow("mid-bar") << QRectF(800, 0, 24, 32) << screen << QPointF(770, 28);
        // The card's right edge 6 inside the area: 1920 - 6 - 321 + 30.
        QTest::newRow("right end") << QRectF(1890, 0, 24, 32) << screen << QPointF(1623, 28);
        QTest::newRow("right end, second screen")
            << QRectF(3810, 0, 24, 32) << QRectF(1920, 0, 1920, 1080) << QPointF(3543, 28);
        // A bottom panel: the card's bottom edge 6 above the item.
        QTest::newRow("bottom bar")
            << QRectF(800, 1048, 24, 32) << screen << QPointF(770, 1048 - 6 - 340 - 10);
        QTest::newRow("no work area") << QRectF(1890, 0, 24, 32) << QRectF() << QPointF(1860, 28);
        // A host's click point on its panel, outside the work area: the card 6 inside
        // the area, off the panel's edge, wherever the panel is.
        QTest::newRow("top bar, click point")
            << QRectF(800, 10, 1, 1) << QRectF(0, 32, 1920, 1048) << QPointF(770, 32 + 6 - 10);
        QTest::newRow("bottom panel, click point")
            << QRectF(800, 1060, 1, 1) << QRectF(0, 0, 1920, 1036)
            << QPointF(770, 1036 - 6 - 340 - 10);
        QTest::newRow("left panel, click point")
            << QRectF(20, 500, 1, 1) << QRectF(44, 0, 1876, 1080) << QPointF(44 + 6 - 30, 497);
        QTest::newRow("right panel, click point")
            << QRectF(1900, 500, 1, 1) << QRectF(0, 0, 1876, 1080)
            << QPointF(1876 - 6 - 261 - 30, 497);
    }
    void placeUnder()
    {
        QFETCH(QRectF, item);
        QFETCH(QRectF, area);
        QFETCH(QPointF, at);
        QCOMPARE(MenuPanel::placeUnder(item, QSizeF(321, 400), area), at);
    }

    void placeAtPointer_data()
    {
        QTest::addColumn<QPointF>("where");
        QTest::addColumn<QPointF>("at");
        // Card's top-left corner at the pointer.
        QTest::newRow("middle") << QPointF(500, 300) << QPointF(470, 290);
        // Kept 6 inside on the right and the left.
        QTest::newRow("right edge") << QPointF(1900, 300) << QPointF(1920 - 6 - 261 - 30, 290);
        QTest::newRow("left edge") << QPointF(2, 300) << QPointF(6 - 30, 290);
        // Above the pointer when below would leave the area.
        QTest::newRow("low") << QPointF(500, 1000) << QPointF(470, 1000 - 340 - 10);
        QTest::newRow("top edge") << QPointF(500, 0) << QPointF(470, 6 - 10);
    }
    void placeAtPointer()
    {
        QFETCH(QPointF, where);
        QFETCH(QPointF, at);
        QCOMPARE(MenuPanel::placeAtPointer(where, QSizeF(321, 400), QRectF(0, 0, 1920, 1080)), at);
    }
};

QTEST_GUILESS_MAIN(TestMenu)
#include "tst_menu.moc"
