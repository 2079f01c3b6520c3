#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// The achievements window's stage without its fireflies: black, three soft
/// light beams falling from the top centre and two dark bands towards the
/// bottom, or, when the program's resources hold an "AchBackground" picture,
/// that picture on black. Designed on a 720 x 509 canvas and stretched to the
/// item's size.
///
/// The picture is made once, on the CPU (the blur included), and kept for the
/// program's life; the item only shows it, so resizing costs no drawing.
class BackdropPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Whether the "AchBackground" picture replaced the drawn beams.
    Q_PROPERTY(bool fromResource READ fromResource CONSTANT)

public:
    explicit BackdropPicture(QQuickItem* parent = nullptr);

    static bool fromResource();
    /// The design canvas, 720 x 509 at scale pixels per point.
    static QImage render(const QImage& resource, qreal scale);
    /// The picture the items show (made on first use).
    static const QImage& picture();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
};
