#include "medalgeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace medalart {

namespace {

QColor rgb(int r, int g, int b, double alpha = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

/// The same path through the same points, started at the midpoint of the last
/// and first corner so that the first corner is rounded like the others.
QPainterPath roundedThrough(const QList<QPointF>& p, const std::function<double(int)>& radius)
{
    QPainterPath path;
    const int n = static_cast<int>(p.size());
    if (n == 0)
        return path;
    path.moveTo((p[n - 1] + p[0]) / 2);
    for (int i = 0; i < n; ++i)
        addTangentArc(path, p[i], p[(i + 1) % n], radius(i));
    path.closeSubpath();
    return path;
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

/// A rounded rectangle with continuous corners: the curvature eases in along
/// each side instead of jumping to the circle's, so the corner reads smoother and
/// starts about one and a half radii from it. Where a side is too short for that,
/// the corners are circular arcs of at most half the side.
QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    constexpr double reach = 1.52866483;
    if (radius <= 0 || radius * reach > half) {
        const double r = std::clamp(radius, 0.0, half);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    // One corner, the top right, in offsets from the corner along the top edge
    // (a, inwards) and down the right edge (b); the others are its mirror images.
    struct Point
    {
        double a;
        double b;
    };
    static constexpr Point corner[] = {{1.52866483, 0},          {1.08849323, 0},
                                       {0.86840689, 0},          {0.63149399, 0.07491100},
                                       {0.37282392, 0.16905899}, {0.16905899, 0.37282392},
                                       {0.07491100, 0.63149399}, {0, 0.86840689},
                                       {0, 1.08849323},          {0, 1.52866483}};
    const double r = radius;
    // Each corner: its point and the directions of "inwards along the side it
    // leaves" and "along the side it enters".
    const struct
    {
        QPointF at;
        QPointF alongFrom;
        QPointF alongTo;
    } corners[] = {{rect.topRight(), {-1, 0}, {0, 1}},
                   {rect.bottomRight(), {0, -1}, {-1, 0}},
                   {rect.bottomLeft(), {1, 0}, {0, -1}},
                   {rect.topLeft(), {0, 1}, {1, 0}}};
    const auto at = [&](int c, const Point& p) {
        return corners[c].at + corners[c].alongFrom * (p.a * r) + corners[c].alongTo * (p.b * r);
    };
    path.moveTo(at(3, corner[9]));
    for (int c = 0; c < 4; ++c) {
        path.lineTo(at(c, corner[0]));
        for (int i = 1; i + 2 < 10; i += 3)
            path.cubicTo(at(c, corner[i]), at(c, corner[i + 1]), at(c, corner[i + 2]));
    }
    path.closeSubpath();
    return path;
}

QRectF centred(QPointF centre, QSizeF size)
{
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
            size.height()};
}

/// The default highlight: white at half strength fading to nothing downwards.
QGradientStops glossStops()
{
    return {{0, rgb(255, 255, 255, 0.5)}, {1, rgb(255, 255, 255, 0)}};
}

} // namespace

Palette palette(MedalKind kind)
{
    switch (kind) {
    case MedalKind::distance:
        return {{rgb(255, 190, 241), rgb(185, 161, 255, 0.5), rgb(143, 219, 255)},
                {rgb(149, 108, 255), rgb(40, 141, 241)},
                rgb(154, 134, 242)};
    case MedalKind::daily:
        return {{rgb(255, 197, 138), rgb(247, 154, 98, 0.5), rgb(240, 112, 58)},
                {rgb(242, 110, 62), rgb(172, 40, 23)},
                rgb(237, 100, 51)};
    case MedalKind::streak:
        return {{rgb(155, 255, 209), rgb(103, 222, 204, 0.5), rgb(52, 189, 199)},
                {rgb(52, 196, 152), rgb(0, 91, 99)},
                rgb(47, 191, 143)};
    case MedalKind::time:
        return {{rgb(184, 195, 255), rgb(98, 115, 242)},
                {rgb(75, 103, 216), rgb(54, 33, 150)},
                rgb(91, 108, 240)};
    case MedalKind::special:
        return {{rgb(255, 231, 160), rgb(243, 199, 109, 0.5), rgb(232, 167, 58)},
                {rgb(241, 171, 61), rgb(125, 58, 0)},
                rgb(233, 169, 58)};
    }
    return {};
}

void addTangentArc(QPainterPath& path, QPointF corner, QPointF next, double radius)
{
    const QPointF from = path.currentPosition();
    const QPointF in = from - corner;
    const QPointF out = next - corner;
    const double inLength = length(in);
    const double outLength = length(out);
    if (radius <= 0 || inLength == 0 || outLength == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u = in / inLength;
    const QPointF v = out / outLength;
    // The corner's inner angle; at 0 or π there is no corner to round.
    const double theta = std::acos(std::clamp(u.x() * v.x() + u.y() * v.y(), -1.0, 1.0));
    if (theta < 1e-9 || std::numbers::pi - theta < 1e-9) {
        path.lineTo(corner);
        return;
    }
    const double tangent = radius / std::tan(theta / 2);
    const QPointF t1 = corner + u * tangent;
    const QPointF bisector = (u + v) / length(u + v);
    const QPointF c = corner + bisector * (radius / std::sin(theta / 2));
    path.lineTo(t1);
    // Angles here are as on screen, y down: growing angles turn clockwise. A
    // turn to the right therefore sweeps forwards.
    const double turn = -u.x() * v.y() + u.y() * v.x();
    const double sweep = (turn > 0 ? 1 : -1) * (std::numbers::pi - theta);
    // Cubic pieces of at most 45°, each within a few millionths of the radius of
    // the true circle, ending exactly on the outgoing edge.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 4))));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const double a0 = std::atan2(t1.y() - c.y(), t1.x() - c.x());
    const QPointF t2 = corner + v * tangent;
    for (int i = 0; i < pieces; ++i) {
        const double a = a0 + i * step;
        const double b = a + step;
        const QPointF p0 = c + radius * QPointF(std::cos(a), std::sin(a));
        const QPointF p3 = i == pieces - 1 ? t2 : c + radius * QPointF(std::cos(b), std::sin(b));
        path.cubicTo(p0 + k * radius * QPointF(-std::sin(a), std::cos(a)),
                     p3 - k * radius * QPointF(-std::sin(b), std::cos(b)), p3);
    }
}

QList<QPointF> RoundedPoly::vertices(const QRectF& rect) const
{
    const int n = inner ? 2 * points : points;
    const QPointF c = rect.center();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    QList<QPointF> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double theta = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
        const double k = inner && i % 2 == 1 ? *inner : 1.0;
        v.append({c.x() + std::cos(theta) * a * k, c.y() + std::sin(theta) * b * k});
    }
    return v;
}

QPainterPath RoundedPoly::path(const QRectF& rect) const
{
    const double r = radius;
    return roundedThrough(vertices(rect), [r](int) { return r; });
}

QPainterPath RoundedPath::path(const QRectF& rect) const
{
    QList<QPointF> mapped;
    mapped.reserve(points.size());
    for (const QPointF& p : points)
        mapped.append(
            {rect.left() + rect.width() * p.x() / w, rect.top() + rect.height() * p.y() / h});
    return roundedThrough(
        mapped, [this](int i) { return radii && i < radii->size() ? radii->at(i) : radius; });
}

Shape medalShape(MedalKind kind, bool face, double s)
{
    switch (kind) {
    case MedalKind::distance:
        return {ellipse, QSizeF(face ? 76.8 : 96, face ? 76.8 : 96) * s};
    case MedalKind::daily: {
        const RoundedPoly hexagon{6, std::nullopt, (face ? 6.9 : 13) * s};
        return {[hexagon](const QRectF& r) { return hexagon.path(r); },
                face ? QSizeF(76, 82) * s : QSizeF(96, 102) * s};
    }
    case MedalKind::streak: {
        const RoundedPoly diamond{4, std::nullopt, (face ? 9.2 : 15) * s};
        return {[diamond](const QRectF& r) { return diamond.path(r); },
                QSizeF(face ? 86 : 106, face ? 86 : 106) * s};
    }
    case MedalKind::time: {
        const double radius = (face ? 20.7 : 29) * s;
        return {[radius](const QRectF& r) { return roundedRect(r, radius); },
                QSizeF(face ? 76 : 96, face ? 76 : 96) * s};
    }
    case MedalKind::special: {
        const RoundedPoly rosette{12, 0.84, (face ? 2.3 : 4) * s};
        return {[rosette](const QRectF& r) { return rosette.path(r); },
                QSizeF(face ? 80 : 100, face ? 80 : 100) * s};
    }
    }
    return {ellipse, {}};
}

namespace {

Gloss gloss(MedalKind kind, const Shape& face, QPointF centre, double s)
{
    Gloss g;
    g.stops = glossStops();
    const auto at = [&](QSizeF size, double offset) {
        return centred(centre + QPointF(0, offset), size);
    };
    switch (kind) {
    case MedalKind::distance:
        g.frame = at(QSizeF(52, 33) * s, -20.5 * s);
        g.path = ellipse(g.frame);
        break;
    case MedalKind::daily: {
        // The hexagon flattened to a lens over its upper half.
        const RoundedPath lens{
            {{31, 0}, {62, 19.18}, {62, 24.82}, {31, 44}, {0, 24.82}, {0, 19.18}},
            62,
            44,
            6.9 * s,
            std::nullopt};
        g.frame = at(QSizeF(62, 44) * s, -18 * s);
        g.path = lens.path(g.frame);
        break;
    }
    case MedalKind::streak: {
        // The diamond's upper half, with a steadier light than the others.
        const RoundedPath half{
            {{43, 0}, {86, 43}, {0, 43}}, 86, 43, 8.22 * s, QList<double>{8.22 * s, 4 * s, 4 * s}};
        g.frame = at(QSizeF(86, 43) * s, -20 * s);
        g.path = half.path(g.frame);
        g.stops = {{0, rgb(255, 255, 255, 0.5)},
                   {0.12, rgb(255, 255, 255, 0.5)},
                   {1, rgb(255, 255, 255, 0.155)}};
        break;
    }
    case MedalKind::time:
        g.frame = at(QSizeF(72, 36) * s, -19 * s);
        g.path = roundedRect(g.frame, 18.7 * s);
        break;
    case MedalKind::special:
        g.frame = at(face.size * 0.975, s);
        g.path = face.path(g.frame);
        g.upperHalf = true;
        break;
    }
    return g;
}

} // namespace

Layout layout(MedalKind kind, double size, double fontSize, double unitSize, double labelSpacing)
{
    Layout l;
    const double s = size / 96;
    l.s = s;
    l.bounds = QRectF(0, 0, size, size);
    const QPointF centre = l.bounds.center();
    const Shape rim = medalShape(kind, false, s);
    const Shape face = medalShape(kind, true, s);
    l.rimRect = centred(centre, rim.size);
    l.faceRect = centred(centre, face.size);
    l.rim = rim.path(l.rimRect);
    l.face = face.path(l.faceRect);
    l.bevelWidth = 3 * s;
    l.light = {rgb(255, 255, 255, 0.64), 1.05 * s, QPointF(0, s)};
    l.dark = {rgb(0, 0, 0, 0.32), 0.5 * s, QPointF(0, -s)};
    if (kind == MedalKind::distance) {
        l.glow = centred(centre + QPointF(0, 25 * s), QSizeF(44, 12) * s);
        l.glowBlur = 6.7 * s;
        l.glowClip = ellipse(l.faceRect);
    }
    l.gloss = gloss(kind, face, centre, s);
    // Daily and streak outlines are pointed at top and bottom: their labels sit
    // a little higher, where the face is widest.
    l.labelShift = kind == MedalKind::daily || kind == MedalKind::streak ? -3 * s : 0;
    l.labelWidth = 0.86 * l.faceRect.width();
    l.labelSpacing = labelSpacing * s;
    l.valueSize = fontSize * s;
    l.unitSize = unitSize * s;
    l.valueShadowBlur = s;
    l.valueShadowOffset = QPointF(0, s);
    return l;
}

QColor glowColor()
{
    return rgb(173, 228, 255);
}

QColor materialColor()
{
    // A dark, thin veil: what a blurred dark material leaves of the stage behind.
    return rgb(44, 44, 50, 0.6);
}

} // namespace medalart
