#pragma once

#include "datetext.h"
#include "logic/store/exchange.h"
#include "period.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

class Defaults;
class Store;

/// A calendar component: the span of one bar, or the step between axis marks.
enum class TimeUnit { hour, day, weekOfYear, month };

/// The user's current calendar: Gregorian in a time zone, with weeks that start
/// on the locale's first weekday. Summaries do their date arithmetic in it, not in
/// the store's calendar.
struct UserCalendar
{
    QTimeZone zone;
    Qt::DayOfWeek firstWeekday = Qt::Monday;

    /// The desktop's at this moment: the system time zone (or, where Qt cannot
    /// read it, the C library's present offset) and the system locale's first
    /// weekday. Ask again for every summary, so a change of either shows.
    static UserCalendar system();
};

/// One bar of the chart: kilometres of an hour or a day, or the average per day of
/// a week or a month.
class Bar
{
public:
    Bar(QDateTime date, double km) : m_date(std::move(date)), m_km(km) {}

    /// Start of the span the bar covers; also its identity.
    const QDateTime& date() const { return m_date; }
    double km() const { return m_km; }

private:
    QDateTime m_date;
    double m_km;
};

/// Everything the chart shows for one period. Made only by summarize() and never
/// changed after.
class Summary
{
public:
    /// Oldest first.
    const QList<Bar>& bars() const { return m_bars; }
    /// The span of one bar.
    TimeUnit unit() const { return m_unit; }
    /// Caption above the figure: "TOTAL" for a day, "AVERAGE" otherwise.
    const QString& headline() const { return m_headline; }
    /// The figure in km: the day's total, or the average per day of the span.
    double value() const { return m_value; }
    /// The day or the days the summary covers, as text.
    const QString& range() const { return m_range; }
    /// Axis marks step by axisCount() of this component.
    TimeUnit axisStride() const { return m_axisStride; }
    int axisCount() const { return m_axisCount; }
    /// How each axis mark prints its date (DateTexts::axisLabel).
    AxisFormat axisFormat() const { return m_axisFormat; }

private:
    Summary() = default;
    friend Summary summarize(Period, Store&, const Defaults&, const UserCalendar&, const History*);

    QList<Bar> m_bars;
    TimeUnit m_unit = TimeUnit::day;
    QString m_headline;
    double m_value = 0;
    QString m_range;
    TimeUnit m_axisStride = TimeUnit::day;
    int m_axisCount = 1;
    AxisFormat m_axisFormat = AxisFormat::dayDigits;
};

/// The summary of period at the store's present moment. Books the store's pending
/// distance first, so the figures include it. "Today" is the working day, which
/// after midnight may still be yesterday; averages count only the days from the
/// first recorded one up to today, and a day without an entry as 0. Texts are in
/// the interface language of this moment (isRU of defaults). With others (other
/// computers' histories, added up), each day and hour is the store's plus theirs.
Summary summarize(Period period, Store& store, const Defaults& defaults,
                  const UserCalendar& calendar, const History* others = nullptr);
