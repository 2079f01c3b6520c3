#include "achievements.h"

#include "logic/language/language.h"
#include "logic/stats/datetext.h"
#include "logic/store/store.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

/// A day of at least this many metres keeps a streak going and counts as active.
constexpr double activeMetres = 100;
/// The average rule looks this many days back.
constexpr qint64 averageWindow = 30;
/// ... and needs this many recorded days among them.
constexpr int averageMinDays = 7;

/// Cumulative metres over the whole history, checked in this order.
struct DistanceRow
{
    QStringView id;
    double metres;
};
constexpr std::array<DistanceRow, 12> distanceRows{{
    {u"eiffel", 330},
    {u"burj", 828},
    {u"km1", 1000},
    {u"k5", 5000},
    {u"everest", 8849},
    {u"k10", 10000},
    {u"half", 21097.5},
    {u"channel", 33000},
    {u"marathon", 42195},
    {u"space", 100000},
    {u"iss", 400000},
    {u"moon", 384400000},
}};

/// Consecutive active days.
struct StreakRow
{
    QStringView id;
    int days;
};
constexpr std::array<StreakRow, 5> streakRows{{
    {u"s7", 7},
    {u"s30", 30},
    {u"s100", 100},
    {u"s200", 200},
    {u"s365", 365},
}};

/// Catalogue positions of the medals the rules award, looked up once.
struct RuleMedals
{
    std::array<int, distanceRows.size()> distance{};
    std::array<int, streakRows.size()> streak{};
    int day1, day2, day5, pr, avg, week, work, ny, pi, anniv, owl, lark;

    static const RuleMedals& get()
    {
        static const RuleMedals medals = [] {
            const auto at = [](QStringView id) {
                const int i = medalIndex(id.toString());
                Q_ASSERT(i >= 0);
                return i;
            };
            RuleMedals r{};
            for (std::size_t i = 0; i < distanceRows.size(); ++i)
                r.distance[i] = at(distanceRows[i].id);
            for (std::size_t i = 0; i < streakRows.size(); ++i)
                r.streak[i] = at(streakRows[i].id);
            r.day1 = at(u"day1");
            r.day2 = at(u"day2");
            r.day5 = at(u"day5");
            r.pr = at(u"pr");
            r.avg = at(u"avg");
            r.week = at(u"week");
            r.work = at(u"work");
            r.ny = at(u"ny");
            r.pi = at(u"pi");
            r.anniv = at(u"anniv");
            r.owl = at(u"owl");
            r.lark = at(u"lark");
            return r;
        }();
        return medals;
    }
};

QString dayKey(const QDate& day)
{
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

constexpr bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

/// The Julian day number of a Gregorian date from year 1 on, as QDate counts days,
/// by the usual days-from-civil arithmetic (years starting in March, so the leap
/// day comes last). QDate's own constructor costs more than the whole of a rule.
constexpr qint64 julianDay(int y, int m, int d)
{
    if (m <= 2)
        --y;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra + 1721120;
}
static_assert(julianDay(1970, 1, 1) == 2440588);
static_assert(julianDay(2000, 2, 29) == 2451604);
static_assert(julianDay(1, 1, 1) == 1721426);

/// Day numbers are Monday 0 modulo 7, as in QDate::dayOfWeek.
constexpr bool isSunday(qint64 julian)
{
    return ((julian % 7) + 7) % 7 == 6;
}
static_assert(isSunday(julianDay(2025, 6, 15)) && !isSunday(julianDay(2025, 6, 14)));

/// A key as the store writes it: "yyyy-MM-dd", year 1 to 9999, a real date.
struct PlainKey
{
    qint64 day;
    int month;
    int dayOfMonth;
};

/// The date of a key written as the store writes keys, read straight from its
/// digits: the day Store::date names for it. Nothing for any other text, which
/// then goes through Store::date itself.
std::optional<PlainKey> plainKey(QStringView key)
{
    if (key.size() != 10 || key[4] != u'-' || key[7] != u'-')
        return std::nullopt;
    // A number of decimal digits, or -1 when any of them is none.
    const auto number = [&key](qsizetype from, qsizetype count) {
        int n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const unsigned digit = unsigned(key[i].unicode()) - u'0';
            if (digit > 9)
                return -1;
            n = n * 10 + int(digit);
        }
        return n;
    };
    const int y = number(0, 4);
    const int m = number(5, 2);
    const int d = number(8, 2);
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > monthDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0))
        return std::nullopt;
    const PlainKey plain{julianDay(y, m, d), m, d};
    Q_ASSERT(plain.day == QDate(y, m, d).toJulianDay());
    return plain;
}

