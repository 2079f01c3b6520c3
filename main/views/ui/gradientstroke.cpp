/*
 * Strokes a rounded rectangle with a gradient pen, just inside the item's bounds. Each setter
 * ignores an equal value and otherwise stores it, emits its signal and requests a repaint. The
 * gradient, path and radius are worked out afresh in paint from the stored values and the item's
 * current size.
 */
#include "gradientstroke.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

GradientStroke::GradientStroke(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientStroke::setColors(const QVariantList& colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT colorsChanged();
    update();
}

void GradientStroke::setStart(QPointF start)
{
    if (start == m_start)
        return;
    m_start = start;
    Q_EMIT startChanged();
    update();
}

void GradientStroke::setEnd(QPointF end)
{
    if (end == m_end)
        return;
    m_end = end;
    Q_EMIT endChanged();
    update();
}

void GradientStroke::setCornerRadius(qreal cornerRadius)
{
    if (cornerRadius == m_cornerRadius)
        return;
    m_cornerRadius = cornerRadius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void GradientStroke::setLineWidth(qreal lineWidth)
{
    if (lineWidth == m_lineWidth)
        return;
    m_lineWidth = lineWidth;
    Q_EMIT lineWidthChanged();
    update();
}

void GradientStroke::paint(QPainter* painter)
{
    if (m_colors.isEmpty() || m_lineWidth <= 0)
        return;
    const qreal w = width();
    const qreal h = height();
    QLinearGradient gradient(m_start.x() * w, m_start.y() * h, m_end.x() * w, m_end.y() * h);
    const qsizetype last = m_colors.size() - 1;
    // Three colours land at 0, 0.5 and 1; a single one goes to 0, which avoids dividing by zero.
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(last > 0 ? static_cast<qreal>(i) / static_cast<qreal>(last) : 0,
                            m_colors.at(i).value<QColor>());

    // A pen is centred on its path: half a line in, so the whole line lies
    // inside the edge, on the same curve as a fill of the item would have.
    const qreal half = m_lineWidth / 2;
    const QRectF path = QRectF(0, 0, w, h).adjusted(half, half, -half, -half);
    const qreal radius =
        std::clamp(m_cornerRadius - half, 0.0, std::min(path.width(), path.height()) / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QBrush(gradient), m_lineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(path, radius, radius);
}
