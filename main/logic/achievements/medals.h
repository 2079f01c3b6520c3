#pragma once

#include <QString>

#include <array>

/// The five medal families. The artwork picks shape and colours by kind, and the
/// All tab shows a special medal's note where the others show their date.
enum class MedalKind { distance, daily, streak, time, special };

/// Every kind, in declaration order.
inline constexpr std::array<MedalKind, 5> allMedalKinds{
    MedalKind::distance, MedalKind::daily, MedalKind::streak, MedalKind::time, MedalKind::special};

/// One medal as it is shown: the texts of its face and card in both languages.
/// When it is earned is the business of Achievements, not of this record.
struct MedalDef
{
    /// Identity everywhere: the key of the earned table and of every list of medals.
    QString id;
    MedalKind kind = MedalKind::distance;
    /// The large text on the medal face.
    QString valueRU;
    QString valueEN;
    /// The small text beside the value.
    QString unitRU;
    QString unitEN;
    /// The medal's name on its card.
    QString titleRU;
    QString titleEN;
    /// Point size of the value on a 96-point medal; long values get less.
    double fontSize = 27;

    bool operator==(const MedalDef&) const = default;
};

/// The number of medals in the catalogue.
inline constexpr std::size_t medalCount = 29;

/// The catalogue, built on first use and never changed. Its order is the order in
/// which lists show medals and a celebration reveals them.
const std::array<MedalDef, medalCount>& allMedals();

/// The catalogue's record for id, or nullptr: ids some other build left in the
/// earned table, and the Today tab's transient "today" record, are not medals.
const MedalDef* findMedal(const QString& id);

/// id's position in allMedals(), or -1.
int medalIndex(const QString& id);
