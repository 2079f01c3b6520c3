#pragma once

#include "platform/scheduler.h"

/// Event sounds through libcanberra, the desktop's sound theme and its sound
/// server. Where no sound can be played (no sound server, no theme) play() is
/// silent.
class CanberraSound final : public EventSound
{
public:
    CanberraSound();
    ~CanberraSound() override;
    CanberraSound(const CanberraSound&) = delete;
    CanberraSound& operator=(const CanberraSound&) = delete;

    void play(const char* eventId) override;

    /// The program's one instance.
    static CanberraSound& shared();

private:
    struct ca_context* m_context = nullptr;
    bool m_failed = false;
};
