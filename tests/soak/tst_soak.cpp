// A year of use in well under a minute: a seeded pointer stream, day and night,
// with pauses, sleeps, wakes and language switches, through the whole logic as
// the running program drives it (the minute's chores, the remark engine's wait
// for a pause). At the end every metre fed is booked to the day the working-day
// rule names, the medals are the ones the earning rules give for that history,
// the remarks kept their ration, and the tables hold the history and no more.

#include "app/app.h"
#include "app/loginitem.h"
#include "fakes.h"
#include "logic/language/language.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (its allocator interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const QTimeZone zone("Europe/Berlin");
/// 7680 mm over 3840 points: the coarse stream stands for many small movements,
/// so each event covers a lot of ground.
constexpr double mpp = 0.002;
const QRectF frame(0, 0, 3840, 2160);

/// Resident memory of this process, in KiB.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

/// Bytes the program holds on the heap now, in KiB, where the allocator says so.
long heapKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return -1;
#endif
}

QString dayKey(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

/// The medals the earning rules give for a history of day totals, walked day by
/// day as the rules read; the anniversary counts once now has reached it.
QMap<QString, QString> expectedMedals(const QMap<QString, double>& days, const QDateTime& now)
{
    QMap<QString, QString> out;
    const auto award = [&out](const char* id, const QString& key) {
        if (!out.contains(QLatin1String(id)))
            out.insert(QLatin1String(id), key);
    };
    const std::pair<const char*, double> distance[] = {
        {"eiffel", 330},     {"burj", 828},     {"km1", 1000},     {"k5", 5000},
        {"everest", 8849},   {"k10", 10000},    {"half", 21097.5}, {"channel", 33000},
        {"marathon", 42195}, {"space", 100000}, {"iss", 400000},   {"moon", 384400000},
    };
    const std::pair<const char*, int> streaks[] = {
        {"s7", 7}, {"s30", 30}, {"s100", 100}, {"s200", 200}, {"s365", 365}};
    const auto metres = [&days](const QDate& d) { return days.value(dayKey(d), 0); };

    double total = 0, best = 0;
    int activeDays = 0, streak = 0;
    QDate lastActive;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        const QString& key = it.key();
        const double v = it.value();
        const QDate d = QDate::fromString(key, Qt::ISODate);
        total += v;
        for (const auto& [id, threshold] : distance) {
            if (total >= threshold)
                award(id, key);
        }
        if (v >= 1000)
            award("day1", key);
        if (v >= 2000)
            award("day2", key);
        if (v >= 5000)
            award("day5", key);
        if (activeDays >= 3 && best >= 100 && v > best)
            award("pr", key);
        double sum = 0;
        int n = 0;
        for (int back = 1; back <= 30; ++back) {
            const auto found = days.constFind(dayKey(d.addDays(-back)));
            if (found != days.cend()) {
                sum += found.value();
                ++n;
            }
        }
        if (n >= 7 && sum > 0 && v > sum / n * 1.5)
            award("avg", key);
        if (v >= 100) {
            streak = (lastActive.isValid() && lastActive.daysTo(d) == 1) ? streak + 1 : 1;
            lastActive = d;
            ++activeDays;
            for (const auto& [id, length] : streaks) {
                if (streak >= length)
                    award(id, key);
            }
        }
        if (d.dayOfWeek() == Qt::Sunday) {
            bool all = true;
            for (int back = 0; back < 7; ++back)
                all = all && metres(d.addDays(-back)) >= 100;
            if (all)
                award("week", key);
            const double weekend = metres(d) + metres(d.addDays(-1));
            double weekdays = 0;
            for (int back = 2; back < 7; ++back)
                weekdays += metres(d.addDays(-back));
            if (weekdays >= 500 && weekend * 0.5 > weekdays / 5)
                award("work", key);
        }
        if (key.endsWith(QLatin1String("-01-01")) && v >= 10)
            award("ny", key);
        if (key.endsWith(QLatin1String("-03-14")) && v >= 3140)
            award("pi", key);
        best = std::max(best, v);
    }
    if (!days.isEmpty()) {
        const QDate anniversary = QDate::fromString(days.firstKey(), Qt::ISODate).addYears(1);
        if (anniversary.startOfDay(zone) <= now)
            award("anniv", dayKey(anniversary));
    }
    return out;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;
    MemoryDefaults defaults;
    FakeScreens screens;
    FakePointer pointer{clock};
    FakePower power;
    std::unique_ptr<App> app;
    std::mt19937_64 rng{20261216};

    // What the test itself knows of the history it fed.
    double fed = 0;
    std::optional<QPointF> last;
    /// The working day as the rule names it: moved on by a pause of more than
    /// three hours between bookings, and by every wake.
    QDateTime modelDay;
    QDateTime modelLastBooking;
    QMap<QString, double> modelDays;
    QMap<QString, HourSlots> modelHours;
    /// The first day on which early (0-4 h) or dawn (4-6 h) hours reached 10 m.
    QString modelOwl, modelLark;

    double nextTick = 0;
    long minutes = 0;
    long events = 0;
    QMap<QString, int> shownPerDay;
    int shown = 0;
    int switches = 0;
    /// The interface language when the waiting remark was picked.
    bool pickedRU = false;
    std::size_t maxHours = 0, maxSamples = 0;

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    bool chance(double p) { return uniform(0, 1) < p; }

    /// Advances both clocks by dt while awake, running the minute's chores whenever
    /// a minute has passed, as the timer does.
    void awake(double dt)
    {
        const double until = clock.up + dt;
        while (nextTick <= until) {
            clock.advance(nextTick - clock.up);
            if (app->live.waiting())
                app->live.poll();
            const bool had = app->live.pending.has_value();
            app->housekeeping();
            if (!had && app->live.pending)
                pickedRU = isRU(defaults);
            ++minutes;
            nextTick += 60;
            maxHours = std::max(maxHours, std::size_t(app->store.hours.size()));
            maxSamples = std::max(maxSamples, app->live.samples.size());
            QVERIFY(app->live.shownToday() <= LiveCursor::maxPerDay);
        }
        clock.advance(until - clock.up);
    }

    void book(double metres)
    {
        const QDateTime now = clock.now();
        if (double(modelLastBooking.msecsTo(now)) / 1000 > 10800)
            modelDay = now;
        modelLastBooking = now;
        const QDateTime local = now.toTimeZone(zone);
        const QDate day = modelDay.toTimeZone(zone).date();
        const QString key = dayKey(day);
        const int slot = local.date() == day ? local.time().hour() : 23;
        modelDays[key] += metres;
        HourSlots& h = modelHours[key];
        const bool owlBefore = h[0] + h[1] + h[2] + h[3] >= 10;
        const bool larkBefore = h[4] + h[5] >= 10;
        h[size_t(slot)] += metres;
        if (!owlBefore && h[0] + h[1] + h[2] + h[3] >= 10 && modelOwl.isEmpty())
            modelOwl = key;
        if (!larkBefore && h[4] + h[5] >= 10 && modelLark.isEmpty())
            modelLark = key;
    }

    /// Works the mouse for a stretch: an event every few seconds, to a point
    /// within reach of the last one.
    void work(double seconds, double reach)
    {
        for (double t = 0; t < seconds && !QTest::currentTestFailed();) {
            const double gap = uniform(2, 6);
            awake(gap);
            t += gap;
            if (app->live.waiting())
                app->live.poll();
            const QPointF from = last.value_or(frame.center());
            const QPointF p(std::clamp(from.x() + uniform(-reach, reach), 0.0, frame.width() - 1),
                            std::clamp(from.y() + uniform(-reach, reach), 1.0, frame.height() - 1));
            if (last) {
                const double d = std::hypot(p.x() - last->x(), p.y() - last->y()) * mpp;
                fed += d;
                if (d > 0)
                    book(d);
            }
            last = p;
            pointer.move(p);
            ++events;
        }
    }

    void sleepUntil(const QDateTime& wake)
    {
        power.sleep();
        clock.wall = wake; // uptime stands still while asleep
        power.wake();
        modelDay = clock.now();
    }

    /// One sitting: the machine wakes, the mouse works in stretches with short
    /// pauses (now and then one long enough to start a new stretch of activity).
    void session(double reach)
    {
        const int stretches = 1 + int(uniform(0, 4));
        for (int i = 0; i < stretches && !QTest::currentTestFailed(); ++i) {
            work(uniform(1, 6) * 60, reach);
            if (chance(0.1)) {
                app->toggleLang();
                ++switches;
            }
            awake((chance(0.1) ? uniform(5, 7) : uniform(0.2, 3)) * 60);
        }
    }

    /// A day: a few sittings at random hours with the machine asleep in between;
    /// now and then one in the small hours, one at dawn, one that runs on past
    /// midnight, or a machine left on for hours without a movement.
    void day(const QDate& date)
    {
        if (chance(0.08))
            return; // a day off: the machine sleeps through it
        const double reach = uniform(0.1, 1.0) * frame.width();
        QList<QDateTime> starts;
        if (chance(0.03))
            starts << QDateTime(date, QTime(1, 0), zone).addSecs(qint64(uniform(0, 7200)));
        if (chance(0.04))
            starts << QDateTime(date, QTime(4, 30), zone);
        const int sittings = 1 + int(uniform(0, 3));
        for (int i = 0; i < sittings; ++i)
            starts << QDateTime(date, QTime(8, 0), zone).addSecs(qint64(uniform(0, 12 * 3600)));
        const bool late = chance(0.08);
        if (late)
            starts << QDateTime(date, QTime(23, 40), zone).addSecs(qint64(uniform(0, 900)));
        std::sort(starts.begin(), starts.end());
        for (const QDateTime& at : starts) {
            if (QTest::currentTestFailed())
                return;
            if (clock.now() < at)
                sleepUntil(at);
            session(reach);
            if (chance(0.02)) {
                // Left on: three hours and more without a movement end the working day.
                awake(uniform(175, 190) * 60);
                work(60, reach);
            }
        }
        if (late && chance(0.6)) {
            // Past midnight and left on: back after about three hours, either
            // still on the evening's working day or on a new one.
            awake(uniform(150, 210) * 60);
            work(120, reach);
        }
    }

private Q_SLOTS:
    void year()
    {
        defaults.values.insert("lang", "en");
        defaults.values.insert("updateHost", ""); // no network in a soak
        screens.list = {{frame, 7680}};
        clock.wall = QDateTime(QDate(2024, 12, 31), QTime(7, 0), zone);
        clock.up = 5000;
        app = std::make_unique<App>(Platform{clock, defaults, screens, pointer, power}, zone,
                                    dir.filePath(QStringLiteral("history.json")),
                                    LoginItem(dir.filePath(QStringLiteral("autostart/r.desktop")),
                                              QStringLiteral("/usr/bin/roamwise")));
        connect(&app->live, &LiveCursor::showRequested, this, [this](const QString& text) {
            ++shown;
            ++shownPerDay[app->store.key(app->store.workingDate())];
            // The remark speaks the language of the moment it was picked.
            const bool cyrillic = text.contains(QRegularExpression(QStringLiteral("[а-яА-Я]")));
            QVERIFY2(cyrillic == pickedRU, qPrintable(text));
        });
        app->start();
        modelDay = modelLastBooking = clock.now();
        nextTick = clock.up + 60;

        long rssMonth1 = -1, rssMonth12 = -1, heapMonth1 = -1, heapMonth12 = -1;
        std::size_t daysMonth1 = 0;
        const QDate first = clock.now().toTimeZone(zone).date();
        const QDate stop = first.addDays(367);
        for (QDate d = first; d < stop && !QTest::currentTestFailed(); d = d.addDays(1)) {
            day(d);
            if (first.daysTo(d) == 30) {
                rssMonth1 = residentKiB();
                heapMonth1 = heapKiB();
                daysMonth1 = std::size_t(app->store.days.size());
            }
            if (first.daysTo(d) == 365) {
                rssMonth12 = residentKiB();
                heapMonth12 = heapKiB();
            }
            // The event loop runs between sittings: whatever was posted is delivered.
            QCoreApplication::sendPostedEvents();
        }
        QVERIFY(!QTest::currentTestFailed());
        awake(120);
        app->willTerminate();

        qInfo("%ld pointer events, %ld minute ticks, %d language switches, %d remarks shown",
              events, minutes, switches, shown);
        qInfo("resident memory: month 1 %ld KiB (%zu days), month 12 %ld KiB (%lld days), "
              "ratio %.2f",
              rssMonth1, daysMonth1, rssMonth12, qint64(app->store.days.size()),
              double(rssMonth12) / double(rssMonth1));
        qInfo("live heap: month 1 %ld KiB, month 12 %ld KiB", heapMonth1, heapMonth12);

        // Every metre fed is booked, to the day the working-day rule names.
        const Store& store = app->store;
        double booked = store.pending;
        for (const double m : store.days)
            booked += m;
        qInfo("fed %.3f m, booked %.3f m", fed, booked);
        QVERIFY(std::abs(booked - fed) <= 1e-9 * fed);
        QCOMPARE(store.days.keys(), modelDays.keys());
        for (auto it = modelDays.cbegin(); it != modelDays.cend(); ++it)
            QVERIFY2(std::abs(store.days.value(it.key()) - it.value()) <= 1e-9 * it.value(),
                     qPrintable(it.key()));
        QCOMPARE(defaults.disk.value("metersByDay").toObject().size(), modelDays.size());

        // The hour table holds the working day and the day before, as kept.
        QVERIFY(maxHours <= 2);
        QVERIFY(defaults.disk.value("metersByHour").toObject().size() <= 2);
        for (auto it = store.hours.cbegin(); it != store.hours.cend(); ++it) {
            for (int h = 0; h < 24; ++h)
                QVERIFY2(std::abs(it.value()[size_t(h)] - modelHours[it.key()][size_t(h)]) <= 1e-6,
                         qPrintable(it.key()));
        }
        // A reading a minute over a little more than an hour.
        QVERIFY2(maxSamples <= 64, qPrintable(QString::number(maxSamples)));

        // The medals are the rules' for this history, each on its day.
        QMap<QString, QString> expected = expectedMedals(modelDays, clock.now());
        if (!modelOwl.isEmpty())
            expected.insert("owl", modelOwl);
        if (!modelLark.isEmpty())
            expected.insert("lark", modelLark);
        QStringList got, want;
        for (auto it = app->achievements.earned.cbegin(); it != app->achievements.earned.cend();
             ++it)
            got << it.key() + '=' + it.value();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            want << it.key() + '=' + it.value();
        qInfo("medals: %lld earned, %lld expected: %s", qint64(got.size()), qint64(want.size()),
              qPrintable(want.join(' ')));
        QCOMPARE(got, want);
        QCOMPARE(defaults.disk.value("achievementsEarned").toObject().size(), expected.size());

        // Remarks: some, and never more than the day's ration.
        QVERIFY(shown > 0);
        for (auto it = shownPerDay.cbegin(); it != shownPerDay.cend(); ++it)
            QVERIFY2(it.value() <= LiveCursor::maxPerDay, qPrintable(it.key()));

        // The settings hold a fixed set of entries, not one per day or per remark.
        static const QRegularExpression allowed(QStringLiteral(
            "^(lang|updateHost|metersByDay|metersByHour|achievementsEarned|loginItemAutoSet|"
            "NSStatusItem Preferred Position RoamwiseItem|liveLastSeen|liveLastShown|"
            "liveShownDay|liveShownCount|live\\.firstDone|live\\.(wrap|midnight|sleep|beat|hot|"
            "double|pause4|stretch2|weekend|bored|calm))$"));
        for (const QString& key : defaults.values.keys())
            QVERIFY2(allowed.match(key).hasMatch(), qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
