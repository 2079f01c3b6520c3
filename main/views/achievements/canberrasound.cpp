#include "canberrasound.h"

#include <canberra.h>

CanberraSound::CanberraSound() = default;

CanberraSound::~CanberraSound()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSound::play(const char* eventId)
{
    // Made on the first sound, so a window that never celebrates never connects
    // to a sound server; a context that could not be made is not tried again.
    if (!m_context && !m_failed) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            return;
        }
        // Through the desktop's sound server only (PulseAudio, or PipeWire
        // speaking its protocol): without one, ALSA straight to a card would be
        // tried next, which fills stderr with complaints where there is no card.
        ca_context_set_driver(m_context, "pulse");
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Roamwise",
                                CA_PROP_APPLICATION_ID, "app.roamwise.Roamwise", nullptr);
    }
    if (m_context)
        ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventId, nullptr);
}

CanberraSound& CanberraSound::shared()
{
    static CanberraSound sound;
    return sound;
}