/// One entry of the day table whose key is the one the store would write for its
/// day: the entries that a lookup by a day's key finds.
struct Recorded
{
    qint64 day;
    double metres;
    bool operator<(const Recorded& other) const { return day < other.day; }
};

/// One entry of the day table, in key order, as the walk needs it.
struct WalkDay
{
    const QString* key;
    double metres;
    /// Julian day number of the day the key names; -1 when it names none.
    qint64 day;
    /// recorded[0, before) are the entries of earlier days.
    qsizetype before;
    /// The key is written as the store writes keys.
    bool plain;
    /// The key ends with "-01-01" or "-03-14".
    bool newYear;
    bool piDay;
};

/// Reads every key of the day table once, in key order.
class DayTable
{
public:
    explicit DayTable(const Store& store)
    {
        const QMap<QString, double>& days = store.days;
        // Sized once and filled in place: growing them entry by entry costs more
        // than reading the entries.
        walk.resize(size_t(days.size()));
        recorded.resize(size_t(days.size()));
        for (auto it = days.cbegin(); it != days.cend(); ++it)
            read(it.key(), it.value(), store);
        walk.resize(m_walked);
        recorded.resize(m_recorded);
        // Plain keys sort as dates because they are zero-padded, so for them the
        // entries read so far are the earlier days. Keys past the year 9999 break
        // that order, and odd keys ("2025-6-7" after "2025-06-08") stand anywhere
        // in it: for those the earlier days are searched for.
        const bool resorted = !std::is_sorted(recorded.begin(), recorded.end());
        if (resorted)
            std::sort(recorded.begin(), recorded.end());
        for (WalkDay& w : walk) {
            if (resorted || !w.plain)
                w.before = std::lower_bound(recorded.begin(), recorded.end(), Recorded{w.day, 0}) -
                           recorded.begin();
        }
    }

    std::vector<WalkDay> walk;
    std::vector<Recorded> recorded;

private:
    void read(const QString& key, double metres, const Store& store)
    {
        const auto before = qsizetype(m_recorded);
        if (const auto plain = plainKey(key)) {
            walk[m_walked++] = {&key,
                                metres,
                                plain->day,
                                before,
                                true,
                                plain->month == 1 && plain->dayOfMonth == 1,
                                plain->month == 3 && plain->dayOfMonth == 14};
            recorded[m_recorded++] = {plain->day, metres};
            return;
        }
        // Odd keys ("2025-3-7", "2025-02-30", years past 9999) keep whatever reading
        // the store gives them; a moment Qt cannot represent names no day.
        const auto start = store.date(key);
        const QDate date =
            (start && start->isValid()) ? start->toTimeZone(store.cal).date() : QDate();
        walk[m_walked++] = {&key,
                            metres,
                            date.isValid() ? date.toJulianDay() : -1,
                            before,
                            false,
                            key.endsWith(QLatin1String("-01-01")),
                            key.endsWith(QLatin1String("-03-14"))};
        // A rule that looks up "the day before" builds that day's key, so it only
        // finds entries whose key is written exactly that way.
        if (date.isValid() && dayKey(date) == key)
            recorded[m_recorded++] = {date.toJulianDay(), metres};
    }

    std::size_t m_walked = 0;
    std::size_t m_recorded = 0;
};

