/*
 * Paints a medal into a texture and shows it as one image node in the scene graph. The setters
 * compare, store and notify; those that alter the picture call changed, which marks it dirty and
 * asks for a frame. updatePaintNode then paints only if the picture is dirty or the pixel ratio
 * differs, and places the node anew on every call. Moves to another size or screen therefore just
 * request a frame and leave the decision to that method.
 */
#include "medalart.h"

#include <QQuickWindow>
#include <QSGImageNode>

MedalArt::MedalArt(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode for the item.
    setFlag(ItemHasContents);
    setImplicitSize(m_style.size, m_style.size);
}

medalart::Face MedalArt::faceOf(const QVariant& def)
{
    const QVariantMap map = def.toMap();
    medalart::Face face;
    // A missing or unreadable kind converts to 0 and picks the first kind in the list; a number
    // outside the list leaves the default of Face.
    const int kind = map.value(QStringLiteral("kind")).toInt();
    if (kind >= 0 && kind < static_cast<int>(allMedalKinds.size()))
        face.kind = allMedalKinds[static_cast<std::size_t>(kind)];
    face.value = map.value(QStringLiteral("value")).toString();
    face.unit = map.value(QStringLiteral("unit")).toString();
    bool ok = false;
    const double fontSize = map.value(QStringLiteral("fontSize")).toDouble(&ok);
    if (ok && fontSize > 0)
        face.fontSize = fontSize;
    return face;
}

void MedalArt::setDef(const QVariant& def)
{
    // A map built anew by a binding compares equal when nothing in it changed;
    // then there is nothing to paint again.
    if (def == m_def)
        return;
    m_def = def;
    const medalart::Face face = faceOf(def);
    Q_EMIT defChanged();
    // The map can differ in keys the picture does not use, such as title. The property has then
    // changed and is announced, but the texture stays.
    if (face.kind == m_face.kind && face.value == m_face.value && face.unit == m_face.unit &&
        face.fontSize == m_face.fontSize)
        return;
    m_face = face;
    changed();
}

void MedalArt::setSize(qreal size)
{
    size = std::max(size, 0.0);
    if (size == m_style.size)
        return;
    m_style.size = size;
    setImplicitSize(size, size);
    Q_EMIT sizeChanged();
    changed();
}

void MedalArt::setUnitSize(qreal unitSize)
{
    if (unitSize == m_style.unitSize)
        return;
    m_style.unitSize = unitSize;
    Q_EMIT unitSizeChanged();
    changed();
}

void MedalArt::setLabelSpacing(qreal labelSpacing)
{
    if (labelSpacing == m_style.labelSpacing)
        return;
    m_style.labelSpacing = labelSpacing;
    Q_EMIT labelSpacingChanged();
    changed();
}

void MedalArt::setStart(QPointF start)
{
    if (start == m_style.start)
        return;
    m_style.start = start;
    Q_EMIT startChanged();
    changed();
}

void MedalArt::setEnd(QPointF end)
{
    if (end == m_style.end)
        return;
    m_style.end = end;
    Q_EMIT endChanged();
    changed();
}

void MedalArt::changed()
{
    m_dirty = true;
    update();
}

QSGNode* MedalArt::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* imageNode = static_cast<QSGImageNode*>(node);
    // Returning null removes the picture from the scene, and the old node has to be deleted here
    // because the item hands it over on each call.
    if (m_style.size <= 0) {
        delete imageNode;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (!imageNode) {
        imageNode = window()->createImageNode();
        // Owning the texture makes the node delete the old one when setTexture replaces it, and
        // the last one when the node goes.
        imageNode->setOwnsTexture(true);
        imageNode->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, so it must be painted even if nothing changed since the
        // last painting.
        m_dirty = true;
    }
    if (m_dirty || ratio != m_paintedRatio) {
        // The texture keeps the pixels; the picture itself is not kept, so a
        // window of medals holds each one once.
        imageNode->setTexture(
            window()->createTextureFromImage(medalart::render(m_face, m_style, ratio)));
        m_paintedRatio = ratio;
        m_dirty = false;
    }
    // The medal's square is centred in the item, whatever size the item has.
    const medalart::Layout l = medalart::layout(m_face.kind, m_style.size, m_face.fontSize,
                                                m_style.unitSize, m_style.labelSpacing);
    const QRectF painted = medalart::paintedRect(l);
    // A medal of size 96 in an item of 120 × 100 starts at (12, 2). painted is relative to that
    // corner and may reach outside the square.
    const QPointF origin((width() - m_style.size) / 2, (height() - m_style.size) / 2);
    // Dividing the texture's real pixel size by the ratio maps each texture pixel to one device
    // pixel: 200 pixels at ratio 2 cover 100 units.
    imageNode->setRect(
        QRectF(origin + painted.topLeft(), QSizeF(imageNode->texture()->textureSize()) / ratio));
    return imageNode;
}

void MedalArt::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A resized item only moves the medal's centre, so m_dirty is left alone and the texture is
    // reused.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void MedalArt::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}
