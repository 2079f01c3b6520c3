// xmove: moves the real X pointer through XTEST, so that the server produces the
// same XInput2 raw motion a hand on a mouse would. Warping (XWarpPointer,
// xdotool mousemove) produces none, which is why this exists.
//
//   xmove path X0,Y0 X1,Y1 ... [--step N] [--interval-us U] [--points]
//       Goes to X0,Y0, then along straight lines through the other points, in
//       steps of at most N pixels (default 10), one event every U microseconds
//       (default 3000). --points prints every position it sent, one "point X Y T"
//       line each, T being the CLOCK_MONOTONIC seconds just after the server took
//       it, so a caller can work out what each segment is worth and when it came.
//   xmove rate HZ SECONDS [--circle CX,CY,R] [--speed PX]
//       Moves round a circle (default centre 480,540, radius 300) at HZ events a
//       second for SECONDS, PX pixels per event (default 4).
//
// Both end with "events N" (motion events sent), "length L" (pixels travelled
// from the first position to the last, through every position sent) and
// "seconds S" (time from the first event to the last).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Point
{
    int x = 0;
    int y = 0;
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
                 "xmove: %s\n"
                 "usage: xmove path X0,Y0 X1,Y1 ... [--step N] [--interval-us U] [--points]\n"
                 "       xmove rate HZ SECONDS [--circle CX,CY,R] [--speed PX]\n",
                 problem);
    std::exit(2);
}

std::optional<double> number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// "A,B" or "A,B,C" as numbers.
std::optional<std::vector<double>> numberList(const char* text, size_t count)
{
    std::vector<double> values;
    std::string rest(text);
    for (;;) {
        const size_t comma = rest.find(',');
        const auto value = number(rest.substr(0, comma).c_str());
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos)
            break;
        rest.erase(0, comma + 1);
    }
    if (values.size() != count)
        return std::nullopt;
    return values;
}

double distance(Point a, Point b)
{
    return std::hypot(double(b.x - a.x), double(b.y - a.y));
}

/// Sends motion events on a fixed timetable: event n goes at start + n * period,
/// whatever the earlier ones cost, so the rate does not drift with the work done.
class Mover
{
public:
    Mover(Display* display, long periodNs) : m_display(display), m_periodNs(periodNs) {}

    void moveTo(Point p)
    {
        if (m_events == 0) {
            clock_gettime(CLOCK_MONOTONIC, &m_deadline);
            m_start = m_deadline;
        } else {
            advanceDeadline();
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &m_deadline, nullptr) == EINTR) {
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (seconds(m_deadline, now) > double(m_periodNs) * 1e-9)
                ++m_late;
        }
        XTestFakeMotionEvent(m_display, -1, p.x, p.y, CurrentTime);
        // Waiting for the server to take each event keeps the timetable honest: the
        // event is in the server when the next interval starts, not in our buffer.
        XSync(m_display, False);
        if (m_events > 0)
            m_length += distance(m_last, p);
        m_last = p;
        ++m_events;
        clock_gettime(CLOCK_MONOTONIC, &m_end);
    }

    void report() const
    {
        std::printf("events %ld\nlength %.6f\nseconds %.6f\nlate %ld\n", m_events, m_length,
                    m_events > 0 ? seconds(m_start, m_end) : 0.0, m_late);
    }

private:
    static double seconds(const timespec& from, const timespec& to)
    {
        return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) * 1e-9;
    }

    void advanceDeadline()
    {
        m_deadline.tv_nsec += m_periodNs;
        while (m_deadline.tv_nsec >= 1000000000L) {
            m_deadline.tv_nsec -= 1000000000L;
            ++m_deadline.tv_sec;
        }
    }

    Display* m_display;
    long m_periodNs;
    timespec m_deadline{};
    timespec m_start{};
    timespec m_end{};
    Point m_last;
    long m_events = 0;
    /// Events sent more than a whole period after their time.
    long m_late = 0;
    double m_length = 0;
};

int runPath(Display* display, int argc, char** argv)
{
    std::vector<Point> corners;
    double step = 10;
    double intervalUs = 3000;
    bool printPoints = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--step" || arg == "--interval-us") {
            if (i + 1 >= argc)
                usage("an option needs a value");
            const auto value = number(argv[++i]);
            if (!value || *value < (arg == "--step" ? 1 : 0))
                usage("bad option value");
            (arg == "--step" ? step : intervalUs) = *value;
        } else if (arg == "--points") {
            printPoints = true;
        } else {
            const auto xy = numberList(argv[i], 2);
            if (!xy)
                usage("a point is X,Y");
            corners.push_back(Point{int(std::lround((*xy)[0])), int(std::lround((*xy)[1]))});
        }
    }
    if (corners.empty())
        usage("a path needs at least one point");

    Mover mover(display, std::lround(intervalUs * 1000));
    auto send = [&](Point p) {
        mover.moveTo(p);
        if (printPoints) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("point %d %d %.6f\n", p.x, p.y,
                        double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
        }
    };
    send(corners.front());
    for (size_t c = 1; c < corners.size(); ++c) {
        const Point a = corners[c - 1];
        const Point b = corners[c];
        // Steps of at most `step` pixels along the line, each then rounded to
        // whole pixels, which is all the server takes.
        const long steps = std::max(1L, long(std::ceil(distance(a, b) / step)));
        for (long s = 1; s <= steps; ++s) {
            const double t = double(s) / double(steps);
            send(Point{int(std::lround(a.x + (b.x - a.x) * t)),
                       int(std::lround(a.y + (b.y - a.y) * t))});
        }
    }
    mover.report();
    return 0;
}

int runRate(Display* display, int argc, char** argv)
{
    if (argc < 2)
        usage("rate needs HZ and SECONDS");
    const auto hz = number(argv[0]);
    const auto duration = number(argv[1]);
    if (!hz || *hz <= 0 || *hz > 1e6 || !duration || *duration < 0)
        usage("bad HZ or SECONDS");
    double cx = 480;
    double cy = 540;
    double radius = 300;
    double speed = 4;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage("an option needs a value");
        if (arg == "--circle") {
            const auto circle = numberList(argv[++i], 3);
            if (!circle || (*circle)[2] <= 0)
                usage("--circle takes CX,CY,R");
            cx = (*circle)[0];
            cy = (*circle)[1];
            radius = (*circle)[2];
        } else if (arg == "--speed") {
            const auto value = number(argv[++i]);
            if (!value || *value <= 0)
                usage("bad --speed");
            speed = *value;
        } else {
            usage("unknown option");
        }
    }

    Mover mover(display, std::lround(1e9 / *hz));
    const long total = std::lround(*hz * *duration);
    const double angleStep = speed / radius;
    Point previous{-1, -1};
    double angle = 0;
    for (long n = 0; n < total; ++n) {
        Point p{int(std::lround(cx + radius * std::cos(angle))),
                int(std::lround(cy + radius * std::sin(angle)))};
        // A motion to where the pointer already is may be dropped by the server;
        // nudge it so that every event is a real movement.
        if (p.x == previous.x && p.y == previous.y)
            ++p.x;
        mover.moveTo(p);
        previous = p;
        angle += angleStep;
    }
    mover.report();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage("missing command");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("xmove: cannot open the X display\n", stderr);
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fputs("xmove: the X server has no XTEST extension\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    const std::string command = argv[1];
    int rc = 2;
    if (command == "path")
        rc = runPath(display, argc - 2, argv + 2);
    else if (command == "rate")
        rc = runRate(display, argc - 2, argv + 2);
    else
        usage("unknown command");
    XCloseDisplay(display);
    std::fflush(stdout);
    return rc;
}
