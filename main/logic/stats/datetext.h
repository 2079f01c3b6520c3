#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

/// How a chart axis mark prints its date: exactly one visible field.
enum class AxisFormat {
    hourDigits,         ///< the hour as digits, no AM/PM marker
    abbreviatedWeekday, ///< "Mon", "пн"
    dayDigits,          ///< day of the month as digits
    abbreviatedMonth,   ///< "Jan", "янв."
    narrowMonth,        ///< "J", "Я"
};

/// Dates as text in the interface language, read in one time zone.
///
/// Every text is made by a new ICU formatter for "ru_RU" or "en_US"; nothing is
/// cached, so a change of language shows in the very next text. The zone is
/// the one the caller does its calendar arithmetic in, so a date and its text
/// always name the same day.
class DateTexts
{
public:
    DateTexts(bool ru, QTimeZone zone);

    /// date formatted with an ICU (Unicode) date pattern.
    QString df(const QString& pattern, const QDateTime& date) const;
    /// One day: "Jan 5, 2025", "5 янв. 2025 г.".
    QString fmtDay(const QDateTime& date) const;
    /// The days from a to b: "Jan 5–11, 2025", "Nov 13 – Dec 11, 2025",
    /// "Dec 13, 2024 – Jan 11, 2025".
    QString fmtRange(const QDateTime& a, const QDateTime& b) const;
    /// The label of an axis mark at date.
    QString axisLabel(AxisFormat format, const QDateTime& date) const;

private:
    bool m_ru;
    QTimeZone m_zone;
};
