#include "views/achievements/confetti.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace confetti;

class TestConfetti : public QObject
{
    Q_OBJECT

    static void run(Emitter& e, double seconds, double frame = 1.0 / 60)
    {
        for (double t = 0; t < seconds - 1e-9; t += frame)
            e.advance(std::min(frame, seconds - t));
    }

private Q_SLOTS:
    void cells()
    {
        const std::array<std::uint32_t, 9> colours{0xF6B6E8, 0x9A78F2, 0x4E9FEF, 0x93DAFC, 0xF0703A,
                                                   0xFFC58A, 0x34C795, 0xE8A73A, 0xFFFFFF};
        for (size_t i = 0; i < 9; ++i) {
            QCOMPARE(confetti::cells()[i].rgb, colours[i]);
            QCOMPARE(confetti::cells()[i].rect, i % 3 != 2);
        }
    }

    // Silent until switched on; then nine cells at nine a second each, whatever
    // the frame rate; switched off, nothing more is born.
    void birthRateSwitch_data()
    {
        QTest::addColumn<double>("frame");
        QTest::newRow("60 fps") << 1.0 / 60;
        QTest::newRow("40 fps") << 0.025;
        QTest::newRow("one long frame") << 2.0;
    }
    void birthRateSwitch()
    {
        QFETCH(double, frame);
        Emitter e(1);
        e.setWidth(720);
        run(e, 1, frame);
        QCOMPARE(e.emitted(), 0LL);
        e.restart();
        e.setBirthRate(1);
        run(e, 2, frame);
        QVERIFY2(std::llabs(e.emitted() - 162) <= 9, qPrintable(QString::number(e.emitted())));
        e.setBirthRate(0);
        const long long born = e.emitted();
        run(e, 3, frame);
        QCOMPARE(e.emitted(), born);
        QVERIFY(!e.particles().empty());
    }

    // Every piece is gone once it has lived its six seconds, and fades to 0.4 on
    // the way.
    void lifetime()
    {
        Emitter e(2);
        e.setWidth(300);
        e.setBirthRate(1);
        e.advance(0.2);
        e.setBirthRate(0);
        QVERIFY(!e.particles().empty());
        run(e, 5.7);
        QVERIFY(!e.particles().empty());
        for (const Particle& p : e.particles())
            QVERIFY(p.opacity() > 0.4 && p.opacity() < 0.44);
        run(e, 0.31);
        QVERIFY(e.particles().empty());
    }

    // Born on the line 12 points above the top edge, across the width; heading
    // down within 18 degrees of vertical at 70 to 250 points a second; falling
    // ever faster; spinning, scaled and faded within their ranges.
    void birth()
    {
        Emitter e(3);
        e.setWidth(720);
        e.setBirthRate(1);
        e.advance(1e-6);
        e.advance(3);
        QVERIFY(e.particles().size() > 200);
        double minX = 720, maxX = 0;
        for (Particle p : e.particles()) {
            QCOMPARE(p.start.y(), -12.0);
            QVERIFY(p.start.x() >= 0 && p.start.x() <= 720);
            minX = std::min(minX, p.start.x());
            maxX = std::max(maxX, p.start.x());
            const double speed = std::hypot(p.velocity.x(), p.velocity.y());
            QVERIFY(speed >= 70 - 1e-9 && speed <= 250 + 1e-9);
            const double fromDown = std::atan2(p.velocity.x(), p.velocity.y());
            QVERIFY(std::abs(fromDown) <= 0.1 * std::numbers::pi + 1e-9);
            QVERIFY(p.spin >= -4 && p.spin <= 10);
            QVERIFY(p.scale >= 0.55 && p.scale <= 1.45);

            // Gravity pulls down: each further second adds 210 to the downward
            // speed and nothing sideways.
            p.age = 1;
            const QPointF a = p.position();
            p.age = 2;
            const QPointF b = p.position();
            p.age = 3;
            const QPointF c = p.position();
            QVERIFY(std::abs((c - b).y() - (b - a).y() - 210.0) < 1e-9);
            QVERIFY(std::abs((c - b).x() - (b - a).x()) < 1e-9);
            QVERIFY(c.y() > b.y() && b.y() > a.y());
            QCOMPARE(p.angle(), 3 * p.spin);
        }
        QVERIFY(minX < 100 && maxX > 620);
    }

    // Pieces that have left through the bottom edge are let go, and only they:
    // none comes back up, so the shower ends when the last one leaves the view.
    void dropBelow()
    {
        Emitter e(5);
        e.setWidth(720);
        e.setBirthRate(1);
        run(e, 1);
        e.setBirthRate(0);
        run(e, 1.5);
        const auto before = e.particles();
        e.dropBelow(509);
        QVERIFY(e.particles().size() < before.size());
        QVERIFY(!e.particles().empty());
        for (const Particle& p : before) {
            const bool kept = std::any_of(e.particles().begin(), e.particles().end(),
                                          [&p](const Particle& q) { return q.start == p.start; });
            // A piece whose centre is still in view stays; one a piece's length
            // below the edge is gone (in between, its corner may still show).
            if (p.position().y() <= 509)
                QVERIFY(kept);
            if (p.position().y() > 509 + 10)
                QVERIFY(!kept);
            // Never heading up again: later positions are lower still.
            Particle later = p;
            later.age += 0.5;
            QVERIFY(later.position().y() > p.position().y());
        }
        run(e, 3);
        e.dropBelow(509);
        QVERIFY(e.particles().empty());
    }

    // Each burst starts the emitter's clock anew: a burst that is switched off
    // again before a whole piece was owed leaves nothing over for the next.
    void restartDropsWhatWasOwed()
    {
        Emitter e(4);
        e.setWidth(100);
        e.setBirthRate(1);
        e.advance(0.1);
        e.setBirthRate(0);
        QCOMPARE(e.emitted(), 0LL);
        e.restart();
        e.setBirthRate(1);
        e.advance(0.1);
        QCOMPARE(e.emitted(), 0LL);
        e.advance(0.02);
        QCOMPARE(e.emitted(), 9LL);
    }
};

QTEST_GUILESS_MAIN(TestConfetti)
#include "tst_confetti.moc"
