/*
 * Keeps one pointer position inside a list of display rectangles. Absolute positions and changed
 * areas go through place, which falls back to the nearest display, while relative moves fall back
 * to the display the pointer was on. Both update m_pos and m_current together, and m_current must
 * index the present m_areas whenever it is not -1.
 */
#include "virtualpointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The same rule as ScreenInfo::contains, so that the tracker finds every position
// kept here on the display it was kept on.
bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

QPointF clampInto(const QRectF& r, QPointF p)
{
    // The max keeps the limits in order for std::clamp when a display is narrower than edgeInset.
    // With left 0 and right 1920, x = 2000 becomes 1919.99609375.
    const double right = std::max(r.left(), r.right() - VirtualPointer::edgeInset);
    const double bottom = std::max(r.top(), r.bottom() - VirtualPointer::edgeInset);
    return {std::clamp(p.x(), r.left(), right), std::clamp(p.y(), r.top(), bottom)};
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

void VirtualPointer::setAreas(const QList<QRectF>& areas)
{
    // Built aside: areas may be m_areas itself.
    QList<QRectF> kept;
    kept.reserve(areas.size());
    QRectF bounds;
    for (const QRectF& r : areas) {
        if (r.width() > 0 && r.height() > 0) {
            kept.append(r);
            bounds = bounds.united(r);
        }
    }
    m_areas = std::move(kept);
    m_bounds = bounds;
    // Reset before place: the old index may lie beyond the new list, and displayAt would read
    // m_areas with it.
    m_current = -1;
    place(m_pos);
}

void VirtualPointer::setPosition(QPointF p)
{
    place(p);
}

int VirtualPointer::displayAt(QPointF p) const
{
    // Nearly every movement stays on the display it started on.
    if (m_current >= 0 && holds(m_areas[m_current], p))
        return m_current;
    for (int i = 0; i < m_areas.size(); ++i) {
        if (holds(m_areas[i], p))
            return i;
    }
    return -1;
}

bool VirtualPointer::place(QPointF p)
{
    if (m_areas.isEmpty() || !finite(p))
        return false;
    int idx = displayAt(p);
    QPointF target = p;
    if (idx < 0) {
        double nearest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < m_areas.size(); ++i) {
            const QPointF q = clampInto(m_areas[i], p);
            const double dx = q.x() - p.x();
            const double dy = q.y() - p.y();
            // Strictly less, so of two equally near displays the earlier one wins.
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                idx = i;
                target = q;
            }
        }
    }
    m_current = idx;
    // Exact: QPointF's == forgives small differences, and a small move is a move.
    const bool moved = target.x() != m_pos.x() || target.y() != m_pos.y();
    m_pos = target;
    return moved;
}

bool VirtualPointer::moveBy(QPointF d)
{
    // A NaN step would come through std::clamp as NaN and stick in m_pos.
    if (m_current < 0 || !finite(d))
        return false;
    QPointF target = m_pos + d;
    const int idx = displayAt(target);
    if (idx >= 0)
        m_current = idx;
    else
        target = clampInto(m_areas[m_current], target);
    const bool moved = target.x() != m_pos.x() || target.y() != m_pos.y();
    m_pos = target;
    return moved;
}

bool VirtualPointer::moveToFraction(double fx, double fy)
{
    if (m_areas.isEmpty())
        return false;
    // With displays spanning x from -1920 to 1920, fx = 0.25 gives -1920 + 0.25 * 3840 = -960.
    return place(
        QPointF(m_bounds.left() + fx * m_bounds.width(), m_bounds.top() + fy * m_bounds.height()));
}
