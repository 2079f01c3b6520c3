// What the shared folder costs: reading ten computers' ten years of day and hour
// tables at the start, and one changed file while running, each against reading
// this computer's own history of the same shape alone; the memory the ten hold,
// against the memory of this computer's own tables; and a minute's save with the
// folder set (one more atomic write) against the same save without it.

#include "../tests/fakes/fakes.h"
#include "logic/store/exchange.h"
#include "logic/store/store.h"
#include "logic/sync/machinefile.h"
#include "logic/sync/syncfolder.h"
#include "platform/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

const QDate lastDay(2027, 1, 1);
constexpr int machines = 10;
constexpr int years = 10;

/// Ten years of days and of hours: more than any stored file holds (the program
/// keeps two days of hours), the most another computer's file could bring.
History tenYears(double scale)
{
    History h;
    for (int i = 0; i < 365 * years; ++i) {
        const QDate d = lastDay.addDays(-i);
        const QString key = QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
        h.days.insert(key, scale * (1000.0 + i % 97));
        HourSlots slots{};
        for (size_t s = 8; s < 18; ++s)
            slots[s] = scale * (100.0 + double(i % 13));
        h.hours.insert(key, slots);
    }
    return h;
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct Folder
{
    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;

    Folder()
    {
        clock.wall = lastDay.startOfDay(QTimeZone::utc()).addSecs(12 * 3600);
        for (int m = 0; m < machines; ++m) {
            const QString name = QStringLiteral("computer%1-0000000%1").arg(m);
            write(dir.filePath("Roamwise/" + name + ".json"),
                  machinefile::encode(name, "computer", 0, tenYears(1 + m)));
        }
        defaults.values.insert(SyncFolder::folderKey, dir.path());
    }
};

/// The baseline: this computer's own defaults file of the same shape, read and
/// checked as the store reads it.
void ownHistory(benchmark::State& state)
{
    const History own = tenYears(1);
    const QByteArray bytes = QJsonDocument(withHistory(QJsonObject(), own)).toJson();
    for (auto _ : state) {
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        const auto days = dayTable(object.value(QStringLiteral("metersByDay")));
        const auto hours = hourTable(object.value(QStringLiteral("metersByHour")));
        benchmark::DoNotOptimize(days->size() + hours->size());
    }
    state.counters["bytes"] = double(bytes.size());
}

void tenComputersAtStart(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        SyncFolder sync(folder.clock, folder.defaults);
        sync.setIdentity(QStringLiteral("desk-1a2b3c4d"), QStringLiteral("desk"));
        sync.start();
        if (sync.others().size() != machines)
            state.SkipWithError("not every computer was read");
        benchmark::DoNotOptimize(sync.othersOn(QStringLiteral("2027-01-01")));
    }
}

void oneChangedFile(benchmark::State& state)
{
    Folder folder;
    SyncFolder sync(folder.clock, folder.defaults);
    sync.setIdentity(QStringLiteral("desk-1a2b3c4d"), QStringLiteral("desk"));
    sync.start();
    const QString path = folder.dir.filePath("Roamwise/computer3-00000003.json");
    const QByteArray a = machinefile::encode("computer3-00000003", "c", 0, tenYears(4));
    const QByteArray b = machinefile::encode("computer3-00000003", "c", 1, tenYears(4.5));
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        write(path, (flip = !flip) ? b : a);
        state.ResumeTiming();
        sync.rescan();
        benchmark::DoNotOptimize(sync.othersOn(QStringLiteral("2027-01-01")));
    }
}

/// Heap in use (glibc's count), for what the ten computers' tables hold.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void memory(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            const History own = tenYears(1);
            state.counters["own MiB"] = double(heapInUse() - before) / (1 << 20);
        }
        const size_t start = heapInUse();
        SyncFolder sync(folder.clock, folder.defaults);
        sync.setIdentity(QStringLiteral("desk-1a2b3c4d"), QStringLiteral("desk"));
        sync.start();
        state.counters["ten computers MiB"] = double(heapInUse() - start) / (1 << 20);
    }
}

/// A minute's save of a ten-year history to a real defaults file; with the folder
/// set it also writes this computer's file there.
void save(benchmark::State& state, bool shared)
{
    QTemporaryDir dir;
    FakeClock clock;
    clock.wall = lastDay.startOfDay(QTimeZone::utc()).addSecs(12 * 3600);
    JsonFileDefaults defaults(dir.filePath("defaults.json"));
    Store store(clock, defaults, QTimeZone::utc(), dir.filePath("history.json"));
    store.days = tenYears(1).days;
    SyncFolder sync(clock, defaults);
    sync.setIdentity(QStringLiteral("desk-1a2b3c4d"), QStringLiteral("desk"));
    if (shared) {
        QDir().mkpath(dir.filePath("share"));
        sync.setFolder(dir.filePath("share"));
    }
    store.afterSave = [&](bool wrote) { sync.saved({store.days, store.hours}, wrote); };
    for (auto _ : state) {
        store.pending = 1.5;
        clock.advance(60);
        store.save();
    }
}

} // namespace

BENCHMARK(ownHistory)
    ->Name("read own history, 10 years of days and hours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tenComputersAtStart)
    ->Name("read 10 computers x 10 years at start")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(oneChangedFile)->Name("read 1 changed file of 10")->Unit(benchmark::kMillisecond);
BENCHMARK(memory)->Name("memory: own tables / 10 computers' tables")->Iterations(1);
BENCHMARK_CAPTURE(save, without, false)
    ->Name("save, no sync folder")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save, with, true)->Name("save, sync folder set")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
