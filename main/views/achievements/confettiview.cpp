#include "confettiview.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <numbers>

namespace {
constexpr int frameMs = 16;
constexpr qreal pieceScale = 2;
} // namespace

ConfettiView::ConfettiView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    m_frame.setInterval(frameMs);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &ConfettiView::tick);
}

void ConfettiView::setTrigger(int trigger)
{
    if (trigger == m_lastTrigger)
        return;
    m_lastTrigger = trigger;
    Q_EMIT triggerChanged();
    if (trigger <= 0)
        return;
    // Properties set while the item is being made may come in any order; the
    // burst waits until the duration is known too.
    if (isComponentComplete())
        burst(m_duration);
    else
        m_firePending = true;
}

void ConfettiView::setDuration(double duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged();
}

void ConfettiView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    if (m_firePending) {
        m_firePending = false;
        burst(m_duration);
    }
}

void ConfettiView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    m_emitter.setWidth(newGeometry.width());
}

void ConfettiView::burst(double seconds)
{
    ++m_bursts;
    m_emitter.setWidth(width());
    m_emitter.restart();
    m_emitter.setBirthRate(1);
    // Not cancelled by a later burst: the first one's stop may end the second
    // early, as a second celebration during the first is rare and short.
    const QPointer<ConfettiView> self(this);
    QTimer::singleShot(std::chrono::milliseconds(std::llround(seconds * 1000)), Qt::PreciseTimer,
                       [self] {
                           if (self)
                               self->m_emitter.setBirthRate(0);
                       });
    if (!m_frame.isActive()) {
        m_clock.start();
        m_lastNs = 0;
        m_frame.start();
    }
}

void ConfettiView::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const double elapsed = double(now - m_lastNs) / 1e9;
    m_lastNs = now;
    const int before = count();
    // Real time, in bounded steps: on a busy machine the pieces fall and are born
    // at their rates, only seen in fewer frames. Gone through the bottom edge is
    // gone: no frames for pieces nobody sees.
    confetti::advanceBy(m_emitter, elapsed, height());
    if (count() != before)
        Q_EMIT countChanged();
    if (m_emitter.particles().empty() && m_emitter.birthRate() <= 0)
        m_frame.stop();
    update();
}

const std::array<QImage, 9>& ConfettiView::pieces()
{
    static const std::array<QImage, 9> images = [] {
        std::array<QImage, 9> list;
        for (size_t i = 0; i < list.size(); ++i) {
            const confetti::Cell& cell = confetti::cells()[i];
            const QSizeF size = cell.rect ? QSizeF(confetti::rectWidth, confetti::rectHeight)
                                          : QSizeF(confetti::discSize, confetti::discSize);
            QImage image((size * pieceScale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(pieceScale, pieceScale);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgb(cell.rgb));
            if (cell.rect)
                p.drawRoundedRect(QRectF(QPointF(), size), confetti::rectRadius,
                                  confetti::rectRadius);
            else
                p.drawEllipse(QRectF(QPointF(), size));
            p.end();
            list[i] = image;
        }
        return list;
    }();
    return images;
}

void ConfettiView::paint(QPainter* painter)
{
    if (m_emitter.particles().empty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform base = painter->transform();
    const auto& images = pieces();
    for (const confetti::Particle& p : m_emitter.particles()) {
        const QImage& image = images[size_t(p.cell)];
        const QPointF at = p.position();
        QTransform t = base;
        t.translate(at.x(), at.y());
        t.rotateRadians(p.angle());
        t.scale(p.scale / pieceScale, p.scale / pieceScale);
        painter->setTransform(t);
        painter->setOpacity(std::clamp(p.opacity(), 0.0, 1.0));
        painter->drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    }
    painter->setTransform(base);
    painter->setOpacity(1);
}
