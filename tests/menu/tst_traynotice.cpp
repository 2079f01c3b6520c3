#include "fakes.h"
#include "logic/menu/traynotice.h"

#include <QTest>

// When the notice that no tray shows the item is given: once, and again only after
// a tray has been there and gone for a day. The moments live in the defaults, so
// each step below is a new start of the program.
class TestTrayNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givenOnceAndAfterATrayWentForADay_data()
    {
        QTest::addColumn<QList<QString>>("steps");
        QTest::addColumn<QList<bool>>("due");
        // Each step: "none" (a start with no tray), "seen" (a start where a tray
        // shows the item), "+N" (N hours pass).
        QTest::newRow("first start without a tray, and every later one")
            << QList<QString>{"none", "+24", "none", "+100", "none"}
            << QList<bool>{true, false, false};
        QTest::newRow("a tray came and went: again after a day")
            << QList<QString>{"none", "+1", "seen", "+23", "none", "+2", "none", "+48", "none"}
            << QList<bool>{true, false, true, false};
        QTest::newRow("a tray there before the first start without one")
            << QList<QString>{"seen", "+100", "none"} << QList<bool>{true};
        QTest::newRow("the clock set back a year")
            << QList<QString>{"none", "+2", "seen", "-8760", "none"} << QList<bool>{true, false};
    }
    void givenOnceAndAfterATrayWentForADay()
    {
        QFETCH(QList<QString>, steps);
        QFETCH(QList<bool>, due);
        FakeClock clock;
        clock.wall = QDateTime(QDate(2026, 12, 18), QTime(9, 0));
        MemoryDefaults defaults;
        QList<bool> got;
        for (const QString& step : std::as_const(steps)) {
            TrayNotice notice(clock, defaults);
            if (step == QLatin1String("none"))
                got.append(notice.notificationDue());
            else if (step == QLatin1String("seen"))
                notice.hostSeen();
            else
                clock.advance(step.toDouble() * 3600);
        }
        QCOMPARE(got, due);
    }

    // A hand-edited moment counts as never: the notice is given, not lost.
    void unreadableMomentsCountAsNever()
    {
        FakeClock clock;
        clock.wall = QDateTime(QDate(2026, 12, 18), QTime(9, 0));
        MemoryDefaults defaults;
        defaults.values.insert("trayNoticeGiven", "yesterday");
        QVERIFY(TrayNotice(clock, defaults).notificationDue());
        QVERIFY(!TrayNotice(clock, defaults).notificationDue());
    }

    void saysHowWhereTheDesktopIsKnown()
    {
        const QString gnome = TrayNotice::text({"ubuntu", "GNOME"}, false);
        QVERIFY(gnome.contains("gnome-extensions enable"));
        QVERIFY(gnome.contains("roamwise title --follow"));
        const QString other = TrayNotice::text({"sway"}, false);
        QVERIFY(!other.contains("gnome"));
        QVERIFY(other.contains("roamwise chart"));
        QVERIFY(TrayNotice::text({"GNOME"}, true).contains("AppIndicator"));
        QVERIFY(TrayNotice::text({}, true).startsWith("Roamwise считает"));
    }
};

QTEST_GUILESS_MAIN(TestTrayNotice)
#include "tst_traynotice.moc"
