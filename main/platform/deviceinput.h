#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

/// One movement of a pointer device.
struct DeviceMotion
{
    enum class Kind {
        /// A relative movement: accelerated, in logical pixels.
        By,
        /// An absolute device's position, x and y in 0..1 of its whole range.
        To,
    };
    Kind kind = Kind::By;
    QPointF value;
    /// When the device moved, in seconds of the kernel's clock for input events.
    double stamp = 0;
};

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
        /// Another session has the seat (a switch of user or of virtual
        /// terminal): its devices are its own until this one is active again.
        SeatAway,
    };

    /// Starts reading: opens what there is and watches for more.
    virtual void start() = 0;
    virtual Problem problem() const = 0;
    /// Lets go of the devices while another session has the seat, and takes them
    /// back when it returns.
    virtual void setActive(bool active) = 0;
    /// Reads at once what the devices have queued, without waiting for the batch.
    virtual void flush() = 0;
    /// Something on screen follows the pointer: read about every display frame
    /// rather than in longer batches.
    virtual void setFollowed(bool followed) = 0;
    /// A button of a pointer device is down, or a pen touches its tablet: the
    /// user drags or selects, as of the last batch read.
    virtual bool buttonsHeld() const = 0;

Q_SIGNALS:
    /// The movements read since the last report, oldest first; read in batches
    /// while the devices move.
    void moved(const QList<DeviceMotion>& motions);
    void problemChanged();
};
