#include "remarkbubble.h"

#include <cmath>

namespace {

/// The bubble follows the pointer about every display frame; how far each step
/// goes depends on the time it really took (bubble::followShare).
constexpr int followMs = 16;
/// The pop-in's first step, then the spring to full size.
constexpr int popInMs = 150;
/// From the start of the leaving animation to the window going away.
constexpr int removeMs = 300;

} // namespace

RemarkBubble::RemarkBubble(QObject* parent) : QObject(parent)
{
    followTimer.setInterval(followMs);
    followTimer.setTimerType(Qt::PreciseTimer);
    connect(&followTimer, &QTimer::timeout, this, &RemarkBubble::follow);
}

RemarkBubble::~RemarkBubble()
{
    delete panel.data();
}

void RemarkBubble::show(const QString& text, double duration)
{
    tearDown();
    if (!makePanel)
        return;
    auto* fresh = new BubbleModel(text);
    BubblePanel* made = makePanel(fresh);
    if (!made) {
        delete fresh;
        return;
    }
    // The model lives exactly as long as the window that shows it.
    fresh->setParent(made);
    panel = made;
    model = fresh;
    pos = target(made->size());
    made->moveTo(pos);
    made->orderFront();

    // A bubble that is leaving already (a click in its first moments) stays on
    // its way out instead of springing back.
    const QPointer<BubbleModel> m = fresh;
    QTimer::singleShot(0, this, [m] {
        if (m && m->phase() < 1)
            m->setPhase(1);
    });
    QTimer::singleShot(popInMs, this, [m] {
        if (m && m->phase() < 2)
            m->setPhase(2);
    });
    followTimer.start();
    m_sinceFollow.start();
    setWatching(true);

    const QPointer<BubblePanel> p = made;
    const int ms = int(std::lround(duration * 1000));
    QTimer::singleShot(ms, this, [this, p] {
        if (p && panel == p)
            hide();
    });
}

void RemarkBubble::hide()
{
    if (!panel || !model || model->phase() == 3)
        return;
    setWatching(false);
    model->setPhase(3);
    const QPointer<BubblePanel> p = panel;
    QTimer::singleShot(removeMs, this, [this, p] {
        if (!p)
            return;
        p->orderOut();
        // A newer bubble that replaced this one is left alone.
        if (panel == p) {
            followTimer.stop();
            panel = nullptr;
        }
        p->deleteLater();
    });
}

void RemarkBubble::tearDown()
{
    setWatching(false);
    followTimer.stop();
    if (panel) {
        panel->orderOut();
        panel->deleteLater();
        panel = nullptr;
    }
    model = nullptr;
}

QPointF RemarkBubble::target(QSizeF size) const
{
    const QPointF mouse = pointerAt ? pointerAt() : pos;
    return bubble::target(size, mouse, screenAreas ? screenAreas() : QList<ScreenArea>{});
}

void RemarkBubble::follow()
{
    if (!panel)
        return;
    const QPointF t = target(panel->size());
    const double seconds = double(m_sinceFollow.restart()) / 1000;
    pos += (t - pos) * bubble::followShare(seconds);
    panel->moveTo(pos);
}

void RemarkBubble::pressed()
{
    if (clickMonitor)
        hide();
}

void RemarkBubble::setWatching(bool on)
{
    if (clickMonitor == on)
        return;
    clickMonitor = on;
    if (watchPresses)
        watchPresses(on);
}
