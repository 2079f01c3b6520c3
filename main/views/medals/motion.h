#pragma once

#include <deque>

/// The motion of the medal's hop, computed from time alone so that it can be
/// checked without a clock or a display.
namespace motion {

/// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points
/// (x1, y1) and (x2, y2): the fraction of the way at fraction t of the time.
double bezier(double x1, double y1, double x2, double y2, double t);

/// The usual ease-out: fast start, gentle arrival.
double easeOut(double t);

/// A damped spring of mass 1 pulling a value to 0, in closed form.
struct Spring
{
    double stiffness = 220;
    double damping = 9;

    /// Value and velocity t seconds after starting at value x0 with velocity v0.
    double value(double x0, double v0, double t) const;
    double velocity(double x0, double v0, double t) const;
};

/// The hop a medal makes when the pointer comes onto it: up 12 points with an
/// ease-out of 0.14 s, then, 0.14 s after the kick, dropped back to rest by a
/// bouncy spring. It hops once per stay of the pointer: moving about on the medal
/// does nothing more, leaving and coming back hops again. Times are seconds on
/// any steady clock.
class Hop
{
public:
    static constexpr double riseTime = 0.14;
    static constexpr double height = -12;

    /// The pointer is on the medal (entered or moved): hops unless it already
    /// did during this stay.
    void pointerInside(double now);
    /// The pointer has left: the next visit hops again.
    void pointerLeft() { m_busy = false; }
    /// Plays the hop now, whatever came before.
    void kick(double now);

    bool busy() const { return m_busy; }
    /// The medal's vertical offset at now (negative is up). Times must not go back.
    double lift(double now);
    /// Whether the medal is still moving or a drop is still to come.
    bool moving() const;

private:
    enum class Phase { rest, rise, fall };
    /// Runs the drops that were due by now.
    void advance(double now);
    double valueAt(double t) const;
    void drop(double t);

    Phase m_phase = Phase::rest;
    double m_from = 0; ///< value where the present motion started
    double m_startedAt = 0;
    double m_value = 0; ///< the resting value
    /// When the drops queued by kicks are due, earliest first.
    std::deque<double> m_drops;
    bool m_busy = false;
    Spring m_spring;
};

} // namespace motion
