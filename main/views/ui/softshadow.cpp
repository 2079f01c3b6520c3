/*
 * Makes the image of a soft drop shadow: a rounded rectangle is drawn as an alpha mask, blurred by
 * box passes along rows and columns, then tinted and, if asked, cut out where the shape itself
 * lies. Cache::shadow() drives all of it in device pixels and goes back to points only for the
 * final rectangle. It keeps the mask, its margin and the last parameters, and compares each
 * request with them to choose between returning, tinting and blurring afresh.
 */
#include "softshadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace softshadow {

namespace {

/// One box pass along lines of length n, stride apart in data: each sample
/// becomes the mean of the width samples centred on it.
void boxPass(float* data, int n, int stride, int width, std::vector<float>& line)
{
    const int r = width / 2;
    line.resize(n);
    // The pass reads from a copy because line[i - r - 1] is still needed after data at that place
    // has been overwritten with its mean.
    for (int i = 0; i < n; ++i)
        line[i] = data[i * stride];
    const float scale = 1.0f / static_cast<float>(width);
    float sum = 0;
    for (int i = 0; i < std::min(r, n); ++i)
        sum += line[i];
    // By the time sample i is written, sum covers i - r to i + r. Samples past either end add
    // nothing while the divisor stays width, so a shape fades out at the edges: width 3 turns 0,
    // 0, 30, 0, 0 into 0, 10, 10, 10, 0.
    for (int i = 0; i < n; ++i) {
        if (i + r < n)
            sum += line[i + r];
        if (i - r - 1 >= 0)
            sum -= line[i - r - 1];
        data[i * stride] = sum * scale;
    }
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

std::array<int, 3> boxWidths(double sigma)
{
    // Three boxes of widths wl or wl + 2 whose variances, (w² - 1) / 12 each,
    // add up as nearly as odd integers allow to σ².
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    // The count of narrow boxes that fits the variance. For σ = 2, ideal is 4.12, wl drops to 3,
    // mIdeal is 1.5, m is 2 and the widths are 3, 3, 5. For σ = 0.5 all three are 1, which
    // blurAlpha() skips, leaving the image as it was.
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[i] = i < m ? wl : wl + 2;
    return widths;
}

void blurAlpha(QImage& alpha, double sigma)
{
    Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
    if (sigma <= 0 || alpha.isNull())
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    // Floats carry the fractions from pass to pass; rounding to bytes happens once, at the end.
    std::vector<float> data(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x)
            data[static_cast<size_t>(y) * w + x] = row[x];
    }
    std::vector<float> line;
    for (const int width : boxWidths(sigma)) {
        if (width <= 1)
            continue;
        for (int y = 0; y < h; ++y)
            boxPass(data.data() + static_cast<size_t>(y) * w, w, 1, width, line);
        for (int x = 0; x < w; ++x)
            boxPass(data.data() + x, h, w, width, line);
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = alpha.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uchar>(
                std::clamp(std::lround(data[static_cast<size_t>(y) * w + x]), 0L, 255L));
    }
}

int blurMarginPx(double blurRadiusPx)
{
    // The radius is σ, and 3σ holds all but 0.15%; one more pixel for the
    // antialiased edge of the shape.
    return static_cast<int>(std::ceil(3 * std::max(blurRadiusPx, 0.0))) + 1;
}

const Shadow& Cache::shadow(const Parameters& p)
{
    if (m_valid && p == m_parameters)
        return m_shadow;

    const qreal dpr = p.devicePixelRatio > 0 ? p.devicePixelRatio : 1;
    // Offset, colour and knockout are absent because the mask does not depend on them. A new
    // parameter that does change the mask must be added here, or a stale mask would be tinted.
    const bool reblur = !m_valid || p.size != m_parameters.size ||
                        p.cornerRadius != m_parameters.cornerRadius ||
                        p.blurRadius != m_parameters.blurRadius ||
                        p.devicePixelRatio != m_parameters.devicePixelRatio;
    if (reblur) {
        m_marginPx = blurMarginPx(p.blurRadius * dpr);
        // For a 100 by 40 shape with blur radius 2 at ratio 2, the margin is 13 pixels and the
        // mask 226 by 106; the rectangle returned is then 113 by 53 points, starting 6.5 points up
        // and left of the offset.
        const QSize shapePx(static_cast<int>(std::ceil(p.size.width() * dpr)),
                            static_cast<int>(std::ceil(p.size.height() * dpr)));
        m_mask = QImage(shapePx + QSize(2 * m_marginPx, 2 * m_marginPx), QImage::Format_Alpha8);
        m_mask.fill(0);
        {
            QPainter painter(&m_mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(roundedRect(QRectF(m_marginPx, m_marginPx, p.size.width() * dpr,
                                                p.size.height() * dpr),
                                         p.cornerRadius * dpr),
                             Qt::white);
        }
        blurAlpha(m_mask, p.blurRadius * dpr);
        ++m_blurCount;
    }
    m_parameters = p;
    m_valid = true;

    // Tint: the colour, premultiplied, scaled by the mask's coverage.
    QImage image(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(p.color.rgba());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = m_mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint a = in[x];
            out[x] = qRgba(qRed(premultiplied) * a / 255, qGreen(premultiplied) * a / 255,
                           qBlue(premultiplied) * a / 255, qAlpha(premultiplied) * a / 255);
        }
    }
    if (p.knockout) {
        // The shape sits offset back from its shadow.
        QPainter painter(&image);
        // Only the tinted image is cut, never m_mask, so a later call with another offset or
        // without knockout can still tint the whole blur.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(
            roundedRect(QRectF(m_marginPx - p.offset.x() * dpr, m_marginPx - p.offset.y() * dpr,
                               p.size.width() * dpr, p.size.height() * dpr),
                        p.cornerRadius * dpr),
            Qt::black);
    }
    // Set after painting: earlier, the painter above would have scaled its pixel coordinates by
    // the ratio again.
    image.setDevicePixelRatio(dpr);

    const qreal margin = m_marginPx / dpr;
    m_shadow.image = image;
    m_shadow.rect = QRectF(p.offset.x() - margin, p.offset.y() - margin, image.width() / dpr,
                           image.height() / dpr);
    return m_shadow;
}

} // namespace softshadow
