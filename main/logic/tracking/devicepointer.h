#pragma once

#include "platform/deviceinput.h"
#include "platform/eventtimes.h"
#include "platform/pointer.h"
#include "virtualpointer.h"

#include <QList>
#include <QRectF>

class Clock;

/// The pointer as the devices move it, where no display server says where the
/// pointer is: a virtual pointer inside the displays' logical rectangles, moved
/// by each relative or absolute device movement, announcing every position it
/// takes, so the tracker books it as it books any other pointer.
class DevicePointer final : public Pointer
{
    Q_OBJECT
public:
    explicit DevicePointer(const Clock& clock, QObject* parent = nullptr)
        : Pointer(parent), m_clock(clock)
    {}

    /// The displays' logical rectangles, in the tracker's coordinates.
    void setAreas(const QList<QRectF>& areas) { m_pointer.setAreas(areas); }
    /// Where the pointer starts (where the desktop says it is, if it says).
    void setPosition(QPointF position) { m_pointer.setPosition(position); }
    QPointF position() const { return m_pointer.position(); }

    /// Device movements, oldest first: every position they take the pointer to
    /// is reported, in one batch, at the time of its movement.
    void take(const QList<DeviceMotion>& motions);
    /// Where the movements come from: taken as they are read, and read at once
    /// on flush().
    void setSource(DeviceInput* devices);
    void flush() override;
    void setFollowed(bool followed) override;

private:
    const Clock& m_clock;
    DeviceInput* m_devices = nullptr;
    bool m_followed = false;
    VirtualPointer m_pointer;
    bool m_started = false;
    EventTimes m_times;
    /// Positions taken and not yet reported; their times still the device's.
    QList<PointerMotion> m_batch;
};
