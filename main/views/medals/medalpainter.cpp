#include "medalpainter.h"

#include "views/ui/softshadow.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace medalart {

namespace {

/// Text is laid out at this pixel size and its outlines scaled to the size
/// wanted, so that a medal at half size is exactly half in every length,
/// fractional point sizes included.
constexpr double referencePx = 100;

QFont fontAt(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(static_cast<int>(referencePx));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

/// The colours spread evenly from 0 to 1.
QGradientStops evenStops(const QList<QColor>& colors)
{
    QGradientStops stops;
    const auto n = colors.size();
    for (qsizetype i = 0; i < n; ++i)
        stops.append(
            {n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1), colors[i]});
    return stops;
}

QLinearGradient gradient(const QRectF& frame, QPointF start, QPointF end,
                         const QGradientStops& stops)
{
    QLinearGradient g(
        frame.left() + frame.width() * start.x(), frame.top() + frame.height() * start.y(),
        frame.left() + frame.width() * end.x(), frame.top() + frame.height() * end.y());
    g.setStops(stops);
    return g;
}

/// Where the medal's picture lies: its area in medal coordinates and its pixels.
struct Grid
{
    QRectF area;
    qreal dpr = 1;
    QSize pixels;

    /// The pixels a shape's bounds cover, grown by margin points, within the picture.
    QRect pixelsOf(const QRectF& bounds, double margin) const
    {
        const QRectF r = bounds.adjusted(-margin, -margin, margin, margin);
        const QRect px(QPoint(static_cast<int>(std::floor((r.left() - area.left()) * dpr)),
                              static_cast<int>(std::floor((r.top() - area.top()) * dpr))),
                       QPoint(static_cast<int>(std::ceil((r.right() - area.left()) * dpr)),
                              static_cast<int>(std::ceil((r.bottom() - area.top()) * dpr))));
        return px.intersected(QRect(QPoint(0, 0), pixels));
    }

    /// A painter on image (which covers region of the picture) that takes
    /// medal coordinates.
    void begin(QPainter& p, QImage& image, const QRect& region) const
    {
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-region.topLeft());
        p.scale(dpr, dpr);
        p.translate(-area.topLeft());
    }

    /// The coverage of path (moved by offset) over region, 0 to 255.
    QImage coverage(const QPainterPath& path, const QRect& region, QPointF offset = {}) const
    {
        QImage mask(region.size(), QImage::Format_Alpha8);
        mask.fill(0);
        QPainter p;
        begin(p, mask, region);
        p.translate(offset);
        p.fillPath(path, Qt::black);
        return mask;
    }
};

/// color at each pixel at the strength of a (times keep's, where given), as a
/// premultiplied picture.
QImage colored(const QImage& a, const QColor& color, const QImage* keep = nullptr)
{
    QImage out(a.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb c = qPremultiply(color.rgba());
    const uint r = qRed(c);
    const uint g = qGreen(c);
    const uint b = qBlue(c);
    const uint alpha = qAlpha(c);
    const auto times = [](uint channel, uint strength) {
        return static_cast<int>((channel * strength + 127) / 255);
    };
    for (int y = 0; y < a.height(); ++y) {
        const uchar* in = a.constScanLine(y);
        const uchar* k = keep ? keep->constScanLine(y) : nullptr;
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const uint strength = k ? (in[x] * uint{k[x]} + 127) / 255 : in[x];
            row[x] = qRgba(times(r, strength), times(g, strength), times(b, strength),
                           times(alpha, strength));
        }
    }
    return out;
}

/// Scales each pixel of image by the coverage of the same pixel in alpha: a
/// mask with antialiased edges, which a clip path would cut hard.
void keepInside(QImage& image, const QImage& alpha)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* k = alpha.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint a = k[x];
            if (a == 255)
                continue;
            const QRgb c = row[x];
            const auto times = [a](int channel) {
                return (static_cast<uint>(channel) * a + 127) / 255;
            };
            row[x] = qRgba(static_cast<int>(times(qRed(c))), static_cast<int>(times(qGreen(c))),
                           static_cast<int>(times(qBlue(c))), static_cast<int>(times(qAlpha(c))));
        }
    }
}

/// Lays a picture of region over the painter's device, pixel for pixel.
void place(QPainter& p, const QRect& region, const QImage& image)
{
    p.save();
    p.resetTransform();
    p.setOpacity(1);
    p.drawImage(region.topLeft(), image);
    p.restore();
}

QPainterPath textPath(const QFont& font, const Line& line)
{
    QPainterPath reference;
    reference.addText(0, 0, fontAt(font), line.text);
    QTransform t;
    t.translate(line.origin.x(), line.origin.y());
    t.scale(line.size / referencePx, line.size / referencePx);
    return t.map(reference);
}

