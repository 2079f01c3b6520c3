/*
 * Holds the fixed table of medal texts and the lookups over it. build() makes the records,
 * allMedals() keeps the single copy, and medalIndex() derives a hash from id to position out of
 * that copy. findMedal() goes through the index back to the record, so both lookups agree on what
 * counts as a medal. The table and the hash are built on first use, which lets callers use them
 * without any set-up call.
 */
#include "medals.h"

#include <QHash>

namespace {

// The row order becomes the medal index, so moving a row changes the order of display and reveal.
// The row count has to match medalCount: a surplus row does not compile, while a missing one
// leaves a default record with an empty id at the end.
std::array<MedalDef, medalCount> build()
{
    using K = MedalKind;
    // In each pair the Russian text comes before the English one. Both have the same type, so the
    // compiler does not notice a swap.
    const auto m = [](const char* id, K kind, const char16_t* valueRU, const char16_t* valueEN,
                      const char16_t* unitRU, const char16_t* unitEN, const char16_t* titleRU,
                      const char16_t* titleEN, double fontSize) {
        // The values are matched to MedalDef's fields by position, so a change to the field order
        // there has to be repeated here.
        return MedalDef{QString::fromLatin1(id),
                        kind,
                        QString::fromUtf16(valueRU),
                        QString::fromUtf16(valueEN),
                        QString::fromUtf16(unitRU),
                        QString::fromUtf16(unitEN),
                        QString::fromUtf16(titleRU),
                        QString::fromUtf16(titleEN),
                        fontSize};
    };
    // The faces only show these numbers; the thresholds that earn the medals are
    // Achievements' own and are never read from here.
    return {
        m("eiffel", K::distance, u"330", u"330", u"м", u"m", u"Эйфелева башня", u"Eiffel Tower",
          27),
        m("burj", K::distance, u"828", u"828", u"м", u"m", u"Бурдж-Халифа", u"Burj Khalifa", 27),
        m("km1", K::distance, u"1", u"1", u"км", u"km", u"Первый километр", u"First Kilometer", 27),
        m("k5", K::distance, u"5", u"5", u"км", u"km", u"Паркран", u"Parkrun", 27),
        m("k10", K::distance, u"10", u"10", u"км", u"km", u"Десятка", u"10K", 27),
        m("half", K::distance, u"21,1", u"21.1", u"км", u"km", u"Полумарафон", u"Half Marathon",
          20),
        m("channel", K::distance, u"33", u"33", u"км", u"km", u"Ла-Манш", u"English Channel", 27),
        m("marathon", K::distance, u"42,2", u"42.2", u"км", u"km", u"Марафон", u"Marathon", 20),
        m("everest", K::distance, u"8,85", u"8.85", u"км", u"km", u"Эверест", u"Everest", 20),
        m("space", K::distance, u"100", u"100", u"км", u"km", u"Граница космоса", u"Edge of Space",
          27),
        m("iss", K::distance, u"400", u"400", u"км", u"km", u"Орбита МКС", u"ISS Orbit", 27),
        m("moon", K::distance, u"384 400", u"384,400", u"км", u"km", u"Путь к Луне", u"To the Moon",
          15),
        m("day1", K::daily, u"1", u"1", u"км/день", u"km/day", u"1 км за день", u"1 km a Day", 27),
        m("day2", K::daily, u"2", u"2", u"км/день", u"km/day", u"2 км за день", u"2 km a Day", 27),
        m("day5", K::daily, u"5", u"5", u"км/день", u"km/day", u"Ультра", u"Ultra", 27),
        m("pr", K::daily, u"PR", u"PR", u"рекорд", u"record", u"Личный рекорд", u"Personal Best",
          27),
        m("avg", K::daily, u"+50%", u"+50%", u"к среднему", u"vs. average", u"Выше среднего",
          u"Above Average", 26),
        m("s7", K::streak, u"7", u"7", u"дней", u"days", u"7 дней", u"7 Days", 27),
        m("s30", K::streak, u"30", u"30", u"дней", u"days", u"30 дней", u"30 Days", 27),
        m("s100", K::streak, u"100", u"100", u"дней", u"days", u"100 дней", u"100 Days", 27),
        m("s200", K::streak, u"200", u"200", u"дней", u"days", u"200 дней", u"200 Days", 27),
        m("s365", K::streak, u"365", u"365", u"дней", u"days", u"365 дней", u"365 Days", 27),
        m("lark", K::time, u"6:00", u"6:00", u"до", u"before", u"Жаворонок", u"Early Bird", 20),
        m("owl", K::time, u"0:00", u"0:00", u"после", u"after", u"Сова", u"Night Owl", 20),
        m("work", K::time, u"Сб\u00B7Вс", u"Sa\u00B7Su", u"больше", u"more", u"Трудоголик",
          u"Workaholic", 18),
        m("week", K::time, u"7/7", u"7/7", u"дней", u"days", u"Полная неделя", u"Full Week", 27),
        m("ny", K::special, u"1", u"1", u"янв", u"Jan", u"Новый год", u"New Year", 32),
        m("pi", K::special, u"\u03C0", u"\u03C0", u"3,14 км", u"3.14 km", u"День числа \u03C0",
          u"Pi Day", 39),
        m("anniv", K::special, u"1", u"1", u"год", u"year", u"Годовщина", u"Anniversary", 32),
    };
}

} // namespace

const std::array<MedalDef, medalCount>& allMedals()
{
    // A local static is initialised once, even when several threads make the first call together.
    // Pointers and references into it stay valid until static objects are destroyed at exit.
    static const std::array<MedalDef, medalCount> catalogue = build();
    return catalogue;
}

int medalIndex(const QString& id)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        // Maps each id to its row: "eiffel" gets 0, "burj" 1 and "anniv" 28. Ids must be unique,
        // because a repeated one would keep only its later position.
        for (std::size_t i = 0; i < medalCount; ++i)
            h.insert(allMedals()[i].id, int(i));
        return h;
    }();
    // The default has to be negative, since 0 is a real position.
    return index.value(id, -1);
}

const MedalDef* findMedal(const QString& id)
{
    const int i = medalIndex(id);
    // The sign is tested before the cast, as -1 turned into a size_t would be a huge index.
    return i < 0 ? nullptr : &allMedals()[std::size_t(i)];
}
