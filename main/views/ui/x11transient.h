#pragma once

class QWindow;

/// Takes WM_TRANSIENT_FOR off a shown window on X11; nothing elsewhere.
/// Qt names its hidden client-leader window as the parent of every popup and tool
/// window that has none of its own. That window is never mapped, so window
/// managers (mutter) report the hint as invalid each time the window appears.
/// The panel and the bubble bypass the window manager and need no parent.
void dropTransientParent(QWindow* window);
