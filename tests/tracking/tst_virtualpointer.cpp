/*
 * Checks where a VirtualPointer ends up after relative moves, absolute fractions and changes of
 * the display list, and whether each move reports that it changed the position. Qt Test runs
 * init() before each data row, so each row starts with a fresh pointer on the same two displays. A
 * row gives a start, an action and the expected end, and the slot sharing its name plays them in
 * that order. The displays have to be set before the position, since a position given without
 * displays is ignored.
 */
#include "logic/tracking/virtualpointer.h"

#include <QTest>

#include <algorithm>

namespace {

// Right and bottom edges are not part of a display, so the expected stops there lie this far
// inside them. Left and top edges are part of it, and stops there are expected at the exact
// coordinate.
constexpr double inset = VirtualPointer::edgeInset;

// A taller display with a shorter one on its right, tops aligned: below the
// shorter one lies a gap that no display covers.
const QRectF tall(0, 0, 1920, 1200);
// The bounding rectangle of the two is 3200 by 1200, and the gap spans x from 1920 to 3200 and y
// from 1024 to 1200.
const QRectF shorter(1920, 0, 1280, 1024);

// Half-open on purpose: x = 1920 lies on the shorter display only. QRectF::contains() also accepts
// points on the right and bottom edges, which would put that border on both displays.
bool onADisplay(const QList<QRectF>& areas, QPointF p)
{
    return std::any_of(areas.cbegin(), areas.cend(), [p](const QRectF& r) {
        return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
    });
}

// QPointF's own == is fuzzy and could take a tiny step for no step at all; whether the pointer
// moved has to be judged exactly.
bool exactlySame(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}

} // namespace

class TestVirtualPointer : public QObject
{
    Q_OBJECT

    VirtualPointer pointer;

private Q_SLOTS:
    void init()
    {
        pointer = VirtualPointer();
        pointer.setAreas({tall, shorter});
    }

    // A move ending on any display is taken as it is; one ending off every display
    // stops at the edge of the display it started on, on that display.
    void moveBy_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("end");

