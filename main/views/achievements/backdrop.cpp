/*
 * Paints the stage picture once on the CPU and shows it through a scene graph image node. The
 * picture is either the resource image or three blurred beams darkened by two fades, composed on a
 * black canvas. It is kept in a function static shared by the items, while each node uploads its
 * own texture from it. A resize only changes the node's rectangle, so the picture is stretched and
 * not painted again.
 */
#include "backdrop.h"

#include "views/ui/softshadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <array>

namespace {

constexpr qreal canvasWidth = 720;
constexpr qreal canvasHeight = 509;
/// The beams reach this far down, below the canvas, so their blur has no edge.
constexpr qreal beamHeight = 573;
// In canvas points. The beams end 573 - 509 = 64 points below the canvas, over two and a half
// times this radius, so little of the softened lower edge reaches the visible part.
constexpr qreal beamBlurRadius = 24.1;

// A trapezoid: x and w give its bottom edge, tl and tr the ends of its top edge measured from x.
// The first beam runs from -161 to 882 at the bottom and from 295.87 to 425.13 at the top, both
// centred on 360.5.
struct Beam
{
    qreal x, w, tl, tr, opacity;
};
/// Widest first, each centred on x = 360.5.
constexpr std::array<Beam, 3> beams{{
    {-161, 1043, 456.87, 586.13, 0.5},
    {22, 677, 296.55, 380.45, 0.6},
    {253, 215, 94.18, 120.82, 1},
}};

QImage loadResource()
{
    QImage image(QStringLiteral(":/AchBackground.png"));
    return image;
}

/// Blurs a premultiplied picture channel by channel; beyond the edges is
/// transparent.
void blurPremultiplied(QImage& image, double sigma)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // The four bytes of a pixel are blurred alike, alpha included. Working on premultiplied values
    // weights each colour by its coverage, so transparent surroundings don't bleed dark fringes
    // into the beams.
    for (int shift : {0, 8, 16, 24}) {
        QImage channel(w, h, QImage::Format_Alpha8);
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* dst = channel.scanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = uchar((src[x] >> shift) & 0xff);
        }
        softshadow::blurAlpha(channel, sigma);
        for (int y = 0; y < h; ++y) {
            // Only the byte at this shift is replaced; the others hold channels already blurred or
            // still to be read.
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uchar* src = channel.constScanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = (dst[x] & ~(0xffu << shift)) | (QRgb(src[x]) << shift);
        }
    }
}

/// The three beams, blurred as one group, on a canvas tall enough for all of them.
QImage renderBeams(qreal scale)
{
    QImage image(QSize(qRound(canvasWidth * scale), qRound(beamHeight * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    for (const Beam& b : beams) {
        QPainterPath path;
        path.moveTo(b.x + b.tl, 0);
        path.lineTo(b.x + b.tr, 0);
        path.lineTo(b.x + b.w, beamHeight);
        path.lineTo(b.x, beamHeight);
        path.closeSubpath();
        // Unit points of the 720 x 573 frame the beam is drawn in.
        QLinearGradient gradient(QPointF((b.x + 0.533 * b.w), -0.02 * beamHeight),
                                 QPointF((b.x + 0.8 * b.w), 0.9 * beamHeight));
        gradient.setColorAt(0, QColor(255, 161, 234));
        gradient.setColorAt(0.5, QColor(173, 145, 255));
        gradient.setColorAt(1, QColor(89, 201, 255));
        p.setOpacity(b.opacity);
        p.setBrush(gradient);
        p.drawPath(path);
    }
    // The painter has to let go of the image before the blur reads and writes its pixels directly.
    p.end();
    // A blur radius is a standard deviation (softshadow.h): the beams are
    // meant to be soft throughout.
    blurPremultiplied(image, beamBlurRadius * scale);
    return image;
}

/// Black at opacity 0 at y to black at y + h.
void fade(QPainter& p, qreal y, qreal h)
{
    QLinearGradient gradient(QPointF(0, y), QPointF(0, y + h));
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(QRectF(0, y, canvasWidth, h), gradient);
}

} // namespace

BackdropPicture::BackdropPicture(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

bool BackdropPicture::fromResource()
{
    // Loads the picture once just to learn whether it exists; the answer holds for the program's
    // life.
    static const bool present = !loadResource().isNull();
    return present;
}

QImage BackdropPicture::render(const QImage& resource, qreal scale)
{
    QImage image(QSize(qRound(canvasWidth * scale), qRound(canvasHeight * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!resource.isNull()) {
        // Fills the whole canvas whatever the picture's own proportions; transparent parts show
        // the black beneath.
        p.drawImage(image.rect(), resource);
        p.end();
        return image;
    }
    // Drawn before the painter is scaled, because the beams are already rendered at this scale.
    // Their image is taller than the canvas, and the excess at the bottom is clipped.
    p.drawImage(0, 0, renderBeams(scale));
    p.scale(scale, scale);
    // The fades are given in canvas points, hence the scaling just before. This one ends exactly
    // at the canvas bottom: 98 + 411 = 509.
    fade(p, 98, 411);
    fade(p, 187, 187);
    p.end();
    return image;
}

const QImage& BackdropPicture::picture()
{
    // The first call may come from the render thread through updatePaintNode(); initialization of
    // a function static is thread-safe, so the picture is still made only once.
    static const QImage image = render(loadResource(), 1);
    return image;
}

QSGNode* BackdropPicture::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* imageNode = static_cast<QSGImageNode*>(node);
    if (width() <= 0 || height() <= 0) {
        // An item without area shows nothing. The old node is deleted here because returning null
        // doesn't free it; a new one is made when the item has a size again.
        delete imageNode;
        return nullptr;
    }
    if (!imageNode) {
        imageNode = window()->createImageNode();
        imageNode->setTexture(window()->createTextureFromImage(picture()));
        // The texture belongs to this node alone and is freed with it, so deleting the node above
        // leaks nothing.
        imageNode->setOwnsTexture(true);
        imageNode->setFiltering(QSGTexture::Linear);
    }
    imageNode->setRect(boundingRect());
    return imageNode;
}

void BackdropPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new paint node, as the scene graph handles position by a transform;
    // only a new size changes the rectangle.
    if (newGeometry.size() != oldGeometry.size())
        update();
}
