#pragma once

#include "medalgeometry.h"

#include <QFont>
#include <QImage>
#include <QString>

/// Paints a whole medal on the CPU: rim, bevel, face, inner shadows, glow, gloss and
/// labels, as one picture. Qt Quick's software renderer has no blur or shader of
/// its own, so everything soft here is blurred by hand.
namespace medalart {

/// What a medal shows.
struct Face
{
    MedalKind kind = MedalKind::distance;
    QString value;
    QString unit;
    /// The value's point size on a 96-point medal.
    double fontSize = 27;
};

/// How large and with which gradient direction it is drawn.
struct Style
{
    double size = 96;
    /// The unit's point size on a 96-point medal.
    double unitSize = 9;
    /// The gap between value and unit on a 96-point medal; negative pulls them
    /// together.
    double labelSpacing = -1;
    /// The rim and face gradients run from start to end, as fractions of their frame.
    QPointF start{0.2, 0.1};
    QPointF end{0.8, 0.9};
};

/// One line of the label stack, as it will be drawn.
struct Line
{
    /// The text after shrinking and, as a last resort, cutting short.
    QString text;
    /// The point size after shrinking.
    double size = 0;
    double width = 0;
    /// Where its baseline starts, in the medal's coordinates.
    QPointF origin;
    /// Width of the round outline that thickens the glyphs (0: none).
    double outline = 0;
};

struct Labels
{
    Line value;
    Line unit;
};

/// The faces the labels are set in: a heavy rounded one for the value and a bold
/// rounded one for the unit, where the system has them.
QFont valueFont();
QFont unitFont();

/// The share of the value's size by which its glyphs are thickened, when the
/// value's face has no heavy weight of its own.
double heavyOutline();

/// Where the labels go: the value shrinks down to half its size to fit the face
/// and is cut short only below that; it never wraps.
Labels labels(const Face& face, const Layout& layout);

/// The square of the medal grown by what its rims, bevel and glows spill over it.
QRectF paintedRect(const Layout& layout);

/// The medal painted at devicePixelRatio pixels per point, covering paintedRect()
/// (the image carries that ratio).
QImage render(const Face& face, const Style& style, qreal devicePixelRatio);

/// The same from a layout given whole (which may leave a layer out); style gives
/// only the gradients' direction.
QImage render(const Face& face, const Layout& layout, const Style& style, qreal devicePixelRatio);

} // namespace medalart
