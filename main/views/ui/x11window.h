#pragma once

class QRectF;
class QWindow;

// Hints for the windows that bypass the window manager (the menu panel, the
// bubble), which Qt cannot express. Each does nothing outside X11, unless it
// says otherwise.

/// Takes WM_TRANSIENT_FOR off a shown window. Qt names its hidden client-leader
/// window as the parent of every popup and tool window that has none of its own.
/// That window is never mapped, so window managers (mutter) report the hint as
/// invalid each time the window appears; these windows need no parent.
void dropTransientParent(QWindow* window);

/// Lets only area (in the window's own coordinates) take the pointer: presses on
/// the rest of the window reach whatever lies below it, as if it were not there.
/// A window drawn with a clear margin (for its shadow) then takes no click meant
/// for a panel or window under that margin. On X11 it is the window's input
/// shape; elsewhere its mask, which Wayland makes the surface's input region.
void setInputArea(QWindow* window, const QRectF& area);
