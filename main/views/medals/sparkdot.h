#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// One spark: a white dot of the item's diameter with two white glows around it,
/// blurred on the CPU (the software renderer has no blur) and centred on the item.
class SparkDot : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Diameter of the dot.
    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY diameterChanged)
    /// Blur radius of the inner glow.
    Q_PROPERTY(qreal innerGlow READ innerGlow WRITE setInnerGlow NOTIFY innerGlowChanged)
    /// Blur radius of the outer glow.
    Q_PROPERTY(qreal outerGlow READ outerGlow WRITE setOuterGlow NOTIFY outerGlowChanged)

public:
    explicit SparkDot(QQuickItem* parent = nullptr);

    qreal diameter() const { return m_diameter; }
    void setDiameter(qreal diameter);
    qreal innerGlow() const { return m_inner; }
    void setInnerGlow(qreal innerGlow);
    qreal outerGlow() const { return m_outer; }
    void setOuterGlow(qreal outerGlow);

    /// The spark's picture at ratio pixels per point, centred on the middle
    /// pixel: the dot drawn over its two glows.
    static QImage render(qreal diameter, qreal inner, qreal outer, qreal ratio);

Q_SIGNALS:
    void diameterChanged();
    void innerGlowChanged();
    void outerGlowChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

private:
    void changed();

    qreal m_diameter = 2;
    qreal m_inner = 1;
    qreal m_outer = 1;
    bool m_dirty = true;
    QImage m_image;
};
