// The medal's geometry: the rounded outlines, the frames per family, the
// palette, the labels' fitting, and the rule that a medal drawn at any size is
// the 96-point design scaled, in every length and in its pixels.
#include "views/medals/medalgeometry.h"
#include "views/medals/medalpainter.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace medalart;

Q_DECLARE_METATYPE(MedalKind)

namespace {

/// The outline flattened finely enough to measure to a thousandth of a point.
QList<QPolygonF> polylines(const QPainterPath& path)
{
    constexpr double fine = 1000;
    QList<QPolygonF> out;
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(fine, fine))) {
        QPolygonF scaled;
        for (const QPointF& p : polygon)
            scaled.append(p / fine);
        out.append(scaled);
    }
    return out;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0;
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

/// How close the outline comes to p.
double distanceToPath(const QPainterPath& path, QPointF p)
{
    double best = std::numeric_limits<double>::max();
    for (const QPolygonF& poly : polylines(path))
        for (qsizetype i = 0; i + 1 < poly.size(); ++i)
            best = std::min(best, distanceToSegment(p, poly[i], poly[i + 1]));
    return best;
}

double angleAt(QPointF prev, QPointF corner, QPointF next)
{
    const QPointF a = prev - corner;
    const QPointF b = next - corner;
    return std::acos(QPointF::dotProduct(a, b) /
                     (std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y())));
}

/// Checks that every corner of the polygon is rounded by a tangent arc of its
/// radius: the outline touches both edges at r / tan(θ/2) from the corner and
/// passes the corner at r / sin(θ/2) − r.
void checkRoundedCorners(const QPainterPath& path, const QList<QPointF>& corners,
                         const QList<double>& radii)
{
    const qsizetype n = corners.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF prev = corners[(i + n - 1) % n];
        const QPointF c = corners[i];
        const QPointF next = corners[(i + 1) % n];
        const double theta = angleAt(prev, c, next);
        const double r = radii[i];
        const double reach = r / std::tan(theta / 2);
        const auto along = [&](QPointF to) {
            const QPointF d = to - c;
            return c + d * (reach / std::hypot(d.x(), d.y()));
        };
        const QString where = QStringLiteral("corner %1").arg(i);
        QVERIFY2(distanceToPath(path, along(prev)) < 1e-3, qPrintable(where));
        QVERIFY2(distanceToPath(path, along(next)) < 1e-3, qPrintable(where));
        QVERIFY2(std::abs(distanceToPath(path, c) - (r / std::sin(theta / 2) - r)) < 1e-3,
                 qPrintable(where));
    }
}

