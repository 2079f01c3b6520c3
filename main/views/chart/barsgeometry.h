#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

/// One bar as the chart places it: the span of time it stands for, in
/// milliseconds since 1970 (an hour, a day, a week or a month), and its height.
struct BarSpan
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    double km = 0;
};

/// Where the bars chart draws everything: a time axis across the plot (from the
/// first bar's start to the last bar's end) and a kilometre axis from 0 up to a
/// round value. All positions are in the chart item's own coordinates.
class BarsGeometry
{
public:
    BarsGeometry(QList<BarSpan> bars, QRectF plot);

    /// The bar is this share of its span, centred in it.
    static constexpr double barShare = 0.8;

    QRectF plot() const { return m_plot; }
    double xFor(qint64 ms) const;
    double yFor(double km) const;
    /// Milliseconds since 1970 under x; the left and right edges map to the ends.
    qint64 timeAt(double x) const;

    /// The top of the kilometre axis: the first round value at or above the
    /// tallest bar (1 when every bar is 0).
    double top() const { return m_top; }
    /// Round values from 0 to top(), where the grid lines and labels go.
    QList<double> ticks() const { return m_ticks; }

    /// The drawn rectangle of bar i (80% of its span, from 0 up to its km).
    std::optional<QRectF> barRect(int i) const;
    /// The bar whose whole span (gaps included) holds the time under x, if it has
    /// more than 0 km; -1 otherwise. Bars of 0 km are never pointed at.
    int barAt(double x) const;
    /// Centre y of the value label above a bar: 19 above its top, but never closer
    /// than 9 to the top of the chart.
    static double labelCentreY(const QRectF& bar) { return std::max(bar.top() - 10 - 9, 9.0); }

private:
    QList<BarSpan> m_bars;
    QRectF m_plot;
    qint64 m_from = 0;
    qint64 m_to = 0;
    double m_top = 1;
    QList<double> m_ticks;
};

/// Kilometres as the value label shows them: two decimals below 10, one below
/// 100, none above.
QString valueText(double km);
