/*
 * Turns a list of bars and a plot rectangle into drawing positions, and a pointer position back
 * into a time or a bar. The constructor fixes both scales once: time from the first bar's start to
 * the last bar's end, height from 0 to a round top. The other methods only read those scales, so
 * the bars must arrive in time order.
 */
#include "barsgeometry.h"

#include <algorithm>
#include <cmath>

namespace {

/// A step of 1, 2, 2.5 or 5 times a power of ten that divides 0..max into at
/// most five parts: values a person reads at a glance.
double roundStep(double max)
{
    // max must be above 0 for the logarithm. With max 37, rough is 7.4 and magnitude 1; 1, 2, 2.5
    // and 5 fall short, so the step is 10 and the axis ends at 40.
    const double rough = max / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * magnitude >= rough)
            return m * magnitude;
    }
    return 10 * magnitude;
}

} // namespace

BarsGeometry::BarsGeometry(QList<BarSpan> bars, QRectF plot) : m_bars(std::move(bars)), m_plot(plot)
{
    if (!m_bars.isEmpty()) {
        m_from = m_bars.first().startMs;
        m_to = m_bars.last().endMs;
    }
    double max = 0;
    for (const BarSpan& bar : m_bars) {
        if (std::isfinite(bar.km))
            max = std::max(max, bar.km);
    }
    const double step = max > 0 ? roundStep(max) : 0.25;
    // The 1e-9 keeps a rounding error in the division from adding a whole step when the tallest
    // bar sits on a round value. With no bar above 0 the top is 1, which gives yFor a divisor
    // other than 0.
    m_top = max > 0 ? std::ceil(max / step - 1e-9) * step : 1;
    for (int i = 0; i * step <= m_top + step * 1e-9; ++i)
        m_ticks.append(i * step);
}

double BarsGeometry::xFor(qint64 ms) const
{
    if (m_to <= m_from)
        return m_plot.left();
    return m_plot.left() + double(ms - m_from) / double(m_to - m_from) * m_plot.width();
}

double BarsGeometry::yFor(double km) const
{
    return m_plot.bottom() - km / m_top * m_plot.height();
}

qint64 BarsGeometry::timeAt(double x) const
{
    if (m_to <= m_from || m_plot.width() <= 0)
        return m_from;
    const double share = std::clamp((x - m_plot.left()) / m_plot.width(), 0.0, 1.0);
    return m_from + qint64(std::llround(share * double(m_to - m_from)));
}

std::optional<QRectF> BarsGeometry::barRect(int i) const
{
    if (i < 0 || i >= m_bars.size())
        return std::nullopt;
    const BarSpan& bar = m_bars[i];
    const double x0 = xFor(bar.startMs);
    const double x1 = xFor(bar.endMs);
    const double yTop = yFor(bar.km);
    const double y0 = yFor(0);
    const double width = (x1 - x0) * barShare;
    const double height = std::max(y0 - yTop, 0.0);
    return QRectF((x0 + x1 - width) / 2, yTop, width, height);
}

int BarsGeometry::barAt(double x) const
{
    if (x < m_plot.left() || x > m_plot.right())
        return -1;
    const qint64 t = timeAt(x);
    for (int i = 0; i < m_bars.size(); ++i) {
        const BarSpan& bar = m_bars[i];
        // The end is exclusive, so a moment shared by two neighbouring bars belongs to the later
        // one.
        if (bar.km > 0 && t >= bar.startMs && t < bar.endMs)
            return i;
    }
    return -1;
}

QString valueText(double km)
{
    if (km < 10)
        return QString::asprintf("%.2f", km);
    if (km < 100)
        return QString::asprintf("%.1f", km);
    return QString::asprintf("%.0f", km);
}
