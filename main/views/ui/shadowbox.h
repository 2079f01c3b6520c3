#pragma once

#include "softshadow.h"

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// The soft drop shadow of a rounded rectangle the size of this item, spilling
/// outside it by the blur and the offset. Laid under a surface of the same
/// geometry; the item's opacity is the shadow's. It is blurred on the CPU once
/// per size, corner and blur radius, so it draws under the software renderer,
/// and an animated colour or offset costs no blur.
class ShadowBox : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Colour of the shadow (its alpha multiplies the item's opacity).
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// Blur radius: the Gaussian's standard deviation (see softshadow.h).
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    /// Horizontal shift of the shadow from the shape.
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    /// Vertical shift of the shadow from the shape; positive is down.
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    /// Corner radius of the casting shape (half the height makes a capsule).
    Q_PROPERTY(
        qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    /// Leaves the shape's own area unshadowed, so a translucent surface on top
    /// is not darkened from below.
    Q_PROPERTY(bool knockout READ knockout WRITE setKnockout NOTIFY knockoutChanged)

public:
    explicit ShadowBox(QQuickItem* parent = nullptr);

    QColor color() const { return m_parameters.color; }
    void setColor(const QColor& color);
    qreal blurRadius() const { return m_parameters.blurRadius; }
    void setBlurRadius(qreal blurRadius);
    qreal offsetX() const { return m_parameters.offset.x(); }
    void setOffsetX(qreal offsetX);
    qreal offsetY() const { return m_parameters.offset.y(); }
    void setOffsetY(qreal offsetY);
    qreal cornerRadius() const { return m_parameters.cornerRadius; }
    void setCornerRadius(qreal cornerRadius);
    bool knockout() const { return m_parameters.knockout; }
    void setKnockout(bool knockout);

Q_SIGNALS:
    void colorChanged();
    void blurRadiusChanged();
    void offsetXChanged();
    void offsetYChanged();
    void cornerRadiusChanged();
    void knockoutChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    softshadow::Parameters m_parameters;
    softshadow::Cache m_cache;
    /// The image last turned into a texture, so an unchanged shadow keeps it.
    qint64 m_uploadedKey = 0;
};
