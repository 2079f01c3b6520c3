#include "summary.h"

#include "logic/language/language.h"
#include "logic/store/store.h"

#include <QLocale>

#include <algorithm>

namespace {

/// What the averages of one summary share: the store, the span of recorded days
/// and the calendar they step through.
class Averager
{
public:
    Averager(const Store& store, const History* others, const QDateTime& first,
             const QDateTime& today, const QTimeZone& zone)
        : m_store(store), m_others(others), m_first(first), m_today(today), m_zone(zone)
    {}

    /// km per day over the days from `from` to `to`, counting only those from the
    /// first recorded day up to today.
    double operator()(const QDateTime& from, const QDateTime& to) const
    {
        const QDateTime lo = std::max(from, m_first).toTimeZone(m_zone);
        const QDateTime hi = std::min(to, m_today);
        if (hi < lo)
            return 0;
        double sum = 0;
        int count = 0;
        for (QDateTime d = lo; d.isValid() && d <= hi; d = d.addDays(1)) {
            const QString key = m_store.key(d);
            sum += m_store.days.value(key, 0.0) + (m_others ? m_others->days.value(key, 0.0) : 0);
            ++count;
        }
        return count ? sum / count / 1000 : 0;
    }

private:
    const Store& m_store;
    const History* m_others;
    QDateTime m_first;
    QDateTime m_today;
    QTimeZone m_zone;
};

} // namespace

UserCalendar UserCalendar::system()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return UserCalendar{zone.isValid() ? zone
                                       : QTimeZone(QDateTime::currentDateTime().offsetFromUtc()),
                        QLocale::system().firstDayOfWeek()};
}

Summary summarize(Period period, Store& store, const Defaults& defaults,
                  const UserCalendar& calendar, const History* others)
{
    store.commit();
    const bool ru = isRU(defaults);
    const DateTexts texts(ru, calendar.zone);
    const QTimeZone& zone = calendar.zone;

    // The present moment is the store's clock, the one that moves its working day.
    const QDateTime reference = store.workingDate();
    const QDate refDay = reference.toTimeZone(zone).date();
    const QDateTime today = refDay.startOfDay(zone);

    QDateTime first = today;
    if (!store.days.isEmpty()) {
        if (const auto d = store.date(store.days.firstKey()))
            first = *d;
    }
    // Another computer may have begun counting earlier.
    if (others && !others->days.isEmpty()) {
        if (const auto d = store.date(others->days.firstKey()); d && *d < first)
            first = *d;
    }
    const Averager avg(store, others, first, today, zone);
    const auto dayKm = [&store, others](const QString& key) {
        return (store.days.value(key, 0.0) + (others ? others->days.value(key, 0.0) : 0)) / 1000;
    };

    // Bars start where their span does, which is the start of a day rather than
    // midnight in the few zones whose clocks once skipped midnight.
    const auto startOf = [&zone](const QDate& day) { return day.startOfDay(zone); };

    Summary s;
    s.m_headline = ru ? QStringLiteral("В СРЕДНЕМ") : QStringLiteral("AVERAGE");
    switch (period) {
    case Period::day: {
        // Hours are added as elapsed time, as calendars add hours: on the day the
        // clocks change the 24 bars still sit an hour apart, each its own moment,
        // and run an hour past midnight in spring or stop at 22:00 in autumn.
        HourSlots slots = store.hours.value(store.key(reference), HourSlots{});
        if (others) {
            const HourSlots theirs = others->hours.value(store.key(reference), HourSlots{});
            for (size_t i = 0; i < slots.size(); ++i)
                slots[i] += theirs[i];
        }
        for (size_t i = 0; i < slots.size(); ++i)
            s.m_bars.append(Bar(today.addSecs(qint64(i) * 3600), slots[i] / 1000));
        s.m_unit = TimeUnit::hour;
        s.m_headline = ru ? QStringLiteral("ВСЕГО") : QStringLiteral("TOTAL");
        s.m_value =
            (store.today() + (others ? others->days.value(store.key(store.dayDate), 0.0) : 0)) /
            1000;
        s.m_range = texts.fmtDay(today);
        s.m_axisStride = TimeUnit::hour;
        s.m_axisCount = 6;
        s.m_axisFormat = AxisFormat::hourDigits;
        return s;
    }
    case Period::week:
    case Period::month: {
        const int n = period == Period::week ? 7 : 30;
        for (int i = 0; i < n; ++i) {
            const QDateTime date = startOf(refDay.addDays(i - (n - 1)));
            s.m_bars.append(Bar(date, dayKm(store.key(date))));
        }
        s.m_unit = TimeUnit::day;
        s.m_axisStride = TimeUnit::day;
        s.m_axisCount = period == Period::week ? 1 : 7;
        s.m_axisFormat =
            period == Period::week ? AxisFormat::abbreviatedWeekday : AxisFormat::dayDigits;
        break;
    }
    case Period::half: {
        const int back = (refDay.dayOfWeek() - calendar.firstWeekday + 7) % 7;
        const QDate week = refDay.addDays(-back);
        for (int i = 0; i < 26; ++i) {
            const QDate from = week.addDays(qint64(i - 25) * 7);
            s.m_bars.append(Bar(startOf(from), avg(startOf(from), startOf(from.addDays(6)))));
        }
        s.m_unit = TimeUnit::weekOfYear;
        s.m_axisStride = TimeUnit::month;
        s.m_axisCount = 1;
        s.m_axisFormat = AxisFormat::abbreviatedMonth;
        break;
    }
    case Period::year: {
        const QDate month(refDay.year(), refDay.month(), 1);
        for (int i = 0; i < 12; ++i) {
            const QDate from = month.addMonths(i - 11);
            s.m_bars.append(
                Bar(startOf(from), avg(startOf(from), startOf(from.addMonths(1).addDays(-1)))));
        }
        s.m_unit = TimeUnit::month;
        s.m_axisStride = TimeUnit::month;
        s.m_axisCount = 1;
        s.m_axisFormat = AxisFormat::narrowMonth;
        break;
    }
    }

    const QDateTime start = s.m_bars.first().date();
    s.m_value = avg(start, today);
    s.m_range = texts.fmtRange(start, today);
    return s;
}
