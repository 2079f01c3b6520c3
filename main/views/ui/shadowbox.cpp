/*
 * Shows a soft shadow as one textured image node, taking the picture and its rectangle from a
 * cache asked with the stored parameters. Setters change one parameter, emit and request an
 * update; size and pixel ratio are filled in only when updatePaintNode runs. The texture is
 * uploaded again only when the image differs from the last one uploaded.
 */
#include "shadowbox.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

ShadowBox::ShadowBox(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ShadowBox::setColor(const QColor& color)
{
    if (color == m_parameters.color)
        return;
    m_parameters.color = color;
    Q_EMIT colorChanged();
    update();
}

void ShadowBox::setBlurRadius(qreal blurRadius)
{
    // Clamped before the comparison, so a negative radius on top of 0 changes nothing and emits
    // nothing.
    blurRadius = std::max(blurRadius, 0.0);
    if (blurRadius == m_parameters.blurRadius)
        return;
    m_parameters.blurRadius = blurRadius;
    Q_EMIT blurRadiusChanged();
    update();
}

void ShadowBox::setOffsetX(qreal offsetX)
{
    if (offsetX == m_parameters.offset.x())
        return;
    m_parameters.offset.setX(offsetX);
    Q_EMIT offsetXChanged();
    update();
}

void ShadowBox::setOffsetY(qreal offsetY)
{
    if (offsetY == m_parameters.offset.y())
        return;
    m_parameters.offset.setY(offsetY);
    Q_EMIT offsetYChanged();
    update();
}

void ShadowBox::setCornerRadius(qreal cornerRadius)
{
    if (cornerRadius == m_parameters.cornerRadius)
        return;
    m_parameters.cornerRadius = cornerRadius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void ShadowBox::setKnockout(bool knockout)
{
    if (knockout == m_parameters.knockout)
        return;
    m_parameters.knockout = knockout;
    Q_EMIT knockoutChanged();
    update();
}

QSGNode* ShadowBox::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* imageNode = static_cast<QSGImageNode*>(node);
    // Nothing to show: an item that returns null has to delete its old node itself.
    if (width() <= 0 || height() <= 0 || m_parameters.color.alpha() == 0) {
        delete imageNode;
        m_uploadedKey = 0;
        return nullptr;
    }

    m_parameters.size = size();
    m_parameters.devicePixelRatio = window()->effectiveDevicePixelRatio();
    const softshadow::Shadow& shadow = m_cache.shadow(m_parameters);

    if (!imageNode) {
        imageNode = window()->createImageNode();
        imageNode->setOwnsTexture(true);
        imageNode->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, though the cache may return an image already uploaded for
        // an earlier node; without the reset the upload below would be skipped.
        m_uploadedKey = 0;
    }
    if (shadow.image.cacheKey() != m_uploadedKey) {
        // The node owns its texture and deletes the one it replaces.
        imageNode->setTexture(window()->createTextureFromImage(shadow.image));
        m_uploadedKey = shadow.image.cacheKey();
    }
    imageNode->setRect(shadow.rect);
    return imageNode;
}

void ShadowBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The shadow is placed relative to the item, so a plain move needs no update.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void ShadowBox::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The ratio is one of the shadow's parameters, so the picture must be asked for again.
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}
