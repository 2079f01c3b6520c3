#include "fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/achievements/medals.h"
#include "logic/store/store.h"
#include "quickitems.h"
#include "views/achievements/achievementsmodel.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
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

/// The cards under root, wherever they are in its tree.
QList<QQuickItem*> cardsUnder(QQuickItem* root)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName().startsWith(QLatin1String("card_")))
            found.append(child);
        else
            found.append(cardsUnder(child));
    }
    return found;
}

/// Item's rectangle in the coordinates of other.
QRectF rectIn(const QQuickItem* item, const QQuickItem* other)
{
    return item->mapRectToItem(other, QRectF(0, 0, item->width(), item->height()));
}

/// Horizontally, inner lies within [left, right].
bool within(const QRectF& inner, double left, double right)
{
    return inner.left() >= left - 1e-6 && inner.right() <= right + 1e-6;
}

/// The texts root shows, at any depth.
QList<QQuickItem*> textsUnder(QQuickItem* root)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickText"))
            found.append(child);
        found.append(textsUnder(child));
    }
    return found;
}

const QTimeZone berlin("Europe/Berlin");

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

    // A row holds as many 112-point cards with 22 between them as the width
    // takes, five at most and one however narrow: the cards of a row share a
    // top, the next row starts below them at the left, and the block of rows,
    // centred, keeps equal margins.
    void cardsPerRow_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("perRow");
        QTest::newRow("wider than five need") << 900.0 << 5;
        QTest::newRow("the window's natural 720") << 662.0 << 5;
        QTest::newRow("exactly five") << 648.0 << 5;
        QTest::newRow("a point short of five") << 647.0 << 4;
        QTest::newRow("a 600 wide window") << 542.0 << 4;
        QTest::newRow("exactly four") << 514.0 << 4;
        QTest::newRow("a point short of four") << 513.0 << 3;
        QTest::newRow("a 520 wide window") << 462.0 << 3;
        QTest::newRow("exactly three") << 380.0 << 3;
        QTest::newRow("exactly two") << 246.0 << 2;
        QTest::newRow("a point short of two") << 245.0 << 1;
        QTest::newRow("narrower than a card") << 60.0 << 1;
    }

    void cardsPerRow()
    {
        QFETCH(double, width);
        QFETCH(int, perRow);
        const QStringList ids{"eiffel", "burj", "km1", "k5",  "k10", "half",
                              "day1",   "day2", "s7",  "s30", "pr"};
        rows->setWidth(width);
        rows->setProperty("items", medals(ids));
        QCOMPARE(rows->property("perRow").toInt(), perRow);
        QList<QQuickItem*> placed;
        for (const QString& id : ids)
            placed.append(findItem(rows, "card_" + id));
        QVERIFY(!placed.contains(nullptr));
        const auto at = [&](int i) { return placed[i]->mapToItem(rows, QPointF(0, 0)); };
        // New cards start at the origin and the grid places them when next
        // polished; eleven cards make more than one row at any width here.
        QTRY_VERIFY(at(int(placed.size()) - 1).y() > 0);
        for (int i = 0; i < placed.size(); ++i) {
            const int first = i - i % perRow;
            QCOMPARE(at(i).x(), (i % perRow) * 134.0);
            QCOMPARE(at(i).y(), at(first).y());
            if (first > 0)
                QVERIFY(at(first).y() >= at(first - 1).y() + placed[first - 1]->height() + 22);
            if (width >= 112)
                QVERIFY2(at(i).x() + 112 <= width, qPrintable(ids[i]));
        }

        rows->setProperty("leading", false);
        const double block = perRow * 134.0 - 22;
        QTRY_COMPARE(at(0).x(), std::max(0.0, (width - block) / 2));
    }

    // The whole content at widths a tiling desktop may give the window, in both
    // languages (the Russian tab titles are the longer): the tab control within
    // the 29-point margins and each title within its segment, the medal cards
    // within the margins and as many to a row as fit, and no text anywhere
    // reaching past the window's edges.
    void contentFitsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("earnedToday");
        QTest::addColumn<int>("perRow");
        const QList<std::pair<int, int>> widths{{720, 5}, {600, 4}, {520, 3}, {460, 3}};
        for (const QString lang : {"en", "ru"}) {
            for (const auto& [width, perRow] : widths) {
                QTest::addRow("%s %d today", qPrintable(lang), width)
                    << width << lang << 0 << 7 << perRow;
                QTest::addRow("%s %d empty today", qPrintable(lang), width)
                    << width << lang << 0 << 0 << 0;
                QTest::addRow("%s %d all", qPrintable(lang), width)
                    << width << lang << 1 << 7 << perRow;
            }
        }
    }

    void contentFitsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        QFETCH(int, tab);
        QFETCH(int, earnedToday);
        QFETCH(int, perRow);

        FakeClock clock;
        clock.wall = QDateTime(QDate(2026, 12, 16), QTime(15, 0), berlin);
        MemoryDefaults defaults;
        defaults.values.insert("lang", lang);
        QTemporaryDir dir;
        Store store(clock, defaults, berlin, dir.filePath("history.json"));
        store.dayDate = clock.wall;
        // Every medal earned and seen, the last few of them today.
        Achievements achievements(clock, defaults, store);
        for (std::size_t i = 0; i < medalCount; ++i) {
            const QString& id = allMedals()[i].id;
            const bool today = i + std::size_t(earnedToday) >= medalCount;
            achievements.earned.insert(id, today ? "2026-12-16" : "2026-11-02");
            achievements.seen.insert(id);
        }

        QQmlComponent component(&engine);
        component.setData("import Roamwise.Achievements\nAchievementsView {}", QUrl());
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(view, qPrintable(component.errorString()));
        auto* model = view->property("model").value<AchievementsModel*>();
        QVERIFY(model);
        model->setAchievements(&achievements);
        model->setStore(&store);
        model->setDefaults(&defaults);
        view->setProperty("tab", tab);
        QQuickWindow shown;
        view->setParentItem(shown.contentItem());
        view->setSize(QSizeF(width, 509));
        shown.resize(width, 509);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QQuickItem* root = shown.contentItem();

        const int cardCount = tab == 1 ? int(medalCount) : earnedToday;
        QTRY_COMPARE(int(cardsUnder(view.get()).size()), cardCount);
        QSet<double> columns;
        for (QQuickItem* card : cardsUnder(view.get())) {
            const QRectF r = rectIn(card, root);
            QVERIFY2(within(r, 29, width - 29),
                     qPrintable(card->objectName() +
                                QStringLiteral(" at %1..%2").arg(r.left()).arg(r.right())));
            columns.insert(r.left());
        }
        QCOMPARE(int(columns.size()), std::min(perRow, cardCount));

        QQuickItem* tabs = findItem(view.get(), "segmentTabs");
        QVERIFY(tabs);
        QVERIFY(within(rectIn(tabs, root), 29, width - 29));
        for (const char* name : {"segment0", "segment1"}) {
            QQuickItem* segment = findItem(tabs, name);
            QVERIFY(segment);
            const QRectF bounds = rectIn(segment, root);
            QVERIFY(within(bounds, 29, width - 29));
            QQuickItem* label = findItem(segment, "label");
            QVERIFY(label);
            QVERIFY2(within(rectIn(label, root), bounds.left() + 8, bounds.right() - 8),
                     qPrintable(label->property("text").toString()));
        }

        const QList<QQuickItem*> texts = textsUnder(view.get());
        QVERIFY(texts.size() > 2);
        for (QQuickItem* text : texts) {
            QVERIFY2(within(rectIn(text, root), 0, width),
                     qPrintable(text->property("text").toString()));
        }
        view.reset();
    }
};

QTEST_MAIN(TestMedalRows)
#include "tst_medalrows.moc"
