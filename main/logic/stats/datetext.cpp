#include "datetext.h"

#include <memory>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

/// ICU's zone of the same name, or, where ICU does not know the name (Qt also
/// reads POSIX rules and offset zones like "UTC+05:00"), a fixed zone with the
/// offset in force at date, which prints that one moment exactly as Qt sees it.
icu::TimeZone* icuZone(const QTimeZone& zone, const QDateTime& date)
{
    const QByteArray id = zone.id();
    std::unique_ptr<icu::TimeZone> known(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    if (known && *known != icu::TimeZone::getUnknown())
        return known.release();
    return new icu::SimpleTimeZone(zone.offsetFromUtc(date) * 1000,
                                   icu::UnicodeString::fromUTF8(id.toStdString()));
}

bool sameYear(const QDate& a, const QDate& b)
{
    return a.year() == b.year();
}

bool sameMonth(const QDate& a, const QDate& b)
{
    return sameYear(a, b) && a.month() == b.month();
}

} // namespace

DateTexts::DateTexts(bool ru, QTimeZone zone) : m_ru(ru), m_zone(std::move(zone)) {}

QString DateTexts::df(const QString& pattern, const QDateTime& date) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(toIcu(pattern), icu::Locale(m_ru ? "ru_RU" : "en_US"), status);
    if (U_FAILURE(status))
        return QString();
    format.adoptTimeZone(icuZone(m_zone, date));
    icu::UnicodeString text;
    format.format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString DateTexts::fmtDay(const QDateTime& date) const
{
    if (m_ru)
        return df(QStringLiteral("d MMM y"), date) + QStringLiteral(" г.");
    return df(QStringLiteral("MMM d, y"), date);
}

QString DateTexts::fmtRange(const QDateTime& a, const QDateTime& b) const
{
    const QDate da = a.toTimeZone(m_zone).date();
    const QDate db = b.toTimeZone(m_zone).date();
    if (sameMonth(da, db)) {
        if (m_ru)
            return df(QStringLiteral("d"), a) + u'\u2014' + fmtDay(b);
        return df(QStringLiteral("MMM d"), a) + u'\u2013' + df(QStringLiteral("d, y"), b);
    }
    const QString joiner = QStringLiteral(" \u2013 ");
    if (sameYear(da, db)) {
        const QString from = df(m_ru ? QStringLiteral("d MMM") : QStringLiteral("MMM d"), a);
        return from + joiner + fmtDay(b);
    }
    return fmtDay(a) + joiner + fmtDay(b);
}

QString DateTexts::axisLabel(AxisFormat format, const QDateTime& date) const
{
    // A lone label names its month or weekday on its own, so the stand-alone
    // forms: Russian puts a month inside a date in the genitive ("9 мая") but
    // says it alone in the nominative ("май"). Hours are the locale's own cycle
    // without a day period: "12 6 12 6" in English, "00 06 12 18" in Russian.
    switch (format) {
    case AxisFormat::hourDigits:
        return df(m_ru ? QStringLiteral("HH") : QStringLiteral("h"), date);
    case AxisFormat::abbreviatedWeekday:
        return df(QStringLiteral("ccc"), date);
    case AxisFormat::dayDigits:
        return df(QStringLiteral("d"), date);
    case AxisFormat::abbreviatedMonth:
        return df(QStringLiteral("LLL"), date);
    case AxisFormat::narrowMonth:
        return df(QStringLiteral("LLLLL"), date);
    }
    return QString();
}
