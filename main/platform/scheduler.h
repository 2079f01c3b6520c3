#pragma once

#include <functional>

/// Runs work later on the main thread. Work handed over is never cancelled: each
/// task checks, when it runs, whether what it was made for still exists.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    /// Runs task once, seconds from now.
    virtual void after(double seconds, std::function<void()> task) = 0;

    /// The event loop's timers.
    static Scheduler& main();
};

/// A short sound for a desktop event (a freedesktop sound-theme event id such as
/// "complete"). Silent where nothing can be played.
class EventSound
{
public:
    virtual ~EventSound() = default;
    virtual void play(const char* eventId) = 0;
};
