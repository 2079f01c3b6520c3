#include "menuwindow.h"

#include "logic/menu/menupanel.h"
#include "views/ui/x11window.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {

/// A Wayland client places none of its windows: the panel is an ordinary
/// frameless window there, put where the compositor chooses.
bool placeable()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect workAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

MenuWindow::MenuWindow(QWindow* parent) : QQuickWindow(parent)
{
    // A popup is override-redirect on X11: placed exactly where asked, drawn above
    // other windows, never decorated. Bypassing the window manager also lets the
    // window give itself the keyboard focus, without a grab.
    if (placeable())
        setFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                 Qt::NoDropShadowWindowHint);
    else
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Clear around the card (it draws its own shadow); set before the window
    // exists, so that it is made with an alpha channel.
    setColor(Qt::transparent);
}

void MenuWindow::setCardRect(const QRectF& rect)
{
    if (rect == m_cardRect)
        return;
    m_cardRect = rect;
    if (isVisible())
        setInputArea(this, m_cardRect);
    Q_EMIT cardRectChanged();
}

void MenuWindow::popUp(const QRect& under)
{
    if (!placeable()) {
        show();
        // The clear margin lets presses through here too.
        setInputArea(this, m_cardRect);
        requestActivate();
        return;
    }
    const QSizeF size(width(), height());
    QPointF at;
    if (under.isEmpty()) {
        const QPoint pointer = QCursor::pos();
        at = MenuPanel::placeAtPointer(pointer, size, workAreaAt(pointer));
    } else {
        at = MenuPanel::placeUnder(under, size, workAreaAt(under.center()));
    }
    setPosition(at.toPoint());
    // Qt lists no popup among the windows assistive tools can reach: while one
    // listens, the panel is a tool window instead, as much outside the window
    // manager's reach, so that a screen reader finds its rows.
    const Qt::WindowType type = QAccessible::isActive() ? Qt::Tool : Qt::Popup;
    if (this->type() != type)
        setFlags((flags() & ~Qt::WindowType_Mask) | type);
    show();
    dropTransientParent(this);
    // The clear margin around the card (its shadow's room) may lie over the
    // desktop's panel: a press there is for the panel.
    setInputArea(this, m_cardRect);
    raise();
    requestActivate();
}

void MenuWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_cardRect.contains(event->position())) {
        event->accept();
        Q_EMIT dismissed();
        return;
    }
    QQuickWindow::mousePressEvent(event);
}

void MenuWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT dismissed();
        return;
    }
    if (event->key() == Qt::Key_Q && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        Q_EMIT quitRequested();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

void MenuWindow::focusOutEvent(QFocusEvent* event)
{
    QQuickWindow::focusOutEvent(event);
    // Only a window of ours or another program taking the focus counts; the
    // focus leaving with the window itself is the close already under way.
    if (isVisible() && event->reason() != Qt::PopupFocusReason)
        Q_EMIT dismissed();
}
