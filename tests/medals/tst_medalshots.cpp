// Photographs every medal card as the program draws them (software renderer, 2x
// pixels) in both languages, and the cards in the states a celebration gives
// them, and checks what must show: each medal's face in its family's colours (a
// grey or empty box would mean the medal was not drawn), nothing of a hidden
// card, the badge in its family's colour, sparks around a bursting medal, and the
// hop under the pointer. The pictures are kept in shots/ next to this binary.
#include "shots.h"
#include "views/medals/medalgeometry.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MedalsPlugin)

namespace {

using shots::findItem;
using shots::scale;

QColor pixelAt(const QImage& image, QPointF scenePoint)
{
    return image.pixelColor((scenePoint * scale).toPoint());
}

QPointF sceneCentre(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

/// Distance between two hues in degrees, around the circle.
int hueDistance(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

/// Whether c is a clear colour of the face gradient: saturated, with a hue
/// between (or near) those of the face's two colours.
bool looksLikeFace(const QColor& c, MedalKind kind)
{
    const medalart::Palette pal = medalart::palette(kind);
    const int h0 = pal.faceColors[0].hsvHue();
    const int h1 = pal.faceColors[1].hsvHue();
    const int h = c.hsvHue();
    const bool between = hueDistance(h, h0) + hueDistance(h, h1) <= hueDistance(h0, h1) + 30;
    return c.hsvSaturationF() > 0.35 && between;
}

} // namespace

class TestMedalShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(shots()));
        m_view.setResizeMode(QQuickView::SizeViewToRootObject);
        m_view.setSource(QUrl::fromLocalFile(QStringLiteral(MEDAL_SHOTS_QML)));
        QCOMPARE(m_view.status(), QQuickView::Ready);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    // Every medal of the catalogue draws its face in its family's colours, in
    // both languages; a face point left of the labels is sampled.
    void allCards_data()
    {
        QTest::addColumn<bool>("ru");
        QTest::newRow("English") << false;
        QTest::newRow("Russian") << true;
    }

    void allCards()
    {
        QFETCH(bool, ru);
        m_view.rootObject()->setProperty("ru", ru);
        // Russian titles wrap more: the whole scene in the picture.
        QQuickItem* root = m_view.rootObject();
        m_view.resize(QSizeF(root->width(), root->height()).toSize());
        QTRY_COMPARE(m_view.height(), qRound(root->height()));
        const QImage image =
            grab(ru ? QStringLiteral("cards-ru.png") : QStringLiteral("cards-en.png"));
        for (const MedalDef& m : allMedals()) {
            QQuickItem* card = item(QStringLiteral("card-") + m.id);
            QVERIFY2(card, qPrintable(m.id));
            QQuickItem* medal = findItem(card, QStringLiteral("medal"));
            QVERIFY(medal);
            const QPointF centre = sceneCentre(medal);
            const QColor face = pixelAt(image, centre + QPointF(-20, 14));
            QVERIFY2(looksLikeFace(face, m.kind),
                     qPrintable(m.id + QStringLiteral(": ") + face.name()));
            // The card's title is there under the medal, in white.
            QQuickItem* title = findItem(card, QStringLiteral("title"));
            QVERIFY(title);
            QCOMPARE(title->property("text").toString(), ru ? m.titleRU : m.titleEN);
        }
    }

