/*
 * Replays device movements on a virtual pointer and emits the positions they lead to as one batch.
 * setSource() connects a device source to take(), which collects positions with device times,
 * converts those to uptime and then emits moved().
 */
#include "devicepointer.h"

#include "platform/clock.h"

void DevicePointer::setSource(DeviceInput* devices)
{
    if (m_devices)
        disconnect(m_devices, nullptr, this, nullptr);
    m_devices = devices;
    if (devices) {
        connect(devices, &DeviceInput::moved, this, &DevicePointer::take);
        // A source set later still learns the current state, since setFollowed() reaches only a
        // source that is already set.
        devices->setFollowed(m_followed);
    }
}

void DevicePointer::setFollowed(bool followed)
{
    m_followed = followed;
    if (m_devices)
        m_devices->setFollowed(followed);
}

void DevicePointer::flush()
{
    if (m_devices)
        m_devices->flush();
}

void DevicePointer::take(const QList<DeviceMotion>& motions)
{
    for (const DeviceMotion& motion : motions) {
        const QPointF from = m_pointer.position();
        const bool moved = motion.kind == DeviceMotion::Kind::By
                               ? m_pointer.moveBy(motion.value)
                               : m_pointer.moveToFraction(motion.value.x(), motion.value.y());
        // A movement that the virtual pointer reports as no move adds no position, so a batch can
        // stay empty and nothing is emitted.
        if (!moved)
            continue;
        // Unlike a position reported by a display server, the first movement of a
        // device has a known start: said first, the first step is booked too.
        if (!m_started) {
            m_started = true;
            m_batch.append({from, motion.stamp});
        }
        m_batch.append({m_pointer.position(), motion.stamp});
    }
    if (m_batch.isEmpty())
        return;
    m_times.toUptime(m_batch, m_clock.uptime());
    Q_EMIT moved(m_batch);
    m_batch.clear();
}