/// Bit i set for every i in [0, n) whose medal rows[i] names is not held yet.
template<typename Rows>
std::uint32_t openRows(const Rows& rows, const std::array<int, std::tuple_size_v<Rows>>& medals,
                       const std::bitset<medalCount>& held)
{
    std::uint32_t open = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!held[size_t(medals[i])])
            open |= 1u << i;
    }
    return open;
}

} // namespace

Achievements::Achievements(const Clock& clock, Defaults& defaults, Store& store)
    : m_clock(clock), m_defaults(defaults), m_store(store)
{
    reload();
}

void Achievements::reload()
{
    earned.clear();
    const QJsonValue stored = m_defaults.value(eKey);
    if (stored.isObject()) {
        const QJsonObject object = stored.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString()) {
                earned.clear();
                break;
            }
            earned.insert(it.key(), it.value().toString());
        }
    }
    seen.clear();
    for (const QJsonValue id : m_defaults.value(sKey).toArray()) {
        if (!id.isString()) {
            seen.clear();
            break;
        }
        seen.insert(id.toString());
    }
}

void Achievements::award(const QString& id, const QString& date)
{
    if (earned.contains(id))
        return;
    earned.insert(id, date);
    changed = true;
}

void Achievements::evaluate()
{
    m_store.commit();
    // Nothing recorded, or a first day that names no date: there is no history to
    // judge, and the hour table alone earns nothing either.
    if (m_store.days.isEmpty())
        return;
    const DayTable table(m_store);
    const std::vector<WalkDay>& walk = table.walk;
    const std::vector<Recorded>& recorded = table.recorded;
    if (walk.front().day < 0)
        return;

    const RuleMedals& rule = RuleMedals::get();
    // Medals already held are skipped cheaply; a new award sets its bit, so the
    // first day a rule holds keeps the medal, as award() would.
    std::bitset<medalCount> held;
    for (std::size_t i = 0; i < medalCount; ++i)
        held[i] = earned.contains(allMedals()[i].id);
    const auto give = [&](int medal, const QString& key) {
        if (held[size_t(medal)])
            return;
        held[size_t(medal)] = true;
        award(allMedals()[size_t(medal)].id, key);
    };
    std::uint32_t openDistance = openRows(distanceRows, rule.distance, held);
    std::uint32_t openStreak = openRows(streakRows, rule.streak, held);

    double total = 0;
    double best = 0;
    int activeDays = 0;
    int streak = 0;
    std::optional<qint64> lastActive;

    for (const WalkDay& w : walk) {
        if (w.day < 0)
            continue;
        const QString& key = *w.key;
        const double v = w.metres;
        const qint64 d = w.day;

        total += v;
        for (std::uint32_t open = openDistance; open; open &= open - 1) {
            const auto i = size_t(std::countr_zero(open));
            if (total >= distanceRows[i].metres) {
                give(rule.distance[i], key);
                openDistance &= ~(1u << i);
            }
        }

        if (v >= 1000)
            give(rule.day1, key);
        if (v >= 2000)
            give(rule.day2, key);
        if (v >= 5000)
            give(rule.day5, key);

        if (activeDays >= 3 && best >= activeMetres && v > best)
            give(rule.pr, key);

        if (!held[size_t(rule.avg)]) {
            // Newest first, d - 1 back to d - 30, so the sum is the same to the last
            // bit as one made day by day.
            double sum = 0;
            int n = 0;
            for (qsizetype i = w.before - 1; i >= 0 && recorded[size_t(i)].day >= d - averageWindow;
                 --i) {
                sum += recorded[size_t(i)].metres;
                ++n;
            }
            if (n >= averageMinDays && sum > 0 && v > (sum / n) * 1.5)
                give(rule.avg, key);
        }

        if (v >= activeMetres) {
            streak = (lastActive && d - *lastActive == 1) ? streak + 1 : 1;
            lastActive = d;
            ++activeDays;
            for (std::uint32_t open = openStreak; open; open &= open - 1) {
                const auto i = size_t(std::countr_zero(open));
                if (streak >= streakRows[i].days) {
                    give(rule.streak[i], key);
                    openStreak &= ~(1u << i);
                }
            }
        }

        if (isSunday(d) && !(held[size_t(rule.week)] && held[size_t(rule.work)])) {
            // back[i]: metres of d - i; a day without an entry counts 0.
            std::array<double, 7> back{};
            qsizetype i = w.before;
            if (i < qsizetype(recorded.size()) && recorded[size_t(i)].day == d)
                ++i;
            for (--i; i >= 0 && recorded[size_t(i)].day >= d - 6; --i) {
                Q_ASSERT(recorded[size_t(i)].day <= d);
                back[size_t(d - recorded[size_t(i)].day)] = recorded[size_t(i)].metres;
            }
            if (std::all_of(back.begin(), back.end(), [](double m) { return m >= activeMetres; }))
                give(rule.week, key);
            const double weekend = back[0] + back[1];
            const double weekdays = back[2] + back[3] + back[4] + back[5] + back[6];
            if (weekdays >= 500 && weekend * 0.5 > weekdays / 5)
                give(rule.work, key);
        }

        if (w.newYear && v >= 10)
            give(rule.ny, key);
        if (w.piDay && v >= 3140)
            give(rule.pi, key);

        best = std::max(best, v);
    }

    // The anniversary is the first day's date a year on, from its first moment,
    // whether or not anything was recorded on it.
    const QDate anniversary = QDate::fromJulianDay(walk.front().day).addYears(1);
    if (anniversary.isValid()) {
        const QDateTime start = anniversary.startOfDay(m_store.cal);
        if (start.isValid() && !(m_clock.now() < start))
            give(rule.anniv, m_store.key(start));
    }

    // The store keeps hours only for the working day and the day before, so these
    // are today's and yesterday's; the earlier key wins when both qualify.
    for (auto it = m_store.hours.cbegin(); it != m_store.hours.cend(); ++it) {
        const HourSlots& h = it.value();
        if (h[0] + h[1] + h[2] + h[3] >= 10)
            give(rule.owl, it.key());
        if (h[4] + h[5] >= 10)
            give(rule.lark, it.key());
    }

    if (changed) {
        QJsonObject object;
        for (auto it = earned.cbegin(); it != earned.cend(); ++it)
            object.insert(it.key(), it.value());
        m_defaults.setValue(eKey, object);
        m_defaults.flush();
        changed = false;
    }
}

