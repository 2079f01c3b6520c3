/*
 * Paints a white dot with two stacked glows into an image on the CPU and shows it through one
 * scene graph image node. A setter given a new value marks the picture dirty and requests an
 * update; updatePaintNode then paints it again, uploads it as a texture and centres it on the
 * item. A mere resize keeps the picture and only recomputes the rectangle.
 */
#include "sparkdot.h"

#include "views/ui/softshadow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

SparkDot::SparkDot(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SparkDot::setDiameter(qreal diameter)
{
    if (diameter == m_diameter)
        return;
    m_diameter = diameter;
    Q_EMIT diameterChanged();
    changed();
}

void SparkDot::setInnerGlow(qreal innerGlow)
{
    if (innerGlow == m_inner)
        return;
    m_inner = innerGlow;
    Q_EMIT innerGlowChanged();
    changed();
}

void SparkDot::setOuterGlow(qreal outerGlow)
{
    if (outerGlow == m_outer)
        return;
    m_outer = outerGlow;
    Q_EMIT outerGlowChanged();
    changed();
}

void SparkDot::changed()
{
    m_dirty = true;
    update();
}

QImage SparkDot::render(qreal diameter, qreal inner, qreal outer, qreal ratio)
{
    // Each glow is the dot's shadow in white with no offset; a blur radius here
    // is the Gaussian's standard deviation, so 3 of them hold all of it.
    const qreal reach = diameter / 2 + 3 * std::max(inner, outer) + 1;
    // An odd side puts the centre in the middle of a pixel: diameter 2, both glows 1 and ratio 1
    // give a reach of 5, a side of 11 and a centre at 5.5, inside pixel 5.
    const int side = 2 * static_cast<int>(std::ceil(reach * ratio)) + 1;
    const QPointF centre(side / 2.0, side / 2.0);
    const auto disc = [&] {
        QImage mask(side, side, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(centre, diameter * ratio / 2, diameter * ratio / 2);
        return mask;
    };
    // The glows stack as shadows do: the inner one is the dot's, the outer one
    // is the shadow of the dot with its inner glow.
    const QImage dot = disc();
    QImage glowInner = dot;
    softshadow::blurAlpha(glowInner, inner * ratio);
    // Lays one coverage over another, so the result never exceeds 255: 128 and 128 give 256 - 64 =
    // 192.
    const auto over = [side](const QImage& a, const QImage& b) {
        QImage sum(side, side, QImage::Format_Alpha8);
        for (int y = 0; y < side; ++y) {
            const uchar* ra = a.constScanLine(y);
            const uchar* rb = b.constScanLine(y);
            uchar* out = sum.scanLine(y);
            for (int x = 0; x < side; ++x)
                out[x] = static_cast<uchar>(ra[x] + rb[x] - ra[x] * rb[x] / 255);
        }
        return sum;
    };
    const QImage lit = over(glowInner, dot);
    QImage glowOuter = lit;
    softshadow::blurAlpha(glowOuter, outer * ratio);
    const QImage all = over(glowOuter, lit);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        const uchar* a = all.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = qRgba(a[x], a[x], a[x], a[x]);
    }
    // updatePaintNode compares this ratio with the window's; left unset it would stay 1 and force
    // a new picture on every call at other ratios.
    out.setDevicePixelRatio(ratio);
    return out;
}

QSGNode* SparkDot::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* imageNode = static_cast<QSGImageNode*>(node);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // A null node means there is no texture to reuse, even when the picture is current.
    if (m_dirty || !imageNode || m_image.devicePixelRatio() != ratio) {
        m_image = render(m_diameter, m_inner, m_outer, ratio);
        m_dirty = false;
        if (!imageNode) {
            imageNode = window()->createImageNode();
            imageNode->setOwnsTexture(true);
            imageNode->setFiltering(QSGTexture::Linear);
        }
        imageNode->setTexture(window()->createTextureFromImage(m_image));
    }
    // Pixels back to points; the rectangle may be larger than the item, as the glows spill over
    // it.
    const QSizeF side = QSizeF(m_image.size()) / ratio;
    imageNode->setRect(QRectF(
        QPointF(width() / 2, height() / 2) - QPointF(side.width(), side.height()) / 2, side));
    return imageNode;
}