/// How wide text is at size, with the outline it is thickened by (a fraction
/// bold of the size, half on either side).
double advance(const QFontMetricsF& metrics, const QString& text, double size, double bold)
{
    return metrics.horizontalAdvance(text) * size / referencePx +
           (text.isEmpty() ? 0 : bold * size);
}

/// The text shrunk towards minScale of its size to fit width, then cut short
/// with an ellipsis if even that is too wide.
Line fit(const QFont& font, const QString& text, double size, double width, double minScale,
         double bold)
{
    const QFontMetricsF metrics(fontAt(font));
    Line line{text, size, advance(metrics, text, size, bold), {}, 0};
    if (line.width > width && line.width > 0) {
        line.size = size * std::max(minScale, width / line.width);
        line.width = advance(metrics, text, line.size, bold);
    }
    // Guard against rounding: "fits" within a hair's breadth.
    const double slack = 1e-6 * width;
    if (line.width > width + slack) {
        const QString ellipsis = QStringLiteral("\u2026");
        QString cut = text;
        while (!cut.isEmpty() && advance(metrics, cut + ellipsis, line.size, bold) > width + slack)
            cut.chop(1);
        line.text = cut + ellipsis;
        line.width = advance(metrics, line.text, line.size, bold);
    }
    line.outline = bold * line.size;
    return line;
}

double lineHeight(const QFont& font, double size)
{
    const QFontMetricsF metrics(fontAt(font));
    return (metrics.ascent() + metrics.descent()) * size / referencePx;
}

double ascent(const QFont& font, double size)
{
    return QFontMetricsF(fontAt(font)).ascent() * size / referencePx;
}

QFont labelFont(QFont::Weight weight)
{
    QFont f;
    // Rounded faces with Latin, Cyrillic and Greek letters first (a face
    // without Cyrillic would mix faces within one Russian label); where none is
    // installed the system's sans serif.
    f.setFamilies(
        {QStringLiteral("Nunito"), QStringLiteral("Comfortaa"), QStringLiteral("DejaVu Sans")});
    f.setWeight(weight);
    return f;
}

} // namespace

QFont valueFont()
{
    return labelFont(QFont::Black);
}

double heavyOutline()
{
    // A face without a heavy weight (the rounded one we ship has none above
    // bold) is thickened by a round-joined outline of this share of the size.
    static const double outline =
        QFontInfo(fontAt(valueFont())).weight() >= QFont::ExtraBold ? 0.0 : 0.05;
    return outline;
}

QFont unitFont()
{
    return labelFont(QFont::Bold);
}

Labels labels(const Face& face, const Layout& l)
{
    Labels out;
    out.value = fit(valueFont(), face.value, l.valueSize, l.labelWidth, 0.5, heavyOutline());
    // The unit does not shrink; a unit too long is cut short.
    out.unit = fit(unitFont(), face.unit, l.unitSize, l.labelWidth, 1, 0);
    const double valueHeight = lineHeight(valueFont(), out.value.size);
    const double unitHeight = lineHeight(unitFont(), out.unit.size);
    const QPointF centre = l.bounds.center();
    const double top = centre.y() - (valueHeight + l.labelSpacing + unitHeight) / 2 + l.labelShift;
    out.value.origin = {centre.x() - out.value.width / 2 + out.value.outline / 2,
                        top + ascent(valueFont(), out.value.size)};
    out.unit.origin = {centre.x() - out.unit.width / 2,
                       top + valueHeight + l.labelSpacing + ascent(unitFont(), out.unit.size)};
    return out;
}

QRectF paintedRect(const Layout& l)
{
    const double m = 6 * l.s;
    return l.bounds.adjusted(-m, -m, m, m);
}

QImage render(const Face& face, const Style& style, qreal dpr)
{
    return render(face,
                  layout(face.kind, style.size, face.fontSize, style.unitSize, style.labelSpacing),
                  style, dpr);
}

