#include "views/achievements/fireflies.h"
#include "views/achievements/firefliesview.h"

#include <QQuickWindow>
#include <QTest>

#include <cmath>

namespace {

/// A dot that stays on the centre of pixel (300, 150) and, with twinkle phase tp at t = 0, glows
/// 0.35 + 0.65 (0.5 sin tp + 0.5)².
fireflies::Fly still(double size, double tp)
{
    fireflies::Fly f = fireflies::makeFly({300.5 - size / 2, 150.5 - size / 2, size},
                                          [](double lo, double) { return lo; });
    f.ax = f.ay = 0;
    f.p1 = 0;
    f.tp = tp;
    return f;
}

} // namespace

/// The drifting dots over the achievements backdrop as the view draws them.
class TestFireflies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // What the view draws of one dot on a known ground: its core is the ground
    // under the dot's fill laid once, at 0.45 a + 0.55 of white; the glow
    // layers add light around the dot, never a second fill over it.
    void coreIsFilledOnce_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("tp");
        QTest::addColumn<int>("ground");
        QTest::newRow("wide glow, dimmest") << 5.0 << -M_PI / 2 << 40;
        QTest::newRow("wide glow, half lit") << 3.0 << 0.0 << 90;
        QTest::newRow("narrow glow, dimmest") << 1.5 << -M_PI / 2 << 40;
    }
    void coreIsFilledOnce()
    {
        QFETCH(double, size);
        QFETCH(double, tp);
        QFETCH(int, ground);
        QQuickWindow window;
        window.setColor(QColor(ground, ground, ground));
        window.resize(720, 509);
        auto* view = new FirefliesView(window.contentItem());
        view->setSize(QSizeF(720, 509));
        view->setRunning(false);
        const fireflies::Fly fly = still(size, tp);
        view->setFlies({fly});
        view->holdClock(0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = window.grabWindow();
        const QPointF at = fly.position(0);
        QCOMPARE(at, QPointF(300.5, 150.5));
        const double fill = fly.fillOpacity(0);
        const double expected = 255 * fill + (1 - fill) * ground;
        const int core = qGray(image.pixel(300, 150));
        QVERIFY2(std::abs(core - expected) <= 2,
                 qPrintable(QStringLiteral("core %1, expected %2").arg(core).arg(expected)));
        // Just beyond the dot the glow lights the ground.
        const int beside = qGray(image.pixel(int(at.x() + fly.r + 1), 150));
        QVERIFY2(beside > ground + 1, qPrintable(QString::number(beside)));
    }
};

QTEST_MAIN(TestFireflies)
#include "tst_fireflies.moc"
