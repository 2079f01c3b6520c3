#pragma once

#include "medalpainter.h"

#include <QPointF>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// One medal, drawn from a map like MedalCatalog.def() gives: its kind, value,
/// unit and value size. Occupies size × size; rims and glows may spill over that
/// square as the design wants. Painted on the CPU once per change and then shown
/// as a picture, so moving, scaling or fading it costs nothing.
class MedalArt : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The medal: {kind, value, unit, fontSize} (title and id may be there too).
    Q_PROPERTY(QVariant def READ def WRITE setDef NOTIFY defChanged)
    /// Side of the square the medal occupies; every length scales with it.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    /// Point size of the unit on a 96-point medal.
    Q_PROPERTY(qreal unitSize READ unitSize WRITE setUnitSize NOTIFY unitSizeChanged)
    /// Gap between value and unit on a 96-point medal; negative pulls them together.
    Q_PROPERTY(
        qreal labelSpacing READ labelSpacing WRITE setLabelSpacing NOTIFY labelSpacingChanged)
    /// Where the rim and face gradients start, as a fraction of their frame.
    Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY startChanged)
    /// Where they end.
    Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY endChanged)

public:
    explicit MedalArt(QQuickItem* parent = nullptr);

    QVariant def() const { return m_def; }
    void setDef(const QVariant& def);
    qreal size() const { return m_style.size; }
    void setSize(qreal size);
    qreal unitSize() const { return m_style.unitSize; }
    void setUnitSize(qreal unitSize);
    qreal labelSpacing() const { return m_style.labelSpacing; }
    void setLabelSpacing(qreal labelSpacing);
    QPointF start() const { return m_style.start; }
    void setStart(QPointF start);
    QPointF end() const { return m_style.end; }
    void setEnd(QPointF end);

    /// What a map describes; an empty or odd map gives an empty distance medal.
    static medalart::Face faceOf(const QVariant& def);

Q_SIGNALS:
    void defChanged();
    void sizeChanged();
    void unitSizeChanged();
    void labelSpacingChanged();
    void startChanged();
    void endChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void changed();

    QVariant m_def;
    medalart::Face m_face;
    medalart::Style m_style;
    /// The picture is painted again only when something it shows changed.
    bool m_dirty = true;
    qreal m_paintedRatio = 0;
};