void comparePoints(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    QVERIFY2(std::abs(actual.x() - expected.x()) <= tolerance &&
                 std::abs(actual.y() - expected.y()) <= tolerance,
             qPrintable(QStringLiteral("(%1, %2) != (%3, %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

void compareRects(const QRectF& actual, const QRectF& expected)
{
    comparePoints(actual.topLeft(), expected.topLeft());
    comparePoints(actual.bottomRight(), expected.bottomRight());
}

/// Two outlines are the same when their elements are, point by point.
void comparePaths(const QPainterPath& actual, const QPainterPath& expected)
{
    QCOMPARE(actual.elementCount(), expected.elementCount());
    for (int i = 0; i < actual.elementCount(); ++i)
        comparePoints(actual.elementAt(i), expected.elementAt(i), 1e-9);
}

QPainterPath halved(const QPainterPath& path)
{
    return QTransform::fromScale(0.5, 0.5).map(path);
}

QRectF halved(const QRectF& r)
{
    return {r.topLeft() / 2, r.size() / 2};
}

} // namespace

class TestMedalGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The corners of a RoundedPoly: straight up first, then clockwise, evenly
    // turned, stretched to the rectangle; a star's odd corners at inner × the
    // radius.
    void polyVertices_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("inner"); // 0: a plain polygon
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QList<QPointF>>("expected"); // empty: check the rules only

        const double c30 = 48 * std::cos(std::numbers::pi / 6);
        QTest::newRow("hexagon in 96 x 102")
            << 6 << 0.0 << QRectF(0, 0, 96, 102)
            << QList<QPointF>{{48, 0},   {48 + c30, 25.5}, {48 + c30, 76.5},
                              {48, 102}, {48 - c30, 76.5}, {48 - c30, 25.5}};
        QTest::newRow("diamond in 106 x 80, moved")
            << 4 << 0.0 << QRectF(10, 20, 106, 80)
            << QList<QPointF>{{63, 20}, {116, 60}, {63, 100}, {10, 60}};
        QTest::newRow("rosette 12 / 0.84")
            << 12 << 0.84 << QRectF(0, 0, 100, 100) << QList<QPointF>{};
        QTest::newRow("rosette stretched")
            << 12 << 0.84 << QRectF(-5, 7, 80, 120) << QList<QPointF>{};
    }

    void polyVertices()
    {
        QFETCH(int, points);
        QFETCH(double, inner);
        QFETCH(QRectF, rect);
        QFETCH(QList<QPointF>, expected);
        const RoundedPoly poly{points, inner > 0 ? std::optional<double>(inner) : std::nullopt, 3};
        const QList<QPointF> v = poly.vertices(rect);
        const int n = inner > 0 ? 2 * points : points;
        QCOMPARE(v.size(), n);
        comparePoints(v[0], {rect.center().x(), rect.top()});
        for (int i = 0; i < n; ++i) {
            // Back in the unit circle, the corner's radius and direction.
            const QPointF u((v[i].x() - rect.center().x()) / (rect.width() / 2),
                            (v[i].y() - rect.center().y()) / (rect.height() / 2));
            const double k = inner > 0 && i % 2 == 1 ? inner : 1.0;
            QVERIFY(std::abs(std::hypot(u.x(), u.y()) - k) < 1e-12);
            const double theta = std::atan2(u.y(), u.x());
            const double wanted = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
            QVERIFY(std::abs(std::remainder(theta - wanted, 2 * std::numbers::pi)) < 1e-12);
        }
        for (int i = 0; i < expected.size(); ++i)
            comparePoints(v[i], expected[i], 1e-9);
    }

    // Every corner is rounded by a tangent arc of its own radius, for polygons,
    // stars, stretched frames and per-corner radii.
    void tangentCorners_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<QList<QPointF>>("corners");
        QTest::addColumn<QList<double>>("radii");

        const auto poly = [](const char* name, RoundedPoly p, QRectF r) {
            QTest::newRow(name) << p.path(r) << p.vertices(r)
                                << QList<double>(p.vertices(r).size(), p.radius);
        };
        poly("daily rim, 96 x 102", {6, std::nullopt, 13}, QRectF(0, -3, 96, 102));
        poly("streak face, 86 x 86", {4, std::nullopt, 9.2}, QRectF(5, 5, 86, 86));
        poly("diamond, 106 x 60", {4, std::nullopt, 8}, QRectF(0, 0, 106, 60));
        poly("rosette", {12, 0.84, 4}, QRectF(-2, -2, 100, 100));

        const RoundedPath half{
            {{43, 0}, {86, 43}, {0, 43}}, 86, 43, 8.22, QList<double>{8.22, 4, 4}};
        const QRectF frame(5, 8, 86, 43);
        QTest::newRow("streak gloss, own radii")
            << half.path(frame) << QList<QPointF>{{48, 8}, {91, 51}, {5, 51}}
            << QList<double>{8.22, 4, 4};
        const RoundedPath squashed{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, 10, 2, std::nullopt};
        QTest::newRow("square mapped onto 40 x 20")
            << squashed.path(QRectF(0, 0, 40, 20))
            << QList<QPointF>{{0, 0}, {40, 0}, {40, 20}, {0, 20}} << QList<double>{2, 2, 2, 2};
    }

    void tangentCorners()
    {
        QFETCH(QPainterPath, path);
        QFETCH(QList<QPointF>, corners);
        QFETCH(QList<double>, radii);
        checkRoundedCorners(path, corners, radii);
        // One closed outline that starts and ends between the last and first corner.
        QCOMPARE(path.toSubpathPolygons().size(), 1);
        comparePoints(path.elementAt(0), (corners.last() + corners.first()) / 2, 1e-9);
    }

    // A turn either way is rounded on its inner side: to the right (clockwise on
    // screen) as to the left.
    void tangentArcDirection_data()
    {
        QTest::addColumn<QPointF>("next");
        QTest::addColumn<QPointF>("arcMiddle");
        const double m = 2 - std::sqrt(2.0); // 2 − r·cos 45°, r = 2
        QTest::newRow("right turn") << QPointF(10, 10) << QPointF(10 - m, m);
        QTest::newRow("left turn") << QPointF(10, -10) << QPointF(10 - m, -m);
    }

    void tangentArcDirection()
    {
        QFETCH(QPointF, next);
        QFETCH(QPointF, arcMiddle);
        QPainterPath path;
        path.moveTo(0, 0);
        addTangentArc(path, {10, 0}, next, 2);
        QVERIFY(distanceToPath(path, arcMiddle) < 1e-3);
        comparePoints(path.currentPosition(), {10, next.y() > 0 ? 2.0 : -2.0}, 1e-9);
        // No corner to round: a straight line, or a zero radius.
        QPainterPath straight;
        straight.moveTo(0, 0);
        addTangentArc(straight, {10, 0}, {20, 0}, 2);
        addTangentArc(straight, {20, 5}, next, 0);
        comparePoints(straight.currentPosition(), {20, 5});
    }

    // The outline and frame of each family's rim and face.
    void shapes_data()
    {
        QTest::addColumn<MedalKind>("kind");
        QTest::addColumn<QSizeF>("rim");
        QTest::addColumn<QSizeF>("face");
        QTest::newRow("distance") << MedalKind::distance << QSizeF(96, 96) << QSizeF(76.8, 76.8);
        QTest::newRow("daily") << MedalKind::daily << QSizeF(96, 102) << QSizeF(76, 82);
        QTest::newRow("streak") << MedalKind::streak << QSizeF(106, 106) << QSizeF(86, 86);
        QTest::newRow("time") << MedalKind::time << QSizeF(96, 96) << QSizeF(76, 76);
        QTest::newRow("special") << MedalKind::special << QSizeF(100, 100) << QSizeF(80, 80);
    }

    void shapes()
    {
        QFETCH(MedalKind, kind);
        QFETCH(QSizeF, rim);
        QFETCH(QSizeF, face);
        for (const double s : {1.0, 0.5, 1.25}) {
            const Shape r = medalShape(kind, false, s);
            const Shape f = medalShape(kind, true, s);
            QCOMPARE(r.size, rim * s);
            QCOMPARE(f.size, face * s);
            // The outline stays inside its frame and reaches across it.
            const QRectF frame(QPointF(3, 4), f.size);
            const QRectF bounds = f.path(frame).boundingRect();
            QVERIFY(frame.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(bounds));
            QVERIFY(bounds.width() > 0.85 * frame.width());
            QVERIFY(bounds.height() > 0.9 * frame.height());
        }
    }

    // The palette per family: three rim colours with a half-transparent middle
    // one (two for time medals), two face colours, and the accent.
    void palettes_data()
    {
        QTest::addColumn<MedalKind>("kind");
        QTest::addColumn<QList<QColor>>("rim");
        QTest::addColumn<QList<QColor>>("face");
        QTest::addColumn<QColor>("accent");
        const auto half = [](int r, int g, int b) {
            QColor c(r, g, b);
            c.setAlphaF(0.5f);
            return c;
        };
        QTest::newRow("distance") << MedalKind::distance
                                  << QList<QColor>{QColor(255, 190, 241), half(185, 161, 255),
                                                   QColor(143, 219, 255)}
                                  << QList<QColor>{QColor(149, 108, 255), QColor(40, 141, 241)}
                                  << QColor(154, 134, 242);
        QTest::newRow("daily") << MedalKind::daily
                               << QList<QColor>{QColor(255, 197, 138), half(247, 154, 98),
                                                QColor(240, 112, 58)}
                               << QList<QColor>{QColor(242, 110, 62), QColor(172, 40, 23)}
                               << QColor(237, 100, 51);
        QTest::newRow("streak") << MedalKind::streak
                                << QList<QColor>{QColor(155, 255, 209), half(103, 222, 204),
                                                 QColor(52, 189, 199)}
                                << QList<QColor>{QColor(52, 196, 152), QColor(0, 91, 99)}
                                << QColor(47, 191, 143);
        QTest::newRow("time") << MedalKind::time
                              << QList<QColor>{QColor(184, 195, 255), QColor(98, 115, 242)}
                              << QList<QColor>{QColor(75, 103, 216), QColor(54, 33, 150)}
                              << QColor(91, 108, 240);
        QTest::newRow("special") << MedalKind::special
                                 << QList<QColor>{QColor(255, 231, 160), half(243, 199, 109),
                                                  QColor(232, 167, 58)}
                                 << QList<QColor>{QColor(241, 171, 61), QColor(125, 58, 0)}
                                 << QColor(233, 169, 58);
    }

    void palettes()
    {
        QFETCH(MedalKind, kind);
        QFETCH(QList<QColor>, rim);
        QFETCH(QList<QColor>, face);
        QFETCH(QColor, accent);
        const Palette p = palette(kind);
        QCOMPARE(p.rimColors, rim);
        QCOMPARE(p.faceColors, face);
        QCOMPARE(p.accent, accent);
    }

    // A medal at 48 points is the 96-point one halved in every length: outlines,
    // strokes, blurs, offsets, the glow, the gloss, the label sizes and places.
    void everyLengthScales_data() { shapes_data(); }

    void everyLengthScales()
    {
        QFETCH(MedalKind, kind);
        const Layout big = layout(kind, 96, 20, 9, -1);
        const Layout small = layout(kind, 48, 20, 9, -1);
        QCOMPARE(small.s, 0.5);
        compareRects(small.bounds, halved(big.bounds));
        compareRects(small.rimRect, halved(big.rimRect));
        compareRects(small.faceRect, halved(big.faceRect));
        comparePaths(small.rim, halved(big.rim));
        comparePaths(small.face, halved(big.face));
        QCOMPARE(small.bevelWidth, big.bevelWidth / 2);
        for (const auto& [a, b] : {std::pair{small.light, big.light}, {small.dark, big.dark}}) {
            QCOMPARE(a.blur, b.blur / 2);
            comparePoints(a.offset, b.offset / 2);
            QCOMPARE(a.color, b.color);
        }
        compareRects(small.glow, halved(big.glow));
        QCOMPARE(small.glowBlur, big.glowBlur / 2);
        comparePaths(small.glowClip, halved(big.glowClip));
        comparePaths(small.gloss.path, halved(big.gloss.path));
        compareRects(small.gloss.frame, halved(big.gloss.frame));
        QCOMPARE(small.labelShift, big.labelShift / 2);
        QCOMPARE(small.labelWidth, big.labelWidth / 2);
        QCOMPARE(small.labelSpacing, big.labelSpacing / 2);
        QCOMPARE(small.valueSize, big.valueSize / 2);
        QCOMPARE(small.unitSize, big.unitSize / 2);
        QCOMPARE(small.valueShadowBlur, big.valueShadowBlur / 2);
        comparePoints(small.valueShadowOffset, big.valueShadowOffset / 2);

        const Face face{kind, QStringLiteral("384,400"), QStringLiteral("km/day"), 27};
        const Labels a = labels(face, small);
        const Labels b = labels(face, big);
        QCOMPARE(a.value.text, b.value.text);
        QVERIFY(std::abs(a.value.size - b.value.size / 2) < 1e-9);
        comparePoints(a.value.origin, b.value.origin / 2, 1e-9);
        comparePoints(a.unit.origin, b.unit.origin / 2, 1e-9);
    }

    // And in pixels: a 48-point medal on a screen of twice the density is the
    // 96-point medal on an ordinary one.
    void picturesScale_data() { shapes_data(); }

    void picturesScale()
    {
        QFETCH(MedalKind, kind);
        // Without labels the two pictures agree to rounding; the labels' glyph
        // curves are flattened a little differently at the two scales, which
        // moves a few edge pixels only.
        const struct
        {
            Face face;
            int worstAllowed;
            double differingShare;
        } cases[] = {{{kind, {}, {}, 20}, 16, 0.02},
                     {{kind, QStringLiteral("42.2"), QStringLiteral("km"), 20}, 255, 0.03}};
        for (const auto& c : cases) {
            Style style;
            const QImage big = render(c.face, style, 1);
            style.size = 48;
            const QImage small = render(c.face, style, 2);
            QCOMPARE(small.size(), big.size());
            int worst = 0;
            int differing = 0;
            for (int y = 0; y < big.height(); ++y)
                for (int x = 0; x < big.width(); ++x) {
                    const QRgb p = big.pixel(x, y);
                    const QRgb q = small.pixel(x, y);
                    const int d =
                        std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                    worst = std::max(worst, d);
                    differing += d > 2 ? 1 : 0;
                }
            QVERIFY2(worst <= c.worstAllowed, qPrintable(QString::number(worst)));
            QVERIFY2(
                differing <= c.differingShare * big.width() * big.height(),
                qPrintable(
                    QStringLiteral("%1 of %2").arg(differing).arg(big.width() * big.height())));
        }
    }

    // Only distance medals have the blue glow, near the bottom of the disc.
    void glowOnlyOnDistance_data() { shapes_data(); }

    void glowOnlyOnDistance()
    {
        QFETCH(MedalKind, kind);
        const Layout l = layout(kind, 96, 27, 9, -1);
        if (kind != MedalKind::distance) {
            QVERIFY(l.glow.isEmpty());
            return;
        }
        compareRects(l.glow, QRectF(48 - 22, 48 + 25 - 6, 44, 12));
        QCOMPARE(l.glowBlur, 6.7);
        // It shows: where it lies, the face is lighter and bluer than the same
        // medal painted without it.
        const Face face{kind, {}, {}, 27};
        const QImage with = render(face, l, {}, 1);
        Layout plain = l;
        plain.glow = QRectF();
        const QImage without = render(face, plain, {}, 1);
        const QPoint at = (l.glow.center() + QPointF(6, 6)).toPoint();
        const QColor lit = with.pixelColor(at);
        const QColor bare = without.pixelColor(at);
        QVERIFY2(lit.lightness() > bare.lightness() + 20 && lit.blue() >= bare.blue(),
                 qPrintable(lit.name() + QStringLiteral(" vs ") + bare.name()));
        // And stays inside the disc: the rim below is untouched.
        const QPoint rim = (QPointF(48, l.faceRect.bottom() + 4) + QPointF(6, 6)).toPoint();
        QCOMPARE(with.pixelColor(rim), without.pixelColor(rim));
    }

    // The value shrinks to fit the face, down to half its size, and only then
    // is cut short; the unit never shrinks. Daily and streak labels sit 3 × s
    // higher than the others.
    void labelsFit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shrinks");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("10") << false << false;
        QTest::newRow("shrinks") << QStringLiteral("384,400") << true << false;
        QTest::newRow("cut short") << QStringLiteral("1234567890123456") << true << true;
    }

    void labelsFit()
    {
        QFETCH(QString, value);
        QFETCH(bool, shrinks);
        QFETCH(bool, cut);
        for (const double size : {96.0, 48.0}) {
            const Layout l = layout(MedalKind::distance, size, 27, 9, -1);
            const Labels t = labels({MedalKind::distance, value, QStringLiteral("km"), 27}, l);
            QVERIFY(t.value.width <= l.labelWidth * (1 + 1e-6));
            QCOMPARE(t.value.size < l.valueSize, shrinks);
            QVERIFY(t.value.size >= l.valueSize / 2 - 1e-9);
            QCOMPARE(t.value.text != value, cut);
            if (cut) {
                QCOMPARE(t.value.size, l.valueSize / 2);
                QVERIFY(t.value.text.endsWith(QChar(0x2026)));
            }
            QCOMPARE(t.unit.size, l.unitSize);
            // The unit goes under the value.
            QVERIFY(t.unit.origin.y() > t.value.origin.y());
        }
    }

    void labelsShift_data() { shapes_data(); }

    void labelsShift()
    {
        QFETCH(MedalKind, kind);
        for (const double size : {96.0, 48.0}) {
            const double s = size / 96;
            const Face face{kind, QStringLiteral("7"), QStringLiteral("days"), 27};
            const Labels mine = labels(face, layout(kind, size, 27, 9, -1));
            const Labels disc = labels({MedalKind::distance, face.value, face.unit, 27},
                                       layout(MedalKind::distance, size, 27, 9, -1));
            const bool pointed = kind == MedalKind::daily || kind == MedalKind::streak;
            QVERIFY(std::abs(mine.value.origin.y() - disc.value.origin.y() -
                             (pointed ? -3 * s : 0)) < 1e-9);
            // Centred across.
            QVERIFY(std::abs(mine.value.origin.x() + mine.value.width / 2 - size / 2) < 1e-9);
        }
    }
};

int main(int argc, char* argv[])
{
    // Text measures need a GUI application; no window is shown.
    QGuiApplication app(argc, argv);
    TestMedalGeometry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_medalgeometry.moc"