QImage render(const Face& face, const Layout& l, const Style& style, qreal dpr)
{
    const Palette pal = palette(face.kind);
    Grid grid;
    grid.area = paintedRect(l);
    grid.dpr = dpr;
    grid.pixels = QSize(static_cast<int>(std::ceil(grid.area.width() * dpr - 1e-9)),
                        static_cast<int>(std::ceil(grid.area.height() * dpr - 1e-9)));
    QImage medal(grid.pixels, QImage::Format_ARGB32_Premultiplied);
    medal.fill(0);
    QPainter p;
    grid.begin(p, medal, QRect(QPoint(0, 0), grid.pixels));
    // Blurs reach three standard deviations; a pixel more for the antialiased edge.
    const auto reach = [](double sigma) { return 3 * sigma + 1; };

    // The rim: a dark veil, the family's colours over it, and a bevel that is
    // light along the top and dark along the bottom, only inside the rim.
    p.fillPath(l.rim, materialColor());
    p.setOpacity(0.4);
    p.fillPath(l.rim, gradient(l.rimRect, style.start, style.end, evenStops(pal.rimColors)));
    p.setOpacity(1);
    {
        const QRect region = grid.pixelsOf(l.rimRect, 1);
        QImage bevel(region.size(), QImage::Format_ARGB32_Premultiplied);
        bevel.fill(0);
        {
            QPainter b;
            grid.begin(b, bevel, region);
            const QGradientStops stops{{0, QColor(255, 255, 255, 128)},
                                       {0.45, QColor(255, 255, 255, 0)},
                                       {0.55, QColor(0, 0, 0, 0)},
                                       {1, QColor(0, 0, 0, 56)}};
            b.strokePath(l.rim, QPen(gradient(l.rimRect, {0, 0}, {0, 1}, stops), l.bevelWidth));
        }
        // Only the stroke's inner half, inside the rim, stays.
        keepInside(bevel, grid.coverage(l.rim, region));
        place(p, region, bevel);
    }

    // The face and the two bands of its bevel. An inner shadow is the shadow of
    // everything outside the face, moved by its offset and seen only inside:
    // one minus the blurred, moved face, where the face is.
    p.fillPath(l.face, gradient(l.faceRect, style.start, style.end, evenStops(pal.faceColors)));
    {
        const QRect region = grid.pixelsOf(l.faceRect, 1);
        const QImage inside = grid.coverage(l.face, region);
        for (const InnerShadow& shadow : {l.light, l.dark}) {
            QImage outside = grid.coverage(l.face, region, shadow.offset);
            softshadow::blurAlpha(outside, shadow.blur * dpr);
            for (int y = 0; y < outside.height(); ++y) {
                uchar* row = outside.scanLine(y);
                for (int x = 0; x < outside.width(); ++x)
                    row[x] = static_cast<uchar>(255 - row[x]);
            }
            place(p, region, colored(outside, shadow.color, &inside));
        }
    }

    if (!l.glow.isEmpty()) {
        const QRect region =
            grid.pixelsOf(l.glow, reach(l.glowBlur)).intersected(grid.pixelsOf(l.faceRect, 1));
        QPainterPath ellipse;
        ellipse.addEllipse(l.glow);
        QImage light = grid.coverage(ellipse, region);
        softshadow::blurAlpha(light, l.glowBlur * dpr);
        const QImage disc = grid.coverage(l.glowClip, region);
        place(p, region, colored(light, glowColor(), &disc));
    }

    {
        QLinearGradient fill(l.gloss.frame.topLeft(), l.gloss.frame.bottomLeft());
        fill.setStops(l.gloss.stops);
        p.save();
        if (l.gloss.upperHalf) {
            QRectF upper = l.gloss.frame;
            upper.setHeight(upper.height() / 2);
            p.setClipRect(upper);
        }
        p.fillPath(l.gloss.path, fill);
        p.restore();
    }

    const Labels text = labels(face, l);
    const QPainterPath value = textPath(valueFont(), text.value);
    // The outline laid under the glyphs thickens them evenly. Filled on its
    // own: merged into the glyphs its winding could cancel theirs.
    QPainterPath outline;
    if (text.value.outline > 0 && !value.isEmpty()) {
        QPainterPathStroker stroker;
        stroker.setWidth(text.value.outline);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        outline = stroker.createStroke(value);
    }
    if (!value.isEmpty()) {
        const QRectF bounds =
            value.boundingRect().united(outline.boundingRect()).translated(l.valueShadowOffset);
        const QRect region = grid.pixelsOf(bounds, reach(l.valueShadowBlur));
        QImage shadow(region.size(), QImage::Format_Alpha8);
        shadow.fill(0);
        {
            QPainter m;
            grid.begin(m, shadow, region);
            m.translate(l.valueShadowOffset);
            m.fillPath(value, Qt::black);
            m.fillPath(outline, Qt::black);
        }
        softshadow::blurAlpha(shadow, l.valueShadowBlur * dpr);
        place(p, region, colored(shadow, QColor(0, 0, 0, 64)));
        p.fillPath(value, Qt::white);
        p.fillPath(outline, Qt::white);
    }
    QColor unitColor(Qt::white);
    unitColor.setAlphaF(0.85f);
    p.fillPath(textPath(unitFont(), text.unit), unitColor);

    p.end();
    medal.setDevicePixelRatio(dpr);
    return medal;
}

} // namespace medalart
