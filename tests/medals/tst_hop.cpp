// The medal's hop, walked with explicit times: up 12 points with an ease-out in
// 0.14 s, back down with a bouncy spring of mass 1, stiffness 220, damping 9;
// once per stay of the pointer.
#include "views/medals/motion.h"

#include <QTest>

#include <cmath>

using motion::Hop;

namespace {

/// The same spring stepped numerically in small steps, to check the closed form.
double integrated(double x0, double t)
{
    double x = x0;
    double v = 0;
    constexpr double dt = 1e-6;
    for (double s = 0; s < t - dt / 2; s += dt) {
        const double a = -220 * x - 9 * v;
        v += a * dt;
        x += v * dt;
    }
    return x;
}

} // namespace

class TestHop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The closed-form spring is the equation's solution.
    void spring_data()
    {
        QTest::addColumn<double>("t");
        for (const double t : {0.0, 0.05, 0.1, 0.2, 0.3, 0.5, 1.0})
            QTest::addRow("t=%g", t) << t;
    }

    void spring()
    {
        QFETCH(double, t);
        const motion::Spring s;
        QVERIFY(std::abs(s.value(-12, 0, t) - integrated(-12, t)) < 1e-3);
    }

    // Up in 0.14 s, fast first (an ease-out), at the top exactly when the drop
    // begins; then down past rest (a bounce) and settled at 0.
    void oneHop()
    {
        Hop hop;
        QCOMPARE(hop.lift(0), 0.0);
        hop.pointerInside(1.0);
        QVERIFY(hop.busy());
        QVERIFY(hop.moving());
        QCOMPARE(hop.lift(1.0), 0.0);
        const double half = hop.lift(1.07);
        QVERIFY2(half < -6 && half > -12, qPrintable(QString::number(half)));
        QCOMPARE(hop.lift(1.14), -12.0);
        // The drop: the spring's own curve from -12 at rest.
        const motion::Spring spring;
        for (const double t : {0.05, 0.1, 0.2, 0.4})
            QVERIFY(std::abs(hop.lift(1.14 + t) - spring.value(-12, 0, t)) < 1e-9);
        double lowest = 0;
        double highest = -12;
        for (double t = 1.14; t < 3; t += 0.005) {
            lowest = std::min(lowest, hop.lift(t));
            highest = std::max(highest, hop.lift(t));
        }
        QVERIFY(highest > 0.5); // it bounces past rest
        QVERIFY(lowest >= -12);
        QCOMPARE(hop.lift(4), 0.0);
        QVERIFY(!hop.moving());
        QVERIFY(hop.busy()); // until the pointer leaves
    }

    // Moving about on the medal does not hop again; leaving and coming back does.
    void oncePerStay()
    {
        Hop hop;
        hop.pointerInside(0);
        hop.lift(0.5);
        hop.pointerInside(0.5);
        hop.pointerInside(3);
        QCOMPARE(hop.lift(3.05), 0.0);
        hop.pointerLeft();
        QVERIFY(!hop.busy());
        hop.pointerInside(4);
        QVERIFY(hop.lift(4.07) < -6);
    }

    // Out and back in during the hop: the second hop starts at once, from where
    // the medal is; the first hop's drop still comes 0.14 s after the first
    // kick, and the second hop's own drop 0.14 s after the second.
    void backInDuringHop()
    {
        Hop hop;
        hop.pointerInside(0);
        const double at = hop.lift(0.05);
        hop.pointerLeft();
        hop.pointerInside(0.05);
        QVERIFY(hop.busy());
        QCOMPARE(hop.lift(0.05), at);
        QVERIFY(hop.lift(0.1) < at); // rising again
        // The first drop at 0.14: from wherever the second rise had got to.
        const double atFirstDrop = hop.lift(0.14);
        const motion::Spring spring;
        QVERIFY(std::abs(hop.lift(0.17) - spring.value(atFirstDrop, 0, 0.03)) < 1e-9);
        // The second drop at 0.19 starts the spring again from there.
        const double atSecondDrop = hop.lift(0.19);
        QVERIFY(std::abs(hop.lift(0.25) - spring.value(atSecondDrop, 0, 0.06)) < 1e-9);
        QCOMPARE(hop.lift(5), 0.0);
    }

    // The ease-out: the usual curve, fast start and gentle arrival.
    void easeOut()
    {
        QCOMPARE(motion::easeOut(0), 0.0);
        QVERIFY(std::abs(motion::easeOut(1) - 1) < 1e-9);
        double previous = 0;
        for (double t = 0.05; t <= 1; t += 0.05) {
            const double y = motion::easeOut(t);
            QVERIFY(y >= previous);
            QVERIFY(y >= t - 1e-9);
            previous = y;
        }
        QVERIFY(motion::easeOut(0.5) > 0.6);
    }
};

QTEST_GUILESS_MAIN(TestHop)
#include "tst_hop.moc"
