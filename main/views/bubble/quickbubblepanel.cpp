#include "quickbubblepanel.h"

#include "views/ui/x11window.h"

#include <QQuickWindow>

QuickBubblePanel::QuickBubblePanel(QQuickWindow* window) : m_window(window)
{
    // See-through wherever the bubble does not draw: the window needs an alpha
    // channel from the start (a compositor then blends it with the desktop).
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
}

QuickBubblePanel::~QuickBubblePanel()
{
    delete m_window;
}

QSizeF QuickBubblePanel::size() const
{
    return m_window->size();
}

void QuickBubblePanel::moveTo(QPointF origin)
{
    const QPoint p = origin.toPoint();
    if (p != m_window->position())
        m_window->setPosition(p);
}

void QuickBubblePanel::orderFront()
{
    m_window->setVisible(true);
    dropTransientParent(m_window);
    m_window->raise();
}

void QuickBubblePanel::orderOut()
{
    m_window->setVisible(false);
}
