#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

/// A pointer position kept from relative and absolute device movements, inside
/// the displays as compositors keep theirs.
///
/// Displays are half-open like ScreenInfo's: the left and top edges belong to a
/// display, the right and bottom ones do not. A position clamped into a display
/// therefore stops edgeInset short of its right and bottom edges, on the last
/// pixel, where the compositors this emulates stop their cursor: coming back from
/// a push against the edge then measures what the cursor travels, not a pixel
/// more per push.
class VirtualPointer
{
public:
    /// How far short of a right or bottom edge a clamped position stops: one pixel
    /// (wlroots up to 0.16, as sway 1.7 has it, clamps to the last whole pixel).
    static constexpr double edgeInset = 1.0;

    /// The displays' logical rectangles (global coordinates, y down); those without
    /// area are left out. A position left outside all of them (a display removed
    /// under it) goes to the nearest point of the nearest display; with no display
    /// at all nothing moves.
    void setAreas(const QList<QRectF>& areas);
    const QList<QRectF>& areas() const { return m_areas; }
    QPointF position() const { return m_pos; }
    /// Places the pointer (clamped into the displays as setAreas does).
    void setPosition(QPointF p);
    /// Moves by d. A target inside any display is taken as it is; otherwise it is
    /// clamped to the display the pointer was on (so pushing against an outer edge,
    /// or into a gap beside a shorter display, travels only up to the edge).
    /// Returns whether the position changed.
    bool moveBy(QPointF d);
    /// An absolute device's position, x and y in 0..1 of the bounding rectangle of
    /// all displays. A point of that rectangle that no display covers goes to the
    /// nearest point of the nearest display, as setPosition does: the device jumps,
    /// so the display the pointer was on says nothing about where it meant to go.
    /// Returns whether the position changed.
    bool moveToFraction(double fx, double fy);

private:
    int displayAt(QPointF p) const;
    /// Moves to p, or to the nearest point of the nearest display when no display
    /// holds it.
    bool place(QPointF p);

    QList<QRectF> m_areas;
    QRectF m_bounds;
    QPointF m_pos;
    /// Index in m_areas of the display that holds m_pos; -1 only without displays.
    int m_current = -1;
};