        QTest::newRow("within a display")
            << QPointF(100, 100) << QPointF(50, -20) << QPointF(150, 80);
        QTest::newRow("across the shared border")
            << QPointF(1900, 500) << QPointF(40, 0) << QPointF(1940, 500);
        QTest::newRow("back across it")
            << QPointF(1930, 500) << QPointF(-20, 0) << QPointF(1910, 500);
        // The straight line passes x = 1920 at y = 1080, inside the gap; only the end point
        // decides.
        QTest::newRow("over the gap onto the other display")
            << QPointF(1900, 1100) << QPointF(100, -100) << QPointF(2000, 1000);
        QTest::newRow("against the left edge")
            << QPointF(10, 500) << QPointF(-50, 0) << QPointF(0, 500);
        // Each axis is clamped by itself: y would be -40 and becomes 0, while x keeps its full 30
        // points.
        QTest::newRow("against the top edge, sliding along it")
            << QPointF(500, 10) << QPointF(30, -50) << QPointF(530, 0);
        QTest::newRow("against the right edge")
            << QPointF(3100, 500) << QPointF(500, 0) << QPointF(3200 - inset, 500);
        QTest::newRow("against the bottom edge")
            << QPointF(500, 1190) << QPointF(0, 50) << QPointF(500, 1200 - inset);
        QTest::newRow("into the top-left corner")
            << QPointF(5, 5) << QPointF(-50, -50) << QPointF(0, 0);
        QTest::newRow("into the bottom-right corner")
            << QPointF(3190, 1000) << QPointF(50, 50) << QPointF(3200 - inset, 1024 - inset);
        QTest::newRow("a sub-pixel step over the edge")
            << QPointF(3199.9, 500) << QPointF(0.5, 0) << QPointF(3200 - inset, 500);
        QTest::newRow("from the taller display into the gap")
            << QPointF(1900, 1100) << QPointF(50, 0) << QPointF(1920 - inset, 1100);
        QTest::newRow("from the shorter display down into the gap")
            << QPointF(2000, 1000) << QPointF(0, 100) << QPointF(2000, 1024 - inset);
        // The target (1950, 1060) is 30 points from the taller display and 36 from the shorter
        // one, yet the pointer stays on the shorter, where it started.
        QTest::newRow("from the shorter display into the gap, nearer the taller one")
            << QPointF(1930, 1000) << QPointF(20, 60) << QPointF(1950, 1024 - inset);
        QTest::newRow("already at the edge")
            << QPointF(0, 500) << QPointF(-5, 0) << QPointF(0, 500);
        QTest::newRow("no movement") << QPointF(700, 700) << QPointF(0, 0) << QPointF(700, 700);
        // One bad coordinate drops the whole step, so the valid 3 points down are not applied
        // either.
        QTest::newRow("not a number")
            << QPointF(700, 700) << QPointF(qQNaN(), 3) << QPointF(700, 700);
    }
    void moveBy()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, end);

        pointer.setPosition(start);
        QCOMPARE(pointer.position(), start);
        // The result is true only if the position changed; a push from the very edge returns
        // false.
        QCOMPARE(pointer.moveBy(delta), !exactlySame(start, end));
        QCOMPARE(pointer.position(), end);
        QVERIFY(onADisplay(pointer.areas(), pointer.position()));
    }

    // Pushing on against an edge stops on its last pixel, as the compositor's cursor
    // does: a step that stays on the display is taken as it is, and one that would
    // leave it lands on that pixel, never sideways and never beyond.
    void pushesAgainstAnEdgeStayThere_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("edge");

        // Fourteen pushes fit, up to x = 3198; the fifteenth would reach 3205 and lands on the
        // edge.
        QTest::newRow("whole pixels right")
            << QPointF(3100, 500) << QPointF(7, 0) << QPointF(3200 - inset, 500);
        QTest::newRow("sub-pixel steps right")
            << QPointF(3199.3, 500) << QPointF(0.3, 0) << QPointF(3200 - inset, 500);
        QTest::newRow("sub-pixel steps down")
            << QPointF(500, 1199.5) << QPointF(0, 0.2) << QPointF(500, 1200 - inset);
        QTest::newRow("sub-pixel steps left")
            << QPointF(2, 500) << QPointF(-0.4, 0) << QPointF(0, 500);
        QTest::newRow("down into the gap")
            << QPointF(2000, 1020) << QPointF(0, 3) << QPointF(2000, 1024 - inset);
        QTest::newRow("right into the gap")
            << QPointF(1910, 1100) << QPointF(0.7, 0) << QPointF(1920 - inset, 1100);
        // Three pushes fit; the fourth aims at (3199, 1024), which is off the display by its y
        // alone.
        QTest::newRow("into a corner")
            << QPointF(3195, 1020) << QPointF(1, 1) << QPointF(3200 - inset, 1024 - inset);
    }
    void pushesAgainstAnEdgeStayThere()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, edge);

        pointer.setPosition(start);
        QPointF last = pointer.position();
        int stopped = 0;
        for (int i = 0; i < 100; ++i) {
            const QPointF target = last + delta;
            const bool moved = pointer.moveBy(delta);
            const QPointF p = pointer.position();
            // Worked out anew for each push, because after a stop a step smaller than the inset
            // can fit on the display again and is then taken whole.
            const bool stays = onADisplay(pointer.areas(), target);
            QVERIFY2(exactlySame(p, stays ? target : edge),
                     qPrintable(QStringLiteral("push %1 went from (%2, %3) to (%4, %5)")
                                    .arg(i)
                                    .arg(last.x(), 0, 'f', 6)
                                    .arg(last.y(), 0, 'f', 6)
                                    .arg(p.x(), 0, 'f', 6)
                                    .arg(p.y(), 0, 'f', 6)));
            QCOMPARE(moved, !exactlySame(p, last));
            stopped += stays ? 0 : 1;
            last = p;
        }
        // Without at least one stopped push the row would have tested plain movement only.
        QVERIFY(stopped > 0);
    }

    // When the displays change, a pointer still on one stays where it is and any
    // other goes to the nearest point of the nearest display; moves go on from
    // there, clamped to the display it is on now.
    void displaysChangeUnderThePointer_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QList<QRectF>>("areas");
        QTest::addColumn<QPointF>("end");

        QTest::newRow("its display stays")
            << QPointF(100, 100) << QList<QRectF>{tall} << QPointF(100, 100);
        QTest::newRow("its display removed")
            << QPointF(2500, 300) << QList<QRectF>{tall} << QPointF(1920 - inset, 300);
        QTest::newRow("its display shrank")
            << QPointF(500, 1150) << QList<QRectF>{QRectF(0, 0, 1920, 1080)}
            << QPointF(500, 1080 - inset);
        // The taller display is 1080 points away, the new one 300; its left edge belongs to it, so
        // no inset applies.
        QTest::newRow("the nearer of two others")
            << QPointF(3000, 300) << QList<QRectF>{tall, QRectF(3300, 0, 1000, 1000)}
            << QPointF(3300, 300);
        QTest::newRow("the same displays in another order")
            << QPointF(2500, 300) << QList<QRectF>{shorter, tall} << QPointF(2500, 300);
        // The flat rectangle's nearest point would be only 100 points away, against 1820 for the
        // shorter display, so the end shows that it was not considered.
        QTest::newRow("a display without area is left out")
            << QPointF(100, 100) << QList<QRectF>{QRectF(0, 0, 1920, 0), shorter}
            << QPointF(1920, 100);
    }
    void displaysChangeUnderThePointer()
    {
        QFETCH(QPointF, start);
        QFETCH(QList<QRectF>, areas);
        QFETCH(QPointF, end);

        pointer.setPosition(start);
        pointer.setAreas(areas);
        QCOMPARE(pointer.position(), end);

        const auto on = std::find_if(areas.cbegin(), areas.cend(),
                                     [&](const QRectF& r) { return onADisplay({r}, end); });
        QVERIFY(on != areas.cend());
        // Far beyond every display, so the stop in this corner shows which display the pointer is
        // now held to.
        pointer.moveBy(QPointF(10000, 10000));
        QCOMPARE(pointer.position(), QPointF(on->right() - inset, on->bottom() - inset));
    }

    void withoutDisplaysNothingMoves()
    {
        pointer.setPosition(QPointF(2500, 300));
        pointer.setAreas({});
        QCOMPARE(pointer.position(), QPointF(2500, 300));
        QVERIFY(!pointer.moveBy(QPointF(10, 10)));
        QVERIFY(!pointer.moveToFraction(0.5, 0.5));
        // Ignored while there are no displays. Had it been kept, the pointer would be at (10, 10)
        // on the taller display below instead of at its right edge.
        pointer.setPosition(QPointF(10, 10));
        QCOMPARE(pointer.position(), QPointF(2500, 300));

        pointer.setAreas({tall});
        QCOMPARE(pointer.position(), QPointF(1920 - inset, 300));
        QVERIFY(pointer.moveBy(QPointF(-20, 0)));
    }

    // An absolute position is the fraction of the displays' bounding rectangle; a
    // point there that no display covers goes to the nearest display, not to the
    // one the pointer was on, since the device jumped.
    void moveToFraction_data()
    {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        QTest::addColumn<QPointF>("end");

        QTest::newRow("top-left") << 0.0 << 0.0 << QPointF(0, 0);
        QTest::newRow("middle, on the taller display") << 0.5 << 0.5 << QPointF(1600, 600);
        QTest::newRow("on the shorter display") << 0.75 << 0.25 << QPointF(2400, 300);
        // The fraction gives (2400, 1140), 116 points below the shorter display and 480 right of
        // the taller one.
        QTest::newRow("in the gap, nearer the shorter display")
            << 0.75 << 0.95 << QPointF(2400, 1024 - inset);
        QTest::newRow("bottom-right, past every display")
            << 1.0 << 1.0 << QPointF(3200 - inset, 1024 - inset);
        QTest::newRow("outside the bounds") << -0.5 << 2.0 << QPointF(0, 1200 - inset);
        QTest::newRow("not a number") << qQNaN() << 0.5 << QPointF(100, 100);
    }
    void moveToFraction()
    {
        QFETCH(double, fx);
        QFETCH(double, fy);
        QFETCH(QPointF, end);

        // Starts on the taller display, so the gap row can tell the nearest display from the one
        // the pointer was on.
        pointer.setPosition(QPointF(100, 100));
        QCOMPARE(pointer.moveToFraction(fx, fy), !exactlySame(end, QPointF(100, 100)));
        QCOMPARE(pointer.position(), end);
        QVERIFY(onADisplay(pointer.areas(), pointer.position()));
        // Repeating the same fraction leads to the same point, so no movement is reported.
        QVERIFY(!pointer.moveToFraction(fx, fy));
    }
};

QTEST_GUILESS_MAIN(TestVirtualPointer)
#include "tst_virtualpointer.moc"
