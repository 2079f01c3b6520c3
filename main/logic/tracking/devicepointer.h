#pragma once

#include "platform/pointer.h"
#include "virtualpointer.h"

#include <QList>
#include <QRectF>

/// The pointer as the devices move it, where no display server says where the
/// pointer is: a virtual pointer inside the displays' logical rectangles, moved
/// by each relative or absolute device movement, announcing every position it
/// takes, so the tracker books it as it books any other pointer.
class DevicePointer final : public Pointer
{
    Q_OBJECT
public:
    using Pointer::Pointer;

    /// The displays' logical rectangles, in the tracker's coordinates.
    void setAreas(const QList<QRectF>& areas) { m_pointer.setAreas(areas); }
    /// Where the pointer starts (where the desktop says it is, if it says).
    void setPosition(QPointF position) { m_pointer.setPosition(position); }
    QPointF position() const { return m_pointer.position(); }

    /// A relative movement in logical pixels.
    void moveBy(QPointF delta)
    {
        const QPointF from = m_pointer.position();
        if (m_pointer.moveBy(delta))
            announce(from);
    }
    /// An absolute device's position, x and y in 0..1 of all the displays.
    void moveTo(QPointF fraction)
    {
        const QPointF from = m_pointer.position();
        if (m_pointer.moveToFraction(fraction.x(), fraction.y()))
            announce(from);
    }

private:
    void announce(QPointF from)
    {
        // Unlike a position reported by a display server, the first movement of a
        // device has a known start: said first, the first step is booked too.
        if (!m_started) {
            m_started = true;
            Q_EMIT moved(from);
        }
        Q_EMIT moved(m_pointer.position());
    }

    VirtualPointer m_pointer;
    bool m_started = false;
};
