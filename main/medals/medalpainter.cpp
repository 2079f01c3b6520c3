#include "medalpainter.h"

#include "softshadow.h"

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

/// A picture the size of the whole medal, drawn into in medal coordinates.
class Canvas
{
public:
    Canvas(QSize pixels, QImage::Format format, const QRectF& area, qreal dpr)
        : image(pixels, format), m_area(area), m_dpr(dpr)
    {
        image.fill(0);
    }

    /// A painter already scaled and moved so that medal coordinates land right.
    void begin(QPainter& p)
    {
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(m_dpr, m_dpr);
        p.translate(-m_area.topLeft());
    }

    QRectF area() const { return m_area; }
    qreal ratio() const { return m_dpr; }

    QImage image;

private:
    QRectF m_area;
    qreal m_dpr;
};

/// The coverage mask coloured: each pixel the colour at the mask's strength.
QImage tint(const QImage& alpha, const QColor& color)
{
    QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb c = qPremultiply(color.rgba());
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            const uint a = in[x];
            row[x] =
                qRgba(static_cast<int>(qRed(c) * a / 255), static_cast<int>(qGreen(c) * a / 255),
                      static_cast<int>(qBlue(c) * a / 255), static_cast<int>(qAlpha(c) * a / 255));
        }
    }
    return out;
}

/// Keeps of layer only what lies inside path, with antialiased edges (a clip
/// path would cut them hard). The path's coverage goes in as a picture the size
/// of the layer, as a composition mode acts only where something is drawn.
void maskBy(Canvas& layer, const QPainterPath& path)
{
    Canvas coverage(layer.image.size(), QImage::Format_Alpha8, layer.area(), layer.ratio());
    {
        QPainter c;
        coverage.begin(c);
        c.fillPath(path, Qt::black);
    }
    QPainter p(&layer.image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, coverage.image);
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

double advance(const QFontMetricsF& metrics, const QString& text, double size)
{
    return metrics.horizontalAdvance(text) * size / referencePx;
}

/// The text shrunk towards minScale of its size to fit width, then cut short
/// with an ellipsis if even that is too wide.
Line fit(const QFont& font, const QString& text, double size, double width, double minScale)
{
    const QFontMetricsF metrics(fontAt(font));
    Line line{text, size, advance(metrics, text, size), {}};
    if (line.width > width && line.width > 0) {
        line.size = size * std::max(minScale, width / line.width);
        line.width = advance(metrics, text, line.size);
    }
    // Guard against rounding: "fits" within a hair's breadth.
    const double slack = 1e-6 * width;
    if (line.width > width + slack) {
        const QString ellipsis = QStringLiteral("\u2026");
        QString cut = text;
        while (!cut.isEmpty() && advance(metrics, cut + ellipsis, line.size) > width + slack)
            cut.chop(1);
        line.text = cut + ellipsis;
        line.width = advance(metrics, line.text, line.size);
    }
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
    // Rounded faces first; where none is installed the system's sans serif,
    // which has every letter both languages need.
    f.setFamilies({QStringLiteral("Nunito"), QStringLiteral("M PLUS Rounded 1c"),
                   QStringLiteral("Comfortaa"), QStringLiteral("DejaVu Sans")});
    f.setWeight(weight);
    return f;
}

} // namespace

QFont valueFont()
{
    return labelFont(QFont::Black);
}

QFont unitFont()
{
    return labelFont(QFont::Bold);
}

Labels labels(const Face& face, const Layout& l)
{
    Labels out;
    out.value = fit(valueFont(), face.value, l.valueSize, l.labelWidth, 0.5);
    // The unit does not shrink; a unit too long is cut short.
    out.unit = fit(unitFont(), face.unit, l.unitSize, l.labelWidth, 1);
    const double valueHeight = lineHeight(valueFont(), out.value.size);
    const double unitHeight = lineHeight(unitFont(), out.unit.size);
    const QPointF centre = l.bounds.center();
    const double top = centre.y() - (valueHeight + l.labelSpacing + unitHeight) / 2 + l.labelShift;
    out.value.origin = {centre.x() - out.value.width / 2,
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
    const QRectF area = paintedRect(l);
    const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr - 1e-9)),
                       static_cast<int>(std::ceil(area.height() * dpr - 1e-9)));
    Canvas medal(pixels, QImage::Format_ARGB32_Premultiplied, area, dpr);
    QPainter p;
    medal.begin(p);

    // A soft layer: the mask drawn by draw, blurred, coloured, kept inside keep.
    const auto soft = [&](double sigma, const QColor& color, const QPainterPath* keep,
                          const std::function<void(QPainter&)>& draw) {
        Canvas mask(pixels, QImage::Format_Alpha8, area, dpr);
        {
            QPainter m;
            mask.begin(m);
            draw(m);
        }
        softshadow::blurAlpha(mask.image, sigma * dpr);
        Canvas layer(pixels, QImage::Format_ARGB32_Premultiplied, area, dpr);
        layer.image = tint(mask.image, color);
        if (keep)
            maskBy(layer, *keep);
        layer.image.setDevicePixelRatio(dpr);
        p.drawImage(area.topLeft(), layer.image);
    };

    // The rim: a dark veil, the family's colours over it, and a bevel that is
    // light along the top and dark along the bottom, only inside the rim.
    p.fillPath(l.rim, materialColor());
    p.setOpacity(0.4);
    p.fillPath(l.rim, gradient(l.rimRect, style.start, style.end, evenStops(pal.rimColors)));
    p.setOpacity(1);
    {
        Canvas bevel(pixels, QImage::Format_ARGB32_Premultiplied, area, dpr);
        {
            QPainter b;
            bevel.begin(b);
            const QGradientStops stops{{0, QColor(255, 255, 255, 128)},
                                       {0.45, QColor(255, 255, 255, 0)},
                                       {0.55, QColor(0, 0, 0, 0)},
                                       {1, QColor(0, 0, 0, 56)}};
            b.strokePath(l.rim, QPen(gradient(l.rimRect, {0, 0}, {0, 1}, stops), l.bevelWidth));
        }
        maskBy(bevel, l.rim);
        bevel.image.setDevicePixelRatio(dpr);
        p.drawImage(area.topLeft(), bevel.image);
    }

    // The face and the two bands of its bevel: an inner shadow is the shadow of
    // everything outside the face, moved by its offset and seen only inside.
    p.fillPath(l.face, gradient(l.faceRect, style.start, style.end, evenStops(pal.faceColors)));
    for (const InnerShadow& shadow : {l.light, l.dark}) {
        soft(shadow.blur, shadow.color, &l.face, [&](QPainter& m) {
            m.fillRect(area, Qt::black);
            m.setCompositionMode(QPainter::CompositionMode_Clear);
            m.fillPath(l.face.translated(shadow.offset), Qt::black);
        });
    }

    if (!l.glow.isEmpty()) {
        soft(l.glowBlur, glowColor(), &l.glowClip, [&](QPainter& m) {
            QPainterPath ellipse;
            ellipse.addEllipse(l.glow);
            m.fillPath(ellipse, Qt::black);
        });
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
    const QPainterPath unit = textPath(unitFont(), text.unit);
    soft(l.valueShadowBlur, QColor(0, 0, 0, 64), nullptr,
         [&](QPainter& m) { m.fillPath(value.translated(l.valueShadowOffset), Qt::black); });
    p.fillPath(value, Qt::white);
    QColor unitColor(Qt::white);
    unitColor.setAlphaF(0.85f);
    p.fillPath(unit, unitColor);

    p.end();
    medal.image.setDevicePixelRatio(dpr);
    return medal.image;
}

} // namespace medalart
