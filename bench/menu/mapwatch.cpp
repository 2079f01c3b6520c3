// mapwatch: prints every top-level window the X server maps or unmaps, the
// moment it learns of it, on the clock Python's time.monotonic_ns() reads:
//
//   map <CLOCK_MONOTONIC ns> <window id> <WM_NAME>
//   unmap <CLOCK_MONOTONIC ns> <window id> <WM_NAME>
//
// after a first line "ready" once it listens. A popup (override-redirect, as the
// menu panel is) is mapped by its own program, so its MapNotify is the moment it
// appears on screen.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <ctime>

namespace {

// A window can be gone by the time its name is asked for.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("mapwatch: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = XRootWindow(display, XDefaultScreen(display));
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify && event.type != UnmapNotify)
            continue;
        const long long at = monotonicNs();
        const Window window = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
        char* name = nullptr;
        XFetchName(display, window, &name);
        std::printf("%s %lld 0x%lx %s\n", event.type == MapNotify ? "map" : "unmap", at, window,
                    name ? name : "");
        std::fflush(stdout);
        if (name)
            XFree(name);
    }
}
