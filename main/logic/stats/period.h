#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

/// The spans the chart can show, in the order of the period picker.
enum class Period { day, week, month, half, year };

/// Every period, in declaration (and picker) order.
inline constexpr std::array<Period, 5> allPeriods{Period::day, Period::week, Period::month,
                                                  Period::half, Period::year};

/// The period's raw value: "day", "week", "month", "half" or "year".
QString rawValue(Period period);
/// The period whose raw value is raw, or nothing for any other text.
std::optional<Period> periodFromRawValue(QStringView raw);
/// The short text of the period picker, in Russian or English.
QString label(Period period, bool ru);
/// The period as a whole word ("Half-year", "Полгода"), as assistive tools read
/// the picker's segment.
QString fullName(Period period, bool ru);
