#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The outline of a rounded rectangle, drawn just inside the item's edge with
/// a linear gradient, which a Rectangle's single-coloured border cannot do.
class GradientStroke : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Colours spread evenly from start to end.
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    /// Where the gradient starts, as a fraction of the item's size (0,0 is the top left).
    Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY startChanged)
    /// Where the gradient ends, as a fraction of the item's size.
    Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY endChanged)
    /// Corner radius of the outer edge (half the height makes a capsule).
    Q_PROPERTY(
        qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    /// Thickness of the line.
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    explicit GradientStroke(QQuickItem* parent = nullptr);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList& colors);
    QPointF start() const { return m_start; }
    void setStart(QPointF start);
    QPointF end() const { return m_end; }
    void setEnd(QPointF end);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal cornerRadius);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal lineWidth);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorsChanged();
    void startChanged();
    void endChanged();
    void cornerRadiusChanged();
    void lineWidthChanged();

private:
    QVariantList m_colors;
    QPointF m_start{0, 0};
    QPointF m_end{1, 1};
    qreal m_cornerRadius = 0;
    qreal m_lineWidth = 1;
};
