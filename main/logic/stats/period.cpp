/*
 * Maps each period to its stored text and its Russian and English names and back, all from one
 * constant table.
 */
#include "period.h"

namespace {

struct PeriodNames
{
    Period period;
    const char16_t* raw;
    const char16_t* ru;
    const char16_t* en;
    /// The whole word, for assistive tools that read the picker aloud.
    const char16_t* fullRu;
    const char16_t* fullEn;
};

// Rows must stay in the enum's order, because namesOf() uses the period's value as the index:
// Period::half is 3, so it reads the fourth row.
constexpr std::array<PeriodNames, 5> names{{
    {Period::day, u"day", u"ДН", u"D", u"День", u"Day"},
    {Period::week, u"week", u"НЕД", u"W", u"Неделя", u"Week"},
    {Period::month, u"month", u"МЕС", u"M", u"Месяц", u"Month"},
    {Period::half, u"half", u"6 МЕС", u"6M", u"Полгода", u"Half-year"},
    {Period::year, u"year", u"ГОД", u"Y", u"Год", u"Year"},
}};

const PeriodNames& namesOf(Period period)
{
    return names[size_t(period)];
}

} // namespace

QString rawValue(Period period)
{
    return QString::fromUtf16(namesOf(period).raw);
}

std::optional<Period> periodFromRawValue(QStringView raw)
{
    for (const PeriodNames& n : names) {
        // The match is exact and case-sensitive: "week" gives Period::week, while "Week" or an
        // empty text gives nothing.
        if (raw == QStringView(n.raw))
            return n.period;
    }
    return std::nullopt;
}

QString label(Period period, bool ru)
{
    const PeriodNames& n = namesOf(period);
    return QString::fromUtf16(ru ? n.ru : n.en);
}

QString fullName(Period period, bool ru)
{
    const PeriodNames& n = namesOf(period);
    return QString::fromUtf16(ru ? n.fullRu : n.fullEn);
}
