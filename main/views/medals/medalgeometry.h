#pragma once

#include "logic/achievements/medals.h"

#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

/// The geometry and colours a medal is drawn from. Everything is designed for a
/// 96-point medal and multiplied by s = size / 96; outlines are computed from the
/// rectangle they are asked for, so one outline serves every size.
namespace medalart {

/// The colours of one medal family.
struct Palette
{
    /// The outer rim's gradient: three colours (the middle one half transparent),
    /// two for time medals.
    QList<QColor> rimColors;
    /// The face's gradient.
    QList<QColor> faceColors;
    /// The family's signature colour (the card's "New" badge).
    QColor accent;
};

Palette palette(MedalKind kind);

/// Appends a rounded corner the way PostScript's arct does: a line from the
/// current point towards corner, then an arc of radius tangent to that line and to
/// the line from corner to next, ending on the latter. A zero radius or a straight
/// "corner" gives the line to corner.
void addTangentArc(QPainterPath& path, QPointF corner, QPointF next, double radius);

/// A regular polygon, or with inner a star of 2 × points vertices whose odd ones
/// sit at inner × the radius; vertex 0 points straight up, the rest follow
/// clockwise. Stretched to the rectangle, corners rounded by radius.
struct RoundedPoly
{
    int points = 0;
    std::optional<double> inner;
    double radius = 0;

    /// The corners before rounding, in drawing order.
    QList<QPointF> vertices(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
};

/// A polygon given in a design box w × h, mapped onto the rectangle, each corner
/// rounded by its entry of radii or else by radius.
struct RoundedPath
{
    QList<QPointF> points;
    double w = 1;
    double h = 1;
    double radius = 0;
    std::optional<QList<double>> radii;

    QPainterPath path(const QRectF& rect) const;
};

/// An outline of any family, and the frame it is drawn in.
struct Shape
{
    std::function<QPainterPath(const QRectF&)> path;
    QSizeF size;
};

/// The outline and frame of a family's outer rim (face false) or face (face true),
/// the frame already multiplied by s.
Shape medalShape(MedalKind kind, bool face, double s);

/// A shadow cast inward from a shape's edge.
struct InnerShadow
{
    QColor color;
    /// Standard deviation of the blur.
    double blur = 0;
    QPointF offset;
};

/// The highlight over the top of the face.
struct Gloss
{
    /// The highlight, in the medal's own coordinates.
    QPainterPath path;
    /// The frame its gradient runs over, top to bottom.
    QRectF frame;
    QGradientStops stops;
    /// Only the upper half of the frame is lit (the rosette).
    bool upperHalf = false;
};

/// Every length of one medal, in the coordinates of its size × size square.
struct Layout
{
    double s = 1;
    QRectF bounds; ///< the size × size square
    QRectF rimRect;
    QRectF faceRect;
    QPainterPath rim;
    QPainterPath face;
    /// Width of the bevel stroke along the rim; only its inner half shows.
    double bevelWidth = 0;
    /// The light band along the face's upper inside edge, then the dark one
    /// along its lower.
    InnerShadow light;
    InnerShadow dark;
    /// Distance medals' blue light near the bottom of the disc: the ellipse, its
    /// blur and the circle it is clipped to. Empty for other families.
    QRectF glow;
    double glowBlur = 0;
    QPainterPath glowClip;
    Gloss gloss;
    /// The labels' stack: centred on the medal, moved by labelShift (negative is
    /// up), no wider than labelWidth.
    double labelShift = 0;
    double labelWidth = 0;
    double labelSpacing = 0;
    double valueSize = 0;
    double unitSize = 0;
    /// The value's drop shadow.
    double valueShadowBlur = 0;
    QPointF valueShadowOffset;
};

/// A medal's geometry at size for the family, its value's point size, the unit's
/// point size and the gap between value and unit (all three given for 96 points).
Layout layout(MedalKind kind, double size, double fontSize, double unitSize, double labelSpacing);

/// The glows' colour and the material's tint are part of the look; exposed so the
/// painter and its tests agree.
QColor glowColor();
QColor materialColor();

} // namespace medalart
