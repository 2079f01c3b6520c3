// Cost of the year summary over ten years of history, against the bare loop over
// the same 365 day keys that any summary of a year must build and look up.

#include "../tests/fakes/fakes.h"
#include "logic/stats/summary.h"
#include "logic/store/store.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

const QTimeZone berlin("Europe/Berlin");
const QDate lastDay(2025, 1, 11);

/// Ten years of days, each with some metres, ending on lastDay.
QMap<QString, double> tenYears()
{
    QMap<QString, double> days;
    for (int i = 0; i < 3650; ++i) {
        const QDate d = lastDay.addDays(-i);
        days.insert(QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()),
                    1000.0 + i % 97);
    }
    return days;
}

FakeClock afternoonOfLastDay()
{
    FakeClock clock;
    clock.wall = QDateTime(lastDay, QTime(15, 0), berlin);
    return clock;
}

struct TenYears
{
    QTemporaryDir dir;
    FakeClock clock = afternoonOfLastDay();
    MemoryDefaults defaults;
    Store store{clock, defaults, berlin, dir.filePath(QStringLiteral("history.json"))};

    TenYears()
    {
        defaults.values.insert(QStringLiteral("lang"), "en");
        store.days = tenYears();
    }
};

void summarizeYear(benchmark::State& state)
{
    TenYears h;
    const UserCalendar calendar{berlin, Qt::Monday};
    for (auto _ : state) {
        const Summary s = summarize(Period::year, h.store, h.defaults, calendar);
        benchmark::DoNotOptimize(s.value());
    }
}

/// The floor: the year's 365 keys built from dates and looked up.
void bareKeys(benchmark::State& state)
{
    const QMap<QString, double> days = tenYears();
    for (auto _ : state) {
        double sum = 0;
        for (QDate d = lastDay.addDays(-364); d <= lastDay; d = d.addDays(1))
            sum += days.value(QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()));
        benchmark::DoNotOptimize(sum);
    }
}

/// The same walk as the summary does it: moments in the zone, a day at a time,
/// keyed by the store's rule.
void storeKeys(benchmark::State& state)
{
    TenYears h;
    const QDateTime today = lastDay.startOfDay(berlin);
    for (auto _ : state) {
        double sum = 0;
        for (QDateTime d = today.addDays(-364); d <= today; d = d.addDays(1))
            sum += h.store.days.value(h.store.key(d));
        benchmark::DoNotOptimize(sum);
    }
}

/// The range caption alone: two new ICU formatters.
void rangeText(benchmark::State& state)
{
    const DateTexts texts(false, berlin);
    const QDateTime a(QDate(2024, 2, 1), QTime(0, 0), berlin);
    const QDateTime b = lastDay.startOfDay(berlin);
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.fmtRange(a, b));
}

} // namespace

BENCHMARK(bareKeys)->Name("365 keys, bare");
BENCHMARK(storeKeys)->Name("365 keys, store's rule");
BENCHMARK(rangeText)->Name("range text");
BENCHMARK(summarizeYear)->Name("summarize(year), 3650 days");
BENCHMARK_MAIN();
