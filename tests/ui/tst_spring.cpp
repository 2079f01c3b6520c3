#include "views/ui/spring.h"
#include "views/ui/springvalue.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

/// The highest value a spring released at rest at 0 reaches on its way to 1,
/// sampled finely enough that the sampled peak is the true one to 1e-6.
double peakOfStep(spring::Parameters parameters, double seconds)
{
    spring::State state;
    double peak = 0;
    const double dt = 1e-4;
    for (double t = 0; t < seconds; t += dt) {
        state = spring::step(state, 1, parameters, dt);
        peak = std::max(peak, state.value);
    }
    return peak;
}

} // namespace

class TestSpring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The peak of a unit step is 1 + exp(-ζπ / √(1 - ζ²)) below critical
    // damping and exactly 1 (never passed) at or above it, for any response.
    void stepOvershoot_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("dampingFraction");
        QTest::addColumn<double>("peak");

        auto underdamped = [](double zeta) {
            return 1 + std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta));
        };
        QTest::newRow("critical") << 0.22 << 1.0 << 1.0;
        QTest::newRow("overdamped") << 0.5 << 1.6 << 1.0;
        QTest::newRow("lift") << 0.22 << 0.7 << underdamped(0.7);
        QTest::newRow("travel") << 0.42 << 0.72 << underdamped(0.72);
        QTest::newRow("settle") << 0.35 << 0.62 << underdamped(0.62);
        QTest::newRow("bouncy") << 1.0 << 0.2 << underdamped(0.2);
    }
    void stepOvershoot()
    {
        QFETCH(double, response);
        QFETCH(double, dampingFraction);
        QFETCH(double, peak);

        const double measured = peakOfStep({response, dampingFraction}, 10 * response);
        QVERIFY2(std::abs(measured - peak) < 1e-6,
                 qPrintable(QStringLiteral("peak %1, expected %2").arg(measured).arg(peak)));
    }

    // One long step lands where many short ones do: position and velocity are
    // the exact motion, so a frame's length never changes the path.
    void stepsCompose_data()
    {
        QTest::addColumn<double>("dampingFraction");
        QTest::newRow("under") << 0.62;
        QTest::newRow("critical") << 1.0;
        QTest::newRow("over") << 1.4;
    }
    void stepsCompose()
    {
        QFETCH(double, dampingFraction);
        const spring::Parameters parameters{0.35, dampingFraction};
        const spring::State start{2, -3};

        const spring::State once = spring::step(start, 0.5, parameters, 0.3);
        spring::State many = start;
        for (int i = 0; i < 300; ++i)
            many = spring::step(many, 0.5, parameters, 0.001);
        QVERIFY(std::abs(once.value - many.value) < 1e-9);
        QVERIFY(std::abs(once.velocity - many.velocity) < 1e-9);
    }

    // Frame by frame at 60 Hz, every spring comes to rest, where stopping it
    // moves it by less than epsilon.
    void settles_data() { stepOvershoot_data(); }
    void settles()
    {
        QFETCH(double, response);
        QFETCH(double, dampingFraction);

        spring::State state;
        int frames = 0;
        while (!spring::atRest(state, 1, 0.001) && frames < 60 * 30) {
            state = spring::step(state, 1, {response, dampingFraction}, 1.0 / 60);
            ++frames;
        }
        QVERIFY(spring::atRest(state, 1, 0.001));
        QVERIFY(frames > 1);
    }

    // A new target mid-flight leaves position and velocity where they were; the
    // next frame's velocity differs only by what the new pull adds in one frame.
    void retargetKeepsVelocity()
    {
        SpringValue value;
        value.setResponse(0.42);
        value.setDampingFraction(0.72);
        value.setTarget(1);
        value.advance(0.08);
        const double x = value.value();
        const double v = value.velocity();
        QVERIFY(x > 0.1 && x < 0.9);
        QVERIFY(v > 1);

        value.setTarget(-1);
        QCOMPARE(value.value(), x);
        QCOMPARE(value.velocity(), v);

        const double dt = 0.001;
        value.advance(dt);
        const double stiffness = std::pow(2 * std::numbers::pi / 0.42, 2);
        const double damping = 4 * std::numbers::pi * 0.72 / 0.42;
        const double acceleration = -stiffness * (x + 1) - damping * v;
        QVERIFY(std::abs(value.velocity() - (v + acceleration * dt)) < 0.01 * std::abs(v));
        QVERIFY(value.velocity() < v); // now pulled back, not restarted from rest
        QVERIFY(value.velocity() > 0);
    }

    // Driven by the program's animation clock, the value arrives exactly at its
    // target and the clock stops: nothing ticks at rest.
    void runsOnlyWhileMoving()
    {
        SpringValue value;
        value.setResponse(0.1);
        value.setDampingFraction(1);
        QSignalSpy running(&value, &SpringValue::runningChanged);
        QVERIFY(!value.running());

        value.setTarget(5);
        QVERIFY(value.running());
        QTRY_VERIFY_WITH_TIMEOUT(value.value() > 0 && value.value() < 5, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!value.running(), 5000);
        QCOMPARE(value.value(), 5.0);
        QCOMPARE(value.velocity(), 0.0);
        QCOMPARE(running.count(), 2);
    }

    // Where animation is off, a new target is taken at once.
    void jumpsWhenNotAnimated()
    {
        SpringValue value;
        value.setAnimated(false);
        value.setTarget(3);
        QCOMPARE(value.value(), 3.0);
        QVERIFY(!value.running());
    }
};

QTEST_GUILESS_MAIN(TestSpring)
#include "tst_spring.moc"
