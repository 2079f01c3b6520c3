#include "x11transient.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

void dropTransientParent(QWindow* window)
{
    if (!window || !window->handle())
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // Qt sets the hint when it shows the window, in the same stream of requests:
    // deleted right after, it is gone before anyone could act on it.
    xcb_delete_property(x11->connection(), xcb_window_t(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(x11->connection());
}
