// Cost of switching the chart's period: a new summary of the period and every
// bar, label and tick placed, over a two-year history.

#include "../tests/fakes/fakes.h"
#include "logic/store/store.h"
#include "views/chart/chartmodel.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

void periodSwitch(benchmark::State& state)
{
    QTemporaryDir dir;
    FakeClock clock;
    clock.wall = QDateTime::currentDateTime();
    MemoryDefaults defaults;
    QJsonObject days;
    // Day i back from today holds 1000 + i metres, so today has 1000, the oldest day 1729, and no
    // two days are equal.
    for (int i = 0; i < 730; ++i)
        days.insert(clock.wall.date().addDays(-i).toString(Qt::ISODate), 1000.0 + i);
    defaults.values.insert("metersByDay", days);
    Store store(clock, defaults, QTimeZone::systemTimeZone(), dir.filePath("history.json"));
    // Declared after the store and the defaults, so it is destroyed before the objects it is given
    // pointers to.
    ChartModel model;
    model.setStore(&store);
    model.setDefaults(&defaults);
    model.setSize(QSizeF(662, 300));
    int period = 0;
    for (auto _ : state) {
        // The first switch goes to 1, then 2, 3, 4, 0 and round again, so each iteration asks for
        // another period than the one before and the reported time mixes all five.
        period = (period + 1) % 5;
        model.setPeriod(period);
        benchmark::DoNotOptimize(model.bars());
    }
}

} // namespace

BENCHMARK(periodSwitch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
