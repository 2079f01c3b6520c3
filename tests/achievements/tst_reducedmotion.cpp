#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/store/store.h"
#include "platform/motion.h"
#include "quickitems.h"
#include "views/ui/motion.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MedalsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_AchievementsPlugin)

namespace {

const QTimeZone berlin("Europe/Berlin");
const QStringList celebrated{"burj", "km1", "day1"};

double revealOf(QQuickItem* card)
{
    return card->findChild<QObject*>(QStringLiteral("reveal"))->property("value").toDouble();
}

} // namespace

/// The achievements window's content celebrating three unseen medals, with the
/// desktop asking for less motion and without: its first frame, its confetti and
/// its fireflies.
class TestReducedMotion : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // Reduced: the first frame shows every medal in place, badged, and no confetti
    // piece is ever made; the fireflies stand still. Full motion: the same first
    // frame hides the medals for their reveal, confetti falls and the fireflies
    // drift (so the checks above can fail).
    void firstFrame_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("reduced") << true;
        QTest::newRow("full") << false;
    }
    void firstFrame()
    {
        QFETCH(bool, reduced);
        FixedMotionPreference motion(reduced);
        Motion::shared().setPreference(&motion);

        clock.wall = QDateTime(QDate(2026, 12, 16), QTime(15, 0), berlin);
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        Store store(clock, defaults, berlin, dir.filePath("history.json"));
        Achievements achievements(clock, defaults, store);
        store.dayDate = clock.wall;
        store.days.insert("2026-12-15", 500);
        store.days.insert("2026-12-16", 1000);
        achievements.evaluate();
        achievements.seen.insert("eiffel");

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Roamwise.Achievements\nAchievementsView {}", QUrl());
        QVariantMap sources;
        sources.insert("achievements", QVariant::fromValue(&achievements));
        sources.insert("store", QVariant::fromValue(&store));
        sources.insert("defaults", QVariant::fromValue(static_cast<Defaults*>(&defaults)));
        std::unique_ptr<QQuickItem> view(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(sources)));
        QVERIFY2(view, qPrintable(component.errorString()));
        QQuickWindow window;
        view->setParentItem(window.contentItem());
        view->setSize({720, 509});
        window.resize(720, 509);

        // The first frame on screen begins the celebration; look at the state it
        // leaves for the next frame, the first that shows the tabs.
        bool sawFirst = false;
        QList<bool> hiddenAtFirst;
        QList<double> revealAtFirst;
        connect(&window, &QQuickWindow::afterAnimating, this, [&] {
            if (sawFirst || !view->property("begun").toBool())
                return;
            sawFirst = true;
            for (const QString& id : celebrated) {
                QQuickItem* card = findItem(view.get(), QStringLiteral("card_") + id);
                hiddenAtFirst.append(card && card->property("hidden").toBool());
                revealAtFirst.append(card ? revealOf(card) : -1);
            }
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(sawFirst);
        QCOMPARE(hiddenAtFirst.size(), celebrated.size());

        QObject* confetti = view->findChild<QObject*>(QStringLiteral("confetti"));
        QObject* fireflies = view->findChild<QObject*>(QStringLiteral("fireflies"));
        QVERIFY(confetti && fireflies);
        const int framesAtFirst = fireflies->property("frames").toInt();
        // Longer than the first reveal's wait: any confetti is falling by then.
        QTest::qWait(700);
        const int pieces = confetti->property("count").toInt();
        const int framesLater = fireflies->property("frames").toInt();

        if (reduced) {
            QCOMPARE(hiddenAtFirst, QList<bool>(celebrated.size(), false));
            QCOMPARE(revealAtFirst, QList<double>(celebrated.size(), 1.0));
            QCOMPARE(pieces, 0);
            QCOMPARE(framesLater, framesAtFirst);
        } else {
            QCOMPARE(hiddenAtFirst, QList<bool>(celebrated.size(), true));
            QVERIFY2(pieces > 0, "no confetti with full motion");
            QVERIFY2(framesLater > framesAtFirst, "the fireflies stood still with full motion");
        }
        for (const QString& id : celebrated) {
            QQuickItem* card = findItem(view.get(), QStringLiteral("card_") + id);
            QVERIFY2(card->property("isNew").toBool(), qPrintable(id + " without its badge"));
        }
        Motion::shared().setPreference(nullptr);
    }

    // QML reads the preference as it changes, and full motion once none is given.
    void singletonFollowsThePreference()
    {
        FixedMotionPreference motion(false);
        Motion::shared().setPreference(&motion);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import Roamwise.Ui\nimport QtQml\nQtObject { property bool r: Motion.reduced }",
            QUrl());
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY2(reader, qPrintable(component.errorString()));
        QCOMPARE(reader->property("r").toBool(), false);
        motion.setReduced(true);
        QCOMPARE(reader->property("r").toBool(), true);
        Motion::shared().setPreference(nullptr);
        QCOMPARE(reader->property("r").toBool(), false);
    }
};

QTEST_MAIN(TestReducedMotion)
#include "tst_reducedmotion.moc"
