#pragma once

/// What a stored or imported distance may be: a finite number of metres, not
/// negative, and no more than a pointer can travel.
///
/// A hand flings a pointer at a few metres of screen a second at the most; 10 m/s
/// would be violent even on a wall of displays. Kept up without a pause that is
/// 864 km a day and 36 km an hour. The bounds leave a margin of more than ten
/// times over either, and 24 of the longest hours still make at most the longest
/// day, so that hours merged into a day never raise it past its own bound.
namespace plausible {

/// 10,000 km.
inline constexpr double maxDayMetres = 10'000'000;
/// A 24th of the longest day: about 417 km.
inline constexpr double maxHourMetres = maxDayMetres / 24;

/// The first day a history may hold: computers count their time from the start
/// of 1970, so no record of a day a pointer moved on reaches before it. With the
/// present day it bounds how many days an import can bring, however long its file.
inline constexpr char firstDay[] = "1970-01-01";

/// NaN and the infinities fail both comparisons or the bound.
constexpr bool day(double metres)
{
    return metres >= 0 && metres <= maxDayMetres;
}
constexpr bool hour(double metres)
{
    return metres >= 0 && metres <= maxHourMetres;
}

} // namespace plausible
