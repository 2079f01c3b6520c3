/*
 * Backs a dialog in which the user tells how wide a display really is, in Russian or English. A
 * width comes from a typed diagonal or from a card matched on screen; save checks it, hands it to
 * the m_set hook and keeps it only if that succeeds, while reset goes back to what the display
 * reports. Both leave their outcome in m_error and emit changed.
 */
#include "calibrationmodel.h"

#include "logic/tracking/displaysizes.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

CalibrationModel::CalibrationModel(Display display, bool ru, SetWidth set, ResetWidth reset,
                                   QObject* parent)
    : QObject(parent), m_display(std::move(display)), m_ru(ru), m_set(std::move(set)),
      m_reset(std::move(reset))
{}

QString CalibrationModel::title() const
{
    return m_ru ? QStringLiteral("Размер дисплея") : QStringLiteral("Display size");
}

QString CalibrationModel::headline() const
{
    return QStringLiteral("%1 · %2 × %3 %4")
        .arg(m_display.name)
        .arg(qRound64(m_display.frame.width()))
        .arg(qRound64(m_display.frame.height()))
        .arg(m_ru ? QStringLiteral("пикс.") : QStringLiteral("px"));
}

QString CalibrationModel::millimetres(double mm) const
{
    // One decimal is finer than anybody measures a display.
    QString figure = QString::number(std::round(mm * 10) / 10, 'f', 1);
    // QString::number writes a point whatever the locale, so the Russian comma is put in by hand:
    // 344.26 becomes "344,3 мм".
    if (m_ru)
        figure.replace(u'.', u',');
    return figure + (m_ru ? QStringLiteral(" мм") : QStringLiteral(" mm"));
}

QString CalibrationModel::cardLabel() const
{
    return m_ru ? QStringLiteral("85,60 мм") : QStringLiteral("85.60 mm");
}

QString CalibrationModel::status() const
{
    const QString used = millimetres(m_display.usedMm);
    if (m_display.source == QLatin1String("user")) {
        return m_ru ? QStringLiteral("Ширина %1, задана вами").arg(used)
                    : QStringLiteral("%1 wide, as you set it").arg(used);
    }
    if (m_display.source == QLatin1String("reported")) {
        return m_ru ? QStringLiteral("Ширина %1, как сообщает дисплей").arg(used)
                    : QStringLiteral("%1 wide, as the display reports").arg(used);
    }
    // Every source other than "user" and "reported" is worded as a guess.
    return m_ru ? QStringLiteral("Дисплей не сообщает размер; принято %1 — это догадка").arg(used)
                : QStringLiteral("The display reports no size; %1 is a guess").arg(used);
}

double CalibrationModel::widthFromDiagonal(const QString& inches) const
{
    QString text = inches.trimmed();
    text.replace(u',', u'.');
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d*)?$"));
    if (!number.match(text).hasMatch())
        return 0;
    const double diagonal = text.toDouble();
    return ::widthFromDiagonal(diagonal, m_display.frame.size());
}

double CalibrationModel::widthFromCard(double pixels) const
{
    // The span is measured in item pixels and the frame in its own units, so m_pointsPerPixel
    // brings the two together first.
    return widthFromSpan(cardWidthMm, pixels * m_pointsPerPixel, m_display.frame.width());
}

double CalibrationModel::cardPixels(double widthMm) const
{
    // Written as a negation so that NaN is turned away along with zero and negative widths.
    if (!(widthMm > 0))
        return 0;
    // The inverse of widthFromCard: a frame 2000 wide on a 400 mm display has 5 units per
    // millimetre, so the card spans 5 * cardWidthMm units, divided by m_pointsPerPixel for item
    // pixels.
    return cardWidthMm / widthMm * m_display.frame.width() / m_pointsPerPixel;
}

QString CalibrationModel::refusal(double widthMm) const
{
    if (implausibleWidth(widthMm, m_display.frame.width()).isEmpty())
        return {};
    return m_ru ? QStringLiteral("%1 для этого дисплея не похоже на правду")
                      .arg(millimetres(widthMm))
                : QStringLiteral("%1 cannot be this display's width").arg(millimetres(widthMm));
}

bool CalibrationModel::save(double widthMm)
{
    // Judged before m_set is called, so an implausible width never reaches the hook. This also
    // clears the error of an earlier attempt.
    m_error = refusal(widthMm);
    if (m_error.isEmpty() && m_set) {
        const QString why = m_set(m_display.name, widthMm);
        if (why.isEmpty()) {
            // Updated only after the hook returns an empty string, its sign of success; on failure
            // the old width and source stay. Kept to hundredths: 344.126 becomes 344.13.
            m_display.usedMm = std::round(widthMm * 100) / 100;
            m_display.source = QStringLiteral("user");
        } else {
            m_error = why;
        }
    }
    // Emitted on failure too, since m_error may have changed.
    Q_EMIT changed();
    return m_error.isEmpty();
}

bool CalibrationModel::reset()
{
    const QString why = m_reset ? m_reset(m_display.name) : QString();
    m_error = why;
    if (why.isEmpty()) {
        // What the display reports, judged as for any display without a user's width.
        const DisplaySize reported =
            displaySizes({Monitor(m_display.frame, m_display.reportedMm, m_display.name)}, {})
                .first();
        // Source and width change together, because status() words the width by its source.
        m_display.source = widthSourceName(reported.source);
        m_display.usedMm = reported.usedMm;
    }
    Q_EMIT changed();
    return why.isEmpty();
}
