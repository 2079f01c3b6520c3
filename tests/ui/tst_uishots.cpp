// Photographs the shared surfaces as the program draws them (software renderer,
// 2x pixels) and checks that what must show does: the lens over its segment,
// its lift, the panel backdrop over black and over a busy desktop, and a soft
// shadow (the software renderer would silently drop a shader-drawn one). The
// pictures are kept in shots/ next to this test's binary for a person to look at.
#include "shots.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_BubblePlugin)

namespace {

using shots::findItem;
using shots::scale;

/// Mean grey of a small square of the picture around a scene point.
double greyAround(const QImage& image, QPointF scenePoint, int radiusPx = 2)
{
    const QPoint centre = (scenePoint * scale).toPoint();
    double sum = 0;
    int n = 0;
    for (int y = centre.y() - radiusPx; y <= centre.y() + radiusPx; ++y)
        for (int x = centre.x() - radiusPx; x <= centre.x() + radiusPx; ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return sum / n;
}

/// Spread of grey over an item's inner area: how much detail shows through it.
double greySpread(const QImage& image, QRectF sceneRect)
{
    const QRect r = QRectF(sceneRect.topLeft() * scale, sceneRect.size() * scale).toRect();
    double sum = 0;
    double sumSquares = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            sumSquares += g * g;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(sumSquares / n - mean * mean, 0.0));
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestUiShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(shots()));
        m_view.setResizeMode(QQuickView::SizeViewToRootObject);
        m_view.setSource(QUrl::fromLocalFile(QStringLiteral(UI_SHOTS_QML)));
        QCOMPARE(m_view.status(), QQuickView::Ready);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
        m_capsule = findItem(m_view.rootObject(), QStringLiteral("capsule"));
        QVERIFY(m_capsule);
    }

    // At rest the lens lights its segment; lifted it swells out over the
    // track's rim; set down over its new segment it looks as it did over the old.
    void capsule()
    {
        QQuickItem* w = segment(1);
        QQuickItem* m = segment(2);
        QQuickItem* lens = findItem(m_capsule, QStringLiteral("lens"));
        QVERIFY(w && m && lens);
        // A point inside a segment beside its label.
        auto beside = [](QQuickItem* s) {
            return s->mapToScene(QPointF(s->width() / 2 + 18, s->height() / 2));
        };
        // A point of the track's inset above the lens, wherever the lens is now.
        auto aboveLens = [&] {
            return m_capsule->mapToScene(QPointF(lens->x() + lens->width() / 2, 1.5));
        };

        const QImage rest = grab(QStringLiteral("capsule-rest.png"));
        const double lensAtRest = greyAround(rest, beside(w));
        const double trackAtRest = greyAround(rest, beside(m));
        QVERIFY(lensAtRest > trackAtRest + 20);
        const double insetAtRest = greyAround(rest, aboveLens(), 0);

        QVERIFY(QMetaObject::invokeMethod(m_capsule, "select", Q_ARG(QVariant, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_capsule->property("lift").toDouble() > 0.9, 2000);
        const QPointF lifting = aboveLens();
        const QImage lifted = grab(QStringLiteral("capsule-lifted.png"));
        QVERIFY(greyAround(lifted, lifting, 0) > insetAtRest + 20);

        QTRY_COMPARE_WITH_TIMEOUT(m_capsule->property("lift").toDouble(), 0.0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(lens->x(), m->x(), 5000);
        const QImage settled = grab(QStringLiteral("capsule-settled.png"));
        QVERIFY(std::abs(greyAround(settled, beside(m)) - lensAtRest) < 3);
        QVERIFY(std::abs(greyAround(settled, beside(w)) - trackAtRest) < 3);
        QVERIFY(std::abs(greyAround(settled, aboveLens(), 0) - insetAtRest) < 3);
    }

    // The panel backdrop: over black a dark raised surface with a lighter rim;
    // over a busy desktop it keeps the text's ground calm yet lets a trace of
    // what is behind show through.
    void panels()
    {
        const QImage image = grab(QStringLiteral("panels.png"));
        QQuickItem* onBlack = item("panelOnBlack");
        QQuickItem* onDesktop = item("panelOnDesktop");
        QQuickItem* desktop = item("desktop");

        const QRectF black = sceneRect(onBlack);
        const double fill = greyAround(image, black.topLeft() + QPointF(20, 20));
        QVERIFY(fill > 15 && fill < 40);
        const double rim = greyAround(image, black.topLeft() + QPointF(black.width() / 2, 0.25), 0);
        QVERIFY(rim > fill + 4);

        const QRectF corner(sceneRect(onDesktop).topLeft() + QPointF(8, 8), QSizeF(30, 20));
        const double behind = greySpread(image, sceneRect(desktop));
        const double through = greySpread(image, corner);
        QVERIFY(through > 0.5);
        QVERIFY(through < behind / 5);
    }

    // A shadow shows under the software renderer: darkest just below the card
    // (where the offset moves it), still darkened one radius below its edge (a
    // radius is one standard deviation of the blur) and faded out within three.
    void shadow()
    {
        const QImage image = grab(QStringLiteral("shadow.png"));
        const QRectF card = sceneRect(item("card"));
        const double ground = greyAround(image, card.bottomLeft() + QPointF(-30, 20));
        const double under = greyAround(image, QPointF(card.center().x(), card.bottom() + 3));
        const double oneRadius =
            greyAround(image, QPointF(card.center().x(), card.bottom() + 6 + 12), 0);
        const double faded =
            greyAround(image, QPointF(card.center().x(), card.bottom() + 6 + 3 * 12 + 1));
        QVERIFY(under < ground - 30);
        QVERIFY(oneRadius < ground - 10);
        QVERIFY(std::abs(faded - ground) < 3);
        // Over the card itself, nothing: the shape is cut out of its shadow.
        QCOMPARE(qGray(image.pixel((card.center() * scale).toPoint())), 255);
    }

    // The remark bubble shown: its shadow darkens the desktop below the capsule
    // (still one radius past the shadow's edge) and has faded out before the
    // bubble's window ends, so no edge of it shows.
    void bubble()
    {
        QQuickItem* view = item("bubble");
        QQuickItem* capsule = findItem(view, QStringLiteral("capsule"));
        QObject* remark = view->property("model").value<QObject*>();
        QVERIFY(capsule && remark);
        remark->setProperty("phase", 1);
        QTest::qWait(200);
        remark->setProperty("phase", 2);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(capsule->scale() - 1) < 0.002, 3000);
        QTest::qWait(300);

        const QImage image = grab(QStringLiteral("bubble.png"));
        const QRectF window = sceneRect(view);
        const QRectF shape = sceneRect(capsule);
        const double ground = greyAround(image, window.topLeft() + QPointF(3, 3), 1);
        const double x = shape.center().x();
        // The shadow, 0.16 black, darkens one blur radius below its own (offset)
        // edge.
        const QQuickItem* shadow = findItem(view, QStringLiteral("shadow"));
        QVERIFY(shadow);
        const double radius = shadow->property("blurRadius").toDouble();
        const double offset = shadow->property("offsetY").toDouble();
        QVERIFY(radius > 0);
        const double oneRadius = greyAround(image, QPointF(x, shape.bottom() + offset + radius), 0);
        QVERIFY2(oneRadius < ground - 3, qPrintable(QString::number(ground - oneRadius)));
        const double edge = greyAround(image, QPointF(x, window.bottom() - 1), 0);
        QVERIFY(std::abs(edge - ground) < 1.5);
    }

private:
    static QString shots() { return QDir::currentPath() + QStringLiteral("/shots"); }

    QImage grab(const QString& name)
    {
        const QImage image = m_view.grabWindow();
        image.save(shots() + u'/' + name);
        return image;
    }

    QQuickItem* item(const char* name) const
    {
        return findItem(m_view.rootObject(), QLatin1String(name));
    }

    QQuickItem* segment(int i) const
    {
        return findItem(m_capsule, QStringLiteral("segment%1").arg(i));
    }

    QQuickView m_view;
    QQuickItem* m_capsule = nullptr;
};

int main(int argc, char* argv[])
{
    return shots::run<TestUiShots>(argc, argv);
}

#include "tst_uishots.moc"
