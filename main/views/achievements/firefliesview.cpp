#include "firefliesview.h"

#include "views/ui/softshadow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <random>

namespace {

constexpr qreal canvasWidth = 720;
constexpr qreal canvasHeight = 509;
/// Pixels per design point of the dots' pictures: sharp when the window grows.
constexpr qreal spriteScale = 3;

struct Sprite
{
    QImage glow; ///< the glow layers, white, at full strength, clear under the dot
    QImage core; ///< the dot, opaque white
    qreal half;  ///< half the side of both pictures, in points
};

/// The pictures of one dot, centred. A glow layer of radius g is the dot's
/// shadow blurred by g / 2, a blur radius being a standard deviation
/// (softshadow.h).
Sprite makeSprite(const fireflies::Fly& fly)
{
    double widest = 0;
    for (double g : fly.glow)
        widest = std::max(widest, g / 2);
    Sprite s;
    s.half = std::ceil(fly.r + 3 * widest + 1);
    const int side = int(std::ceil(2 * s.half * spriteScale));
    const QRectF dot(QPointF(side / 2.0 - fly.r * spriteScale, side / 2.0 - fly.r * spriteScale),
                     QSizeF(2 * fly.r * spriteScale, 2 * fly.r * spriteScale));

    QImage coreAlpha(side, side, QImage::Format_Alpha8);
    coreAlpha.fill(0);
    {
        QPainter p(&coreAlpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(dot);
    }
    // Layers over one another: what is left uncovered is the product of what
    // each leaves.
    std::vector<float> uncovered(size_t(side) * side, 1.0f);
    for (double g : fly.glow) {
        QImage layer = coreAlpha.copy();
        softshadow::blurAlpha(layer, g / 2 * spriteScale);
        for (int y = 0; y < side; ++y) {
            const uchar* row = layer.constScanLine(y);
            for (int x = 0; x < side; ++x)
                uncovered[size_t(y) * side + x] *= 1.0f - row[x] / 255.0f;
        }
    }
    s.glow = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    s.core = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* glow = reinterpret_cast<QRgb*>(s.glow.scanLine(y));
        auto* core = reinterpret_cast<QRgb*>(s.core.scanLine(y));
        const uchar* alpha = coreAlpha.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            // The glow is light around the dot: none of it lies under the dot,
            // whose fill alone makes its core.
            const double around = 1 - alpha[x] / 255.0;
            const int a = int(std::lround(255 * (1 - uncovered[size_t(y) * side + x]) * around));
            glow[x] = qRgba(a, a, a, a);
            core[x] = qRgba(alpha[x], alpha[x], alpha[x], alpha[x]);
        }
    }
    return s;
}

/// One dot's nodes: moved as a whole, glow and core faded apart. Every node
/// is owned by its parent.
struct DotNode : QSGTransformNode
{
    QSGOpacityNode* glowOpacity = nullptr;
    QSGOpacityNode* coreOpacity = nullptr;
};

QSGImageNode* imageNode(QQuickWindow* window, const QImage& image, const QRectF& rect)
{
    QSGImageNode* node = window->createImageNode();
    node->setTexture(window->createTextureFromImage(image));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(rect);
    return node;
}

} // namespace

FirefliesView::FirefliesView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    std::mt19937 random{std::random_device{}()};
    m_flies = fireflies::makeFlies([&random](double lo, double hi) {
        // Both ends included, as the motion's ranges are written.
        return std::uniform_real_distribution<double>(
            lo, std::nextafter(hi, std::numeric_limits<double>::max()))(random);
    });
    m_clock.start();
    m_frame.setInterval(frameMs);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] { update(); });
    // Given a parent at construction, the item joined its window before this
    // class could hear of it.
    if (parent)
        QTimer::singleShot(0, this, [this] { watch(window()); });
}

void FirefliesView::watch(QQuickWindow* window)
{
    if (window)
        connect(window, &QWindow::visibleChanged, this, &FirefliesView::updateTimer,
                Qt::UniqueConnection);
    updateTimer();
}

void FirefliesView::setFlies(std::vector<fireflies::Fly> flies)
{
    m_flies = std::move(flies);
    m_newFlies = true;
    update();
}

void FirefliesView::holdClock(double t)
{
    m_heldAt = t;
    update();
}

double FirefliesView::now() const
{
    return m_heldAt ? *m_heldAt : double(m_clock.nsecsElapsed()) / 1e9;
}

void FirefliesView::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    updateTimer();
}

void FirefliesView::updateTimer()
{
    const bool shown = m_running && isVisible() && window() && window()->isVisible();
    if (shown && !m_frame.isActive())
        m_frame.start();
    else if (!shown)
        m_frame.stop();
}

void FirefliesView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
    else if (change == ItemVisibleHasChanged)
        updateTimer();
}

void FirefliesView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode* FirefliesView::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* root = static_cast<QSGTransformNode*>(node);
    if (m_newFlies) {
        delete root;
        root = nullptr;
        m_newFlies = false;
    }
    if (width() <= 0 || height() <= 0) {
        delete root;
        return nullptr;
    }
    if (!root) {
        root = new QSGTransformNode;
        for (const fireflies::Fly& fly : m_flies) {
            const Sprite sprite = makeSprite(fly);
            auto* dot = new DotNode;
            const QRectF rect(-sprite.half, -sprite.half, 2 * sprite.half, 2 * sprite.half);
            dot->glowOpacity = new QSGOpacityNode;
            dot->glowOpacity->appendChildNode(imageNode(window(), sprite.glow, rect));
            dot->coreOpacity = new QSGOpacityNode;
            dot->coreOpacity->appendChildNode(imageNode(window(), sprite.core, rect));
            dot->appendChildNode(dot->glowOpacity);
            dot->appendChildNode(dot->coreOpacity);
            root->appendChildNode(dot);
        }
    }
    QMatrix4x4 stretch;
    stretch.scale(float(width() / canvasWidth), float(height() / canvasHeight));
    root->setMatrix(stretch);

    const double t = now();
    auto* child = root->firstChild();
    for (const fireflies::Fly& fly : m_flies) {
        auto* dot = static_cast<DotNode*>(child);
        const QPointF at = fly.position(t);
        QMatrix4x4 move;
        move.translate(float(at.x()), float(at.y()));
        dot->setMatrix(move);
        const double glow = fly.glowOpacity(t);
        dot->glowOpacity->setOpacity(glow);
        dot->coreOpacity->setOpacity(fly.fillOpacity(t));
        child = child->nextSibling();
    }
    ++m_frames;
    Q_EMIT framesChanged();
    return root;
}