int Achievements::todayCount() const
{
    const QString today = m_store.key(m_store.dayDate);
    return int(std::count(earned.cbegin(), earned.cend(), today));
}

QSet<QString> Achievements::unseenIDs() const
{
    QSet<QString> ids;
    for (auto it = earned.cbegin(); it != earned.cend(); ++it) {
        if (!seen.contains(it.key()))
            ids.insert(it.key());
    }
    return ids;
}

void Achievements::markAllSeen()
{
    if (unseenIDs().isEmpty())
        return;
    seen.clear();
    QJsonArray list;
    for (auto it = earned.cbegin(); it != earned.cend(); ++it) {
        seen.insert(it.key());
        list.append(it.key());
    }
    m_defaults.setValue(sKey, list);
    m_defaults.flush();
}

QString specialNote(const QString& id, const Defaults& defaults)
{
    const bool ru = isRU(defaults);
    if (id == u"ny")
        return ru ? QStringLiteral("Курсор двигался 1 января")
                  : QStringLiteral("Moved on January 1");
    if (id == u"pi")
        return ru ? QStringLiteral("3,14 км 14 марта") : QStringLiteral("3.14 km on March 14");
    if (id == u"anniv")
        return ru ? QStringLiteral("Год с Roamwise") : QStringLiteral("A year with Roamwise");
    return QString();
}

QString earnedDateText(const QString& key, const Store& store, const Defaults& defaults)
{
    const auto date = store.date(key);
    if (!date || !date->isValid())
        return key;
    const bool ru = isRU(defaults);
    return DateTexts(ru, store.cal)
        .df(ru ? QStringLiteral("d MMM y") : QStringLiteral("MMM d, y"), *date);
}
