/*
 * Works out where a bubble's window sits beside the pointer and what share of the way there one
 * step of its glide covers.
 */
#include "bubble.h"

#include <cmath>

void BubbleModel::setPhase(int phase)
{
    Q_ASSERT(phase >= 0 && phase <= 3);
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

namespace bubble {

QPointF target(QSizeF size, QPointF mouse, const QList<ScreenArea>& screens)
{
    const double w = size.width();
    const double h = size.height();
    double x = mouse.x() + 4 - (pad.left() - 6);
    double y = mouse.y() + 20 - pad.top();
    for (const ScreenArea& screen : screens) {
        const QRectF& f = screen.frame;
        // Left and top edges belong to a display, right and bottom ones to the next.
        if (mouse.x() < f.left() || mouse.x() >= f.right() || mouse.y() < f.top() ||
            mouse.y() >= f.bottom())
            continue;
        const QRectF& vf = screen.visible;
        // On flipping, the capsule's right edge ends 4 points left of the pointer, since
        // pad.right() is added back.
        if (vf.right() < x + w - pad.right())
            x = mouse.x() - 4 - w + pad.right();
        if (vf.bottom() < y + h - pad.bottom())
            y = mouse.y() - 4 - h + pad.bottom();
        break;
    }
    return {x, y};
}

double followShare(double seconds)
{
    if (!(seconds > 0))
        return 0;
    // A step of 1/30 s covers 1 - 0.78 * 0.78, about 39 %, the same as two steps of 1/60 s.
    return 1 - std::pow(1 - 0.22, seconds * 60);
}

} // namespace bubble
