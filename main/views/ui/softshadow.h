#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

/// Soft shadows of rounded rectangles, drawn on the CPU so that they show under
/// Qt Quick's software renderer, which has no blur of its own.
///
/// A blur radius, here and wherever this program blurs (shadows, the medals'
/// glows, the sparks, the stage's beams and fireflies), is the Gaussian's
/// standard deviation σ, the way the design gives its radii; not twice it, as
/// CSS counts. A shadow fades out within about three radii of its edge.
namespace softshadow {

/// Widths (odd, in pixels) of three box filters that, applied one after the
/// other, spread like a Gaussian of standard deviation sigma.
std::array<int, 3> boxWidths(double sigma);

/// Blurs an alpha image in place with three box passes each way; pixels beyond
/// the edges count as transparent.
void blurAlpha(QImage& alpha, double sigma);

/// Margin, in pixels, that holds the blur of an edge (3σ, all but 0.15%).
int blurMarginPx(double blurRadiusPx);

struct Parameters
{
    QSizeF size; ///< of the casting shape
    qreal cornerRadius = 0;
    qreal blurRadius = 0; ///< σ of the blur, in points
    QPointF offset;
    QColor color = Qt::black;
    /// Leaves the shape itself unshadowed (as CSS box-shadow does), so a
    /// translucent surface laid on it is not darkened from below.
    bool knockout = true;
    qreal devicePixelRatio = 1;

    friend bool operator==(const Parameters&, const Parameters&) = default;
};

struct Shadow
{
    QImage image; ///< premultiplied, at the device pixel ratio
    QRectF rect;  ///< where the image goes, relative to the shape's top left
};

/// Remembers the last shadow. Blurring is the costly part and depends on the
/// shape and the blur only; a new colour or offset (as in an animated lift)
/// reuses the blurred mask and only tints it again.
class Cache
{
public:
    const Shadow& shadow(const Parameters& parameters);
    /// How many times a mask has been blurred; for tests of the cache.
    int blurCount() const { return m_blurCount; }

private:
    Parameters m_parameters;
    bool m_valid = false;
    QImage m_mask;
    int m_marginPx = 0;
    Shadow m_shadow;
    int m_blurCount = 0;
};

} // namespace softshadow
