// Cost of one pointer movement in the tracker, against the bare arithmetic it
// cannot avoid, and the heap allocations it makes per event (there should be none).

#include "../tests/fakes/fakes.h"
#include "allocationcount.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "logic/tracking/devicepointer.h"
#include "logic/tracking/tracker.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

/// A pointer path that stays on the first display: 64 points around a circle.
std::array<QPointF, 64> circle()
{
    std::array<QPointF, 64> path{};
    for (size_t i = 0; i < path.size(); ++i) {
        const double a = double(i) * 2 * M_PI / double(path.size());
        path[i] = QPointF(960 + 300 * std::cos(a), 540 + 300 * std::sin(a));
    }
    return path;
}

/// A clock whose uptime moves 1 ms per reading, as at 1000 events a second.
class TickingClock final : public Clock
{
public:
    QDateTime wall = QDateTime::currentDateTimeUtc();
    mutable double up = 100;
    QDateTime now() const override { return wall; }
    double uptime() const override { return up += 0.0005; }
};

/// The tracker with everything it reaches on a pointer event, over two displays.
template<class ClockType> struct Rig
{
    QTemporaryDir dir;
    ClockType clock;
    MemoryDefaults defaults;
    Store store{clock, defaults, QTimeZone::systemTimeZone(), dir.filePath("history.json")};
    LiveCursor live{clock, defaults, store};
    Tracker tracker{clock, defaults, store, live};
    const QList<QRectF> displays{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080)};

    Rig()
    {
        FakeScreens screens;
        for (const QRectF& frame : displays)
            screens.list.append({frame, 508});
        tracker.setScreens(loadScreens(screens));
    }
};

/// Runs move(i) per iteration and reports the heap allocations per event.
template<class Move> void perEvent(benchmark::State& state, Move move)
{
    size_t i = 0;
    const long before = allocationCount();
    for (auto _ : state)
        move(i++);
    state.counters["allocs/event"] =
        benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
}

template<class ClockType> void handler(benchmark::State& state)
{
    Rig<ClockType> rig;
    const auto path = circle();
    perEvent(state, [&](size_t i) { rig.tracker.pointerMoved(path[i % path.size()]); });
    benchmark::DoNotOptimize(rig.store.today());
}

/// The same path as relative device movements through the virtual pointer, which
/// announces each position to the tracker (a direct signal connection, as in the
/// program): the cost a libinput event adds on top of the tracker's own.
void deviceHandler(benchmark::State& state)
{
    Rig<TickingClock> rig;
    const auto path = circle();
    DevicePointer pointer(rig.clock);
    pointer.setAreas(rig.displays);
    pointer.setPosition(path[0]);
    QObject::connect(
        &pointer, &Pointer::moved, &pointer,
        [&rig](const QList<PointerMotion>& motions) { rig.tracker.pointerMoved(motions); });
    // One movement a batch, the list reused: what is measured is the event's way
    // through, not the making of a list.
    QList<DeviceMotion> one(1);
    perEvent(state, [&](size_t i) {
        one[0].value = path[(i + 1) % path.size()] - path[i % path.size()];
        one[0].stamp = double(i) * 0.001;
        pointer.take(one);
    });
    benchmark::DoNotOptimize(rig.store.today());
}

/// What any tracker must do per event: one cached rectangle test, a square root,
/// a multiply and an add.
void bareArithmetic(benchmark::State& state)
{
    const QRectF frame(0, 0, 1920, 1080);
    const double mpp = 0.000264;
    const auto path = circle();
    QPointF last = path[0];
    double pending = 0;
    size_t i = 0;
    for (auto _ : state) {
        const QPointF p = path[i];
        if (p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() &&
            p.y() < frame.bottom()) {
            const double dx = p.x() - last.x();
            const double dy = p.y() - last.y();
            pending += std::sqrt(dx * dx + dy * dy) * mpp;
        }
        last = p;
        i = (i + 1) % path.size();
        benchmark::DoNotOptimize(pending);
    }
}

} // namespace

BENCHMARK(bareArithmetic);
BENCHMARK(handler<TickingClock>)->Name("handler (injected clock)");
BENCHMARK(handler<SystemClock>)->Name("handler (system clock)");
BENCHMARK(deviceHandler)->Name("device pointer + handler (injected clock)");
BENCHMARK_MAIN();
