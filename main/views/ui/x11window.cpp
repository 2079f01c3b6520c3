#include "x11window.h"

#include <QGuiApplication>
#include <QRectF>
#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>

namespace {

xcb_connection_t* x11Connection(const QWindow* window)
{
    if (!window || !window->handle())
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void dropTransientParent(QWindow* window)
{
    xcb_connection_t* connection = x11Connection(window);
    if (!connection)
        return;
    // Qt sets the hint when it shows the window, in the same stream of requests:
    // deleted right after, it is gone before anyone could act on it.
    xcb_delete_property(connection, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
}

void setInputArea(QWindow* window, const QRectF& area)
{
    xcb_connection_t* connection = x11Connection(window);
    if (!connection) {
        // Elsewhere the mask is the input region (Wayland's wl_surface input
        // region); on X11 Qt would make it the window's shape and clip the shadow.
        if (window)
            window->setMask(QRegion(area.toAlignedRect()));
        return;
    }
    // The server counts in device pixels.
    const QRect pixels = QRectF(area.topLeft() * window->devicePixelRatio(),
                                area.size() * window->devicePixelRatio())
                             .toAlignedRect();
    const xcb_rectangle_t rectangle{int16_t(pixels.x()), int16_t(pixels.y()),
                                    uint16_t(std::max(0, pixels.width())),
                                    uint16_t(std::max(0, pixels.height()))};
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window->winId()), 0, 0, 1,
                         &rectangle);
    xcb_flush(connection);
}
