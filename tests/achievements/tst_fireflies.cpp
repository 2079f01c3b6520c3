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

/// The drifting dots over the achievements backdrop: how they are made, how they
/// move and twinkle, and what the view draws of them.
class TestFireflies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // Random fields are drawn in their declared order, from their own ranges;
    // large dots glow wide, small ones narrow.
    void fireflyBuild()
    {
        QList<std::pair<double, double>> asked;
        const fireflies::Uniform lowEnd = [&asked](double lo, double hi) {
            asked.append({lo, hi});
            return lo;
        };
        const std::vector<fireflies::Fly> flies = fireflies::makeFlies(lowEnd);
        QCOMPARE(int(flies.size()), 15);
        QCOMPARE(asked.size(), 15 * 8);
        const QList<std::pair<double, double>> ranges{{10, 24},     {26, 48}, {0.05, 0.13},
                                                      {0.04, 0.11}, {0, 6.3}, {0, 6.3},
                                                      {0.25, 0.7},  {0, 6.3}};
        QCOMPARE(asked.mid(0, 8), ranges);
        QCOMPARE(asked.mid(8 * 14, 8), ranges);

        const fireflies::Fly& first = flies[0]; // seed (277, 125, 5)
        QCOMPARE(first.px, 279.5);
        QCOMPARE(first.py, 127.5);
        QCOMPARE(first.r, 2.5);
        QCOMPARE(first.glow, (std::vector<double>{4.1, 8.9}));
        QCOMPARE(flies[11].glow, (std::vector<double>{2.1, 0.9})); // size 1.5
        QCOMPARE(flies[4].glow, (std::vector<double>{4.1, 8.9}));  // size 2

        int i = 0;
        const fireflies::Uniform sequence = [&i](double lo, double hi) {
            return lo + (hi - lo) * ((i++ % 7) + 1) / 8.0;
        };
        const fireflies::Fly f = fireflies::makeFly({100, 200, 3}, sequence);
        QCOMPARE(f.ax, 10 + 14 * 1 / 8.0);
        QCOMPARE(f.ay, 26 + 22 * 2 / 8.0);
        QCOMPARE(f.tp, 6.3 * 1 / 8.0);
    }

    // At t = 0 a dot sits at its closed-form start; its glow runs from 0.35 to 1
    // and its fill from 0.7075 to 1.
    void fireflyMotion()
    {
        fireflies::Fly f;
        f.px = 300;
        f.py = 150;
        f.ax = 20;
        f.ay = 30;
        f.fx = 0.1;
        f.fy = 0.07;
        f.p1 = 1.1;
        f.p2 = 2.3;
        f.tw = 0.5;
        f.tp = 0.4;
        f.glow = {4.1, 8.9};
        const QPointF start = f.position(0);
        QCOMPARE(start.x(), 300 + 20 * std::sin(1.1) + 0.35 * 20 * std::sin(2.3));
        QCOMPARE(start.y(),
                 150 + 30 * std::cos(2.3) + 0.4 * 30 * std::sin(1.1) - 14 * std::sin(1.1));

        double lowest = 2, highest = -1, dimmestFill = 2, brightestFill = -1;
        for (double t = 0; t < 10; t += 0.01) {
            lowest = std::min(lowest, f.glowOpacity(t));
            highest = std::max(highest, f.glowOpacity(t));
            dimmestFill = std::min(dimmestFill, f.fillOpacity(t));
            brightestFill = std::max(brightestFill, f.fillOpacity(t));
            QVERIFY(std::abs(f.position(t).x() - 300) <= 20 * 1.35 + 1e-9);
        }
        QVERIFY(std::abs(lowest - 0.35) < 1e-3);
        QVERIFY(std::abs(highest - 1) < 1e-3);
        QVERIFY(std::abs(dimmestFill - 0.7075) < 1e-3);
        QVERIFY(std::abs(brightestFill - 1) < 1e-3);

        // The drift keeps moving: the dot is not where it started a second later.
        QVERIFY((f.position(1) - start).manhattanLength() > 0.5);
    }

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