    // A hidden card shows nothing yet keeps its place; a new one wears its
    // badge in its family's colour; a bursting one has sparks around its medal.
    void states()
    {
        m_view.rootObject()->setProperty("ru", false);
        QTest::qWait(400);
        const QImage image = grab(QStringLiteral("states.png"));
        const QColor ground = m_view.rootObject()->property("color").value<QColor>();

        QQuickItem* hidden = item(QStringLiteral("hidden"));
        QQuickItem* fresh = item(QStringLiteral("new"));
        QVERIFY(hidden && fresh);
        QCOMPARE(hidden->width(), 112.0);
        QCOMPARE(hidden->height(), fresh->height());
        const QRectF hiddenRect =
            hidden->mapRectToScene(QRectF(0, 0, hidden->width(), hidden->height()));
        for (double y = hiddenRect.top() + 2; y < hiddenRect.bottom(); y += 4)
            for (double x = hiddenRect.left() + 2; x < hiddenRect.right(); x += 4)
                QCOMPARE(pixelAt(image, {x, y}), ground);

        QQuickItem* badge = findItem(fresh, QStringLiteral("badge"));
        QVERIFY(badge && badge->isVisible());
        const QColor accent = medalart::palette(MedalKind::daily).accent;
        const QColor onBadge = pixelAt(image, badge->mapToScene(QPointF(3, badge->height() / 2)));
        QCOMPARE(onBadge, accent);

        // The badge speaks the interface language.
        QQuickItem* label = badge->childItems().value(0);
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("New"));
        m_view.rootObject()->setProperty("ru", true);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Новая"));
        m_view.rootObject()->setProperty("ru", false);
    }

    // The sparks fly out of the medal and glow over the dark stage around it:
    // wherever a spark is once it has left the rim, the stage is lit.
    void burst()
    {
        QQuickItem* card = item(QStringLiteral("bursting"));
        QVERIFY(card);
        card->setProperty("burst", false);
        QQuickItem* loader = findItem(card, QStringLiteral("sparks"));
        QVERIFY(loader);
        QCOMPARE(loader->childItems().size(), 0);
        card->setProperty("burst", true);
        QQuickItem* ring = loader->childItems().value(0);
        QVERIFY(ring);
        QQuickItem* repeater = ring;
        QList<QQuickItem*> sparks;
        for (QQuickItem* child : repeater->childItems())
            if (child->property("t").isValid())
                sparks.append(child);
        QCOMPARE(sparks.size(), 18);
        // The flight, frame by frame, until every spark has arrived and faded.
        const QPointF centre = sceneCentre(findItem(card, QStringLiteral("medal")));
        strip(QRectF(centre - QPointF(100, 100), QSizeF(200, 200)), 10,
              QStringLiteral("burst-strip.png"));
        for (QQuickItem* spark : sparks) {
            QTRY_COMPARE_WITH_TIMEOUT(spark->property("t").toDouble(), 1.0, 5000);
            QCOMPARE(spark->opacity(), 0.0);
        }
        // Then each spark held four fifths of the way out, to be looked at: the
        // ones past the rim must light the stage where they are.
        for (QQuickItem* spark : sparks)
            spark->setProperty("t", 0.8);
        QList<QQuickItem*> shining;
        for (QQuickItem* spark : sparks) {
            QCOMPARE(spark->opacity(), 1 - 0.8);
            const QPointF d = spark->mapToScene(QPointF(0, 0)) - centre;
            if (std::hypot(d.x(), d.y()) >= 56)
                shining.append(spark);
        }
        QVERIFY(shining.size() >= 3);
        const QImage image = grab(QStringLiteral("burst.png"));
        const QColor ground = m_view.rootObject()->property("color").value<QColor>();
        for (QQuickItem* spark : shining) {
            const QPointF at = spark->mapToScene(QPointF(0, 0));
            // The brightest pixel of the spark's own spot.
            int lightest = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    lightest = std::max(
                        lightest,
                        image.pixelColor((at * scale).toPoint() + QPoint(dx, dy)).lightness());
            // A large spark glows wide and bright, a small one faintly.
            const bool large = spark->property("modelData").toMap().value("size").toDouble() >= 2;
            QVERIFY2(lightest > ground.lightness() + (large ? 25 : 8),
                     qPrintable(QString::number(lightest)));
        }
    }

    // A hidden card springs into place when revealed: it fades in, rises, its
    // medal grows to full size and turns upright, overshooting on the way.
    void reveal()
    {
        QQuickItem* card = item(QStringLiteral("hidden"));
        QQuickItem* wobble = findItem(card, QStringLiteral("wobble"));
        QVERIFY(card && wobble);
        QCOMPARE(card->opacity(), 0.0);
        QCOMPARE(wobble->scale(), 0.25);
        QCOMPARE(wobble->rotation(), -25.0);
        // Everything moves with the celebration's bouncy spring.
        const QObject* spring = card->findChild<QObject*>(QStringLiteral("reveal"));
        QVERIFY(spring);
        QCOMPARE(spring->property("response").toDouble(), 0.55);
        QCOMPARE(spring->property("dampingFraction").toDouble(), 0.5);
        card->setProperty("hidden", false);
        strip(card->mapRectToScene(QRectF(-12, -12, card->width() + 24, 150)), 10,
              QStringLiteral("reveal-strip.png"));
        QTRY_COMPARE_WITH_TIMEOUT(wobble->scale(), 1.0, 5000);
        QCOMPARE(card->opacity(), 1.0);
        QCOMPARE(wobble->rotation(), 0.0);
        const QImage image = grab(QStringLiteral("revealed.png"));
        QVERIFY(looksLikeFace(pixelAt(image, sceneCentre(wobble) + QPointF(-20, 14)),
                              MedalKind::distance));
        // Becoming hidden is instant: the very next frame shows nothing of the
        // card, where a spring would still show most of it.
        card->setProperty("hidden", true);
        QCOMPARE(card->opacity(), 0.0);
        QCOMPARE(wobble->scale(), 0.25);
        const QImage hiddenAgain = grab(QStringLiteral("hidden-again.png"));
        const QColor ground = m_view.rootObject()->property("color").value<QColor>();
        const QRectF rect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        for (double y = rect.top() + 2; y < rect.bottom(); y += 4)
            for (double x = rect.left() + 2; x < rect.right(); x += 4)
                QCOMPARE(pixelAt(hiddenAgain, {x, y}), ground);
    }

    // The pointer coming onto a medal makes it hop up and settle back; moving
    // on it does not hop again until the pointer has left.
    void hop()
    {
        QQuickItem* card = item(QStringLiteral("card-owl"));
        QQuickItem* wobble = findItem(card, QStringLiteral("wobble"));
        QVERIFY(wobble);
        const QPoint inside = wobble->mapToScene(QPointF(48, 48)).toPoint();
        QTest::mouseMove(&m_view, inside + QPoint(0, 200));
        QTest::mouseMove(&m_view, inside);
        QTRY_VERIFY_WITH_TIMEOUT(wobble->property("lift").toDouble() < -11, 2000);
        QVERIFY(wobble->property("busy").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(wobble->property("lift").toDouble(), 0.0, 5000);
        QTest::mouseMove(&m_view, inside + QPoint(10, 5));
        QTest::qWait(50);
        QCOMPARE(wobble->property("lift").toDouble(), 0.0);
        QTest::mouseMove(&m_view, inside + QPoint(0, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!wobble->property("busy").toBool(), 2000);
    }

private:
    static QString shots() { return QDir::currentPath() + QStringLiteral("/shots"); }

    QImage grab(const QString& name)
    {
        const QImage image = m_view.grabWindow();
        image.save(shots() + u'/' + name);
        return image;
    }

    QQuickItem* item(const QString& name) const { return findItem(m_view.rootObject(), name); }

    /// Frames of a part of the scene taken one after another as it moves, side
    /// by side in one picture, for a person to look at.
    void strip(const QRectF& sceneRect, int count, const QString& name)
    {
        const QRect crop = QRectF(sceneRect.topLeft() * scale, sceneRect.size() * scale).toRect();
        QList<QImage> frames;
        for (int i = 0; i < count; ++i) {
            frames.append(m_view.grabWindow().copy(crop));
            QTest::qWait(45);
        }
        QImage out(crop.width() * count, crop.height(), QImage::Format_RGB32);
        QPainter p(&out);
        for (int i = 0; i < count; ++i)
            p.drawImage(i * crop.width(), 0, frames[i]);
        p.end();
        out.save(shots() + u'/' + name);
    }

    QQuickView m_view;
};

int main(int argc, char* argv[])
{
    return shots::run<TestMedalShots>(argc, argv);
}

#include "tst_medalshots.moc"
