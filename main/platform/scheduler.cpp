#include "scheduler.h"

#include <QTimer>

#include <cmath>

namespace {

class TimerScheduler final : public Scheduler
{
public:
    void after(double seconds, std::function<void()> task) override
    {
        // No context object: the task outlives whoever scheduled it and guards
        // itself with a weak reference.
        QTimer::singleShot(std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000)),
                           Qt::PreciseTimer, std::move(task));
    }
};

} // namespace

Scheduler& Scheduler::main()
{
    static TimerScheduler scheduler;
    return scheduler;
}
