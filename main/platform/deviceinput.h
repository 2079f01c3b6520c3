#pragma once

#include <QObject>
#include <QPointF>

/// Movements read from the pointer devices themselves, where no display server
/// says where the pointer is. Made by a module the program loads only when it
/// reads devices, so a session that does not pays nothing for it.
class DeviceInput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Why nothing is counted.
    enum class Problem {
        None,
        /// No pointer device at all.
        NoDevice,
        /// Pointer devices there are, but this user may not read them.
        NoPermission,
    };

    /// Starts reading: opens what there is and watches for more.
    virtual void start() = 0;
    virtual Problem problem() const = 0;
    /// Lets go of the devices while another session has the seat, and takes them
    /// back when it returns.
    virtual void setActive(bool active) = 0;

Q_SIGNALS:
    /// A relative movement: accelerated, in logical pixels.
    void movedBy(QPointF delta);
    /// An absolute device's position, x and y in 0..1 of its whole range.
    void movedTo(QPointF fraction);
    void problemChanged();
};
