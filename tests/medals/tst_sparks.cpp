// The ring of sparks: eighteen, drawn from the generator in a fixed order with
// fixed ranges, repeatable with a seeded generator; their glows by size; their
// timing curve.
#include "views/medals/sparks.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace sparks;

namespace {

/// A generator that hands out scripted fractions of each asked range and
/// remembers every range it was asked for.
struct Script
{
    QList<double> fractions; ///< used in turn, then 0.5
    QList<std::pair<double, double>> asked;
    int next = 0;

    Uniform uniform()
    {
        return [this](double low, double high) {
            asked.append({low, high});
            const double f = next < fractions.size() ? fractions[next] : 0.5;
            ++next;
            return low + (high - low) * f;
        };
    }
};

using Range = std::pair<double, double>;

} // namespace

class TestSparks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each spark asks for, in order: the jitter of its direction, its distance,
    // the size coin and (for a small spark only) its size, its delay, its
    // flight time. A large spark (coin under 0.35) asks for no size.
    void drawOrder_data()
    {
        QTest::addColumn<double>("coin");
        QTest::addColumn<QList<Range>>("ranges");
        QTest::addColumn<double>("size");
        const Range jitter{-0.2, 0.2};
        const Range distance{52, 92};
        const Range coin{0, 1};
        const Range size{1, 2};
        const Range delay{0, 0.15};
        const Range dur{1.1, 2.0};
        QTest::newRow("large") << 0.2 << QList<Range>{jitter, distance, coin, delay, dur} << 2.5;
        QTest::newRow("just large")
            << 0.3499 << QList<Range>{jitter, distance, coin, delay, dur} << 2.5;
        QTest::newRow("small") << 0.35 << QList<Range>{jitter, distance, coin, size, delay, dur}
                               << 1.75;
    }

    void drawOrder()
    {
        QFETCH(double, coin);
        QFETCH(QList<Range>, ranges);
        QFETCH(double, size);
        // Every spark: jitter at its top end, distance at a quarter, the coin,
        // a size at three quarters, delay at the top, flight at the bottom.
        Script script;
        for (int i = 0; i < sparkCount; ++i) {
            script.fractions << 1.0 << 0.25 << coin;
            if (ranges.size() == 6)
                script.fractions << 0.75;
            script.fractions << 1.0 << 0.0;
        }
        const QList<Spark> sparks = generate(script.uniform());
        QCOMPARE(sparks.size(), sparkCount);
        QCOMPARE(script.asked.size(), sparkCount * ranges.size());
        for (int i = 0; i < sparkCount; ++i) {
            for (qsizetype k = 0; k < ranges.size(); ++k)
                QCOMPARE(script.asked[i * ranges.size() + k], ranges[k]);
            const Spark& p = sparks[i];
            QCOMPARE(p.id, i);
            const double angle = i * 2 * std::numbers::pi / sparkCount + 0.2;
            QVERIFY(std::abs(p.dx - std::cos(angle) * 62) < 1e-9);
            QVERIFY(std::abs(p.dy - std::sin(angle) * 62) < 1e-9);
            QCOMPARE(p.size, size);
            QCOMPARE(p.delay, 0.15);
            QCOMPARE(p.dur, 1.1);
        }
    }

    // With the real generator every spark keeps within its ranges, leaves in
    // its own direction (within ±0.2 rad of i × 20°), and about a third of
    // sparks are large.
    void ranges()
    {
        int large = 0;
        int total = 0;
        for (quint32 seed = 1; seed <= 200; ++seed) {
            const QList<Spark> sparks = generate(seededUniform(seed));
            QCOMPARE(sparks.size(), sparkCount);
            for (int i = 0; i < sparkCount; ++i) {
                const Spark& p = sparks[i];
                QCOMPARE(p.id, i);
                const double distance = std::hypot(p.dx, p.dy);
                QVERIFY(distance >= 52 - 1e-9 && distance <= 92 + 1e-9);
                const double off =
                    std::remainder(std::atan2(p.dy, p.dx) - i * 2 * std::numbers::pi / sparkCount,
                                   2 * std::numbers::pi);
                QVERIFY(std::abs(off) <= 0.2 + 1e-9);
                QVERIFY(p.size == 2.5 || (p.size >= 1 && p.size <= 2));
                QVERIFY(p.delay >= 0 && p.delay <= 0.15);
                QVERIFY(p.dur >= 1.1 && p.dur <= 2.0);
                large += p.size == 2.5 ? 1 : 0;
                ++total;
            }
        }
        const double share = static_cast<double>(large) / total;
        QVERIFY2(share > 0.3 && share < 0.4, qPrintable(QString::number(share)));
    }

    // The same seed gives the same ring; another seed another one.
    void seeded()
    {
        const auto same = [](const QList<Spark>& a, const QList<Spark>& b) {
            for (int i = 0; i < sparkCount; ++i)
                if (a[i].dx != b[i].dx || a[i].dy != b[i].dy || a[i].size != b[i].size ||
                    a[i].delay != b[i].delay || a[i].dur != b[i].dur)
                    return false;
            return true;
        };
        QVERIFY(same(generate(seededUniform(7)), generate(seededUniform(7))));
        QVERIFY(!same(generate(seededUniform(7)), generate(seededUniform(8))));
        QVERIFY(!same(generate(systemUniform()), generate(systemUniform())));
    }

    // Large sparks glow wide, small ones barely; the border is a size of 2.
    void glows_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("inner");
        QTest::addColumn<double>("outer");
        QTest::newRow("large") << 2.5 << 2.05 << 4.45;
        QTest::newRow("border") << 2.0 << 2.05 << 4.45;
        QTest::newRow("small") << 1.99 << 1.05 << 0.45;
        QTest::newRow("smallest") << 1.0 << 1.05 << 0.45;
    }

    void glows()
    {
        QFETCH(double, size);
        QFETCH(double, inner);
        QFETCH(double, outer);
        QCOMPARE(glow(size).inner, inner);
        QCOMPARE(glow(size).outer, outer);
    }

    // The flight's curve: from 0 to 1, never back, most of the way early. The
    // midpoints are the Bézier's own: at u the curve is at x(u), y(u).
    void flightCurve_data()
    {
        QTest::addColumn<double>("u");
        for (const double u : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
            QTest::addRow("u=%g", u) << u;
    }

    void flightCurve()
    {
        QFETCH(double, u);
        const double v = 1 - u;
        const double x = 3 * v * v * u * 0.2 + 3 * v * u * u * 0.3 + u * u * u;
        const double y = 3 * v * v * u * 0.7 + 3 * v * u * u * 1.0 + u * u * u;
        QVERIFY(std::abs(flight(x) - y) < 1e-6);
        // Monotonic and fast out: ahead of the clock all the way.
        QVERIFY(flight(x) >= x - 1e-9);
        QVERIFY(flight(std::min(x + 0.01, 1.0)) >= flight(x));
    }
};

QTEST_GUILESS_MAIN(TestSparks)
#include "tst_sparks.moc"
