/*
 * Re-emits the movements of one replaceable source as its own, and keeps the followed state so
 * that a source taking over starts out with it.
 */
#include "switchingpointer.h"

SwitchingPointer::SwitchingPointer(Pointer* source, QObject* parent) : Pointer(parent)
{
    switchTo(source);
}

void SwitchingPointer::switchTo(Pointer* source)
{
    if (source == m_source)
        return;
    // Has to come before the disconnect: what it emits still travels through m_forward.
    if (m_source)
        m_source->flush();
    disconnect(m_forward);
    m_source = source;
    if (m_source) {
        m_forward = connect(m_source, &Pointer::moved, this, &Pointer::moved);
        m_source->setFollowed(m_followed);
    }
}

void SwitchingPointer::setFollowed(bool followed)
{
    m_followed = followed;
    if (m_source)
        m_source->setFollowed(followed);
}

void SwitchingPointer::flush()
{
    if (m_source)
        m_source->flush();
}
