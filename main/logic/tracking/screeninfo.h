#pragma once

#include <QJsonValue>
#include <QList>
#include <QRectF>

class Screens;

/// One display: its frame in global coordinates and the length of one of its
/// points in metres.
struct ScreenInfo
{
    QRectF frame;
    double mpp = 0;

    /// Left and top edges belong to the display, right and bottom ones do not, so
    /// a point on a shared border belongs to exactly one of two neighbours.
    bool contains(QPointF p) const
    {
        return p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() &&
               p.y() < frame.bottom();
    }
};

/// Metres per point used when a display does not report a believable width.
inline constexpr double fallbackMpp = 0.22 / 1000;

/// The displays as ScreenInfo, in the window system's order, measured with the
/// user's widths in corrections (the stored "displaySizes") where they are set.
QList<ScreenInfo> loadScreens(const Screens& screens, const QJsonValue& corrections = {});
