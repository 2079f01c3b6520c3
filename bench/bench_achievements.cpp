// Cost of evaluating every medal rule over ten years of daily history, against one
// bare pass over the same day table: the least any rule over the whole history
// must do. The minute timer pays the "all earned" case; a new install, or the
// first launch after the earned table was lost, pays the "nothing earned" one.

#include "../tests/fakes/fakes.h"
#include "logic/achievements/achievements.h"
#include "logic/store/store.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

const QTimeZone berlin("Europe/Berlin");
const QDate lastDay(2025, 1, 11);

/// The two histories: figures that wander, with a quiet day now and then, so that
/// streaks break and records come and go, as in a real history; and the same
/// 1000 m every day, where no day is ever above the average, so the 30-day look
/// back and the Sunday look back run on every day of the ten years.
enum Shape { varied, flat };

/// Ten years of days ending on lastDay.
QMap<QString, double> tenYears(Shape shape = varied)
{
    QMap<QString, double> days;
    for (int i = 0; i < 3650; ++i) {
        const QDate d = lastDay.addDays(-i);
        const double metres = shape == flat   ? 1000.0
                              : (i % 23 == 0) ? 40.0
                                              : 300.0 + (i * 37) % 2000;
        days.insert(QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()), metres);
    }
    return days;
}

/// The hour table as the store keeps it: the working day and the day before.
QMap<QString, HourSlots> twoDaysOfHours()
{
    QMap<QString, HourSlots> hours;
    for (int i = 0; i < 2; ++i) {
        const QDate d = lastDay.addDays(-i);
        HourSlots slots{};
        for (size_t h = 8; h < 20; ++h)
            slots[h] = 50.0 + double(h);
        hours.insert(QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()), slots);
    }
    return hours;
}

struct History
{
    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    Store store;
    Achievements achievements;

    explicit History(Shape shape)
        : clock(afternoon()), store(clock, defaults, berlin, dir.filePath("history.json")),
          achievements(clock, defaults, store)
    {
        store.days = tenYears(shape);
        store.hours = twoDaysOfHours();
    }

    static FakeClock afternoon()
    {
        FakeClock c;
        c.wall = QDateTime(lastDay, QTime(15, 0), berlin);
        return c;
    }
};

/// The floor: every key and value of the day table read once.
void barePass(benchmark::State& state)
{
    const QMap<QString, double> days = tenYears();
    for (auto _ : state) {
        double sum = 0;
        for (auto it = days.cbegin(); it != days.cend(); ++it)
            sum += it.value() + double(it.key().size());
        benchmark::DoNotOptimize(sum);
    }
}

/// Every rule from scratch, each medal credited anew and the table written.
void evaluateFromNothing(benchmark::State& state)
{
    History h(Shape(state.range(0)));
    for (auto _ : state) {
        h.achievements.earned.clear();
        h.achievements.evaluate();
        benchmark::DoNotOptimize(h.achievements.earned.size());
    }
    state.counters["medals"] = double(h.achievements.earned.size());
}

/// The once-a-minute case: everything the history allows is already earned.
void evaluateAllEarned(benchmark::State& state)
{
    History h(Shape(state.range(0)));
    h.achievements.evaluate();
    for (auto _ : state) {
        h.achievements.evaluate();
        benchmark::DoNotOptimize(h.achievements.earned.size());
    }
    state.counters["medals"] = double(h.achievements.earned.size());
}

} // namespace

BENCHMARK(barePass)->Name("bare pass, 3650 days");
BENCHMARK(evaluateFromNothing)
    ->Name("evaluate(), nothing earned, 3650 days (0 varied, 1 flat)")
    ->Arg(varied)
    ->Arg(flat);
BENCHMARK(evaluateAllEarned)
    ->Name("evaluate(), all earned, 3650 days (0 varied, 1 flat)")
    ->Arg(varied)
    ->Arg(flat);
BENCHMARK_MAIN();
