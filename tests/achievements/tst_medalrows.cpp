#include "quickitems.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MedalsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_AchievementsPlugin)

namespace {

QVariantList medals(const QStringList& ids)
{
    QVariantList list;
    for (const QString& id : ids)
        list.append(QVariantMap{{"id", id}, {"date", "Dec 16, 2026"}});
    return list;
}

double revealOf(QQuickItem* card)
{
    return card->findChild<QObject*>(QStringLiteral("reveal"))->property("value").toDouble();
}

} // namespace

/// The cards of the achievements tabs as the celebration drives them.
class TestMedalRows : public QObject
{
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* rows = nullptr;
    QObject* celebration = nullptr;

    QQuickItem* card(const char* id) const
    {
        return findItem(rows, QStringLiteral("card_") + QLatin1String(id));
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Roamwise.Achievements
            MedalRows {
                width: 700
                celebration: QtObject {
                    objectName: "celebration"
                    property var pending: []
                    property var burst: []
                    property var fresh: []
                }
            })",
                          QUrl());
        rows = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(rows, qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        rows->setParentItem(window->contentItem());
        celebration = rows->property("celebration").value<QObject*>();
        window->resize(720, 500);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        delete rows;
        window.reset();
    }

    // A medal that arrives while another is being revealed takes its own card;
    // the card already springing in keeps its object, its progress and its
    // sparks, even when the newcomer comes before it and moves it along.
    void arrivalLeavesRevealAlone()
    {
        celebration->setProperty("pending", QStringList{"km1", "day1"});
        rows->setProperty("items", medals({"km1", "day1"}));
        QPointer<QQuickItem> revealing = card("km1");
        QVERIFY(revealing);
        QCOMPARE(revealOf(revealing), 0.0);

        celebration->setProperty("pending", QStringList{"day1"});
        celebration->setProperty("burst", QStringList{"km1"});
        QTRY_VERIFY(revealOf(revealing) > 0.3);
        const QObject* sparks = findItem(revealing, "sparks")->property("item").value<QObject*>();
        QVERIFY(sparks);
        const double before = revealOf(revealing);

        celebration->setProperty("pending", QStringList{"day1", "eiffel", "burj"});
        rows->setProperty("items", medals({"eiffel", "burj", "km1", "day1"}));
        QVERIFY(revealing);
        QCOMPARE(card("km1"), revealing.data());
        QVERIFY(revealOf(revealing) >= before);
        QCOMPARE(findItem(revealing, "sparks")->property("item").value<QObject*>(), sparks);
        // The newcomers wait hidden, in catalogue order ahead of it.
        QVERIFY(card("eiffel") && card("burj"));
        QCOMPARE(revealOf(card("eiffel")), 0.0);
        QTRY_VERIFY(card("burj")->x() < revealing->x());
    }

    // Five to a row, 22 apart both ways, rows from the leading edge; a medal
    // that leaves takes its card with it and the rest close up.
    void rowsOfFive()
    {
        rows->setProperty("items", medals({"eiffel", "burj", "km1", "day1", "k5", "s7"}));
        const QStringList order{"eiffel", "burj", "km1", "day1", "k5"};
        for (int i = 0; i < order.size(); ++i) {
            QQuickItem* c = findItem(rows, "card_" + order[i]);
            QVERIFY2(c, qPrintable(order[i]));
            QTRY_COMPARE(c->mapToItem(rows, QPointF(0, 0)), QPointF(i * (112 + 22), 0));
        }
        QQuickItem* sixth = card("s7");
        QVERIFY(sixth);
        QCOMPARE(sixth->mapToItem(rows, QPointF(0, 0)).x(), 0.0);
        QVERIFY(sixth->mapToItem(rows, QPointF(0, 0)).y() >= card("eiffel")->height() + 22);

        QPointer<QQuickItem> kept = card("day1");
        rows->setProperty("items", medals({"eiffel", "km1", "day1"}));
        QTRY_VERIFY(!card("burj"));
        QCOMPARE(card("day1"), kept.data());
        QTRY_COMPARE(kept->mapToItem(rows, QPointF(0, 0)).x(), 2.0 * (112 + 22));
    }
};

QTEST_MAIN(TestMedalRows)
#include "tst_medalrows.moc"
