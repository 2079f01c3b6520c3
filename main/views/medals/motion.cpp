#include "motion.h"

#include <algorithm>
#include <cmath>

namespace motion {

double bezier(double x1, double y1, double x2, double y2, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // x(u) and y(u) of the curve from (0, 0) to (1, 1).
    const auto coord = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    const auto slope = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
    };
    // Newton from t, then bisection if it strays: x is monotonic for control
    // points inside the unit square.
    double u = t;
    for (int i = 0; i < 8; ++i) {
        const double error = coord(x1, x2, u) - t;
        if (std::abs(error) < 1e-9)
            return coord(y1, y2, u);
        const double d = slope(x1, x2, u);
        if (std::abs(d) < 1e-6)
            break;
        u -= error / d;
    }
    double low = 0;
    double high = 1;
    u = t;
    for (int i = 0; i < 60; ++i) {
        if (coord(x1, x2, u) < t)
            low = u;
        else
            high = u;
        u = (low + high) / 2;
    }
    return coord(y1, y2, u);
}
double easeOut(double t)
{
    return bezier(0, 0, 0.58, 1, t);
}

namespace {

/// Undamped angular frequency, damping ratio and damped frequency.
struct Modes
{
    double w0;
    double zeta;
    double wd;
};

Modes modes(const Spring& s)
{
    const double w0 = std::sqrt(s.stiffness);
    const double zeta = s.damping / (2 * w0);
    return {w0, zeta, zeta < 1 ? w0 * std::sqrt(1 - zeta * zeta) : 0};
}

} // namespace

double Spring::value(double x0, double v0, double t) const
{
    const Modes m = modes(*this);
    const double decay = std::exp(-m.zeta * m.w0 * t);
    if (m.zeta < 1) {
        const double b = (v0 + m.zeta * m.w0 * x0) / m.wd;
        return decay * (x0 * std::cos(m.wd * t) + b * std::sin(m.wd * t));
    }
    // Critically damped or more: close enough for a spring that never is here.
    return decay * (x0 + (v0 + m.w0 * x0) * t);
}

double Spring::velocity(double x0, double v0, double t) const
{
    const Modes m = modes(*this);
    const double decay = std::exp(-m.zeta * m.w0 * t);
    if (m.zeta < 1) {
        const double b = (v0 + m.zeta * m.w0 * x0) / m.wd;
        const double c = std::cos(m.wd * t);
        const double s = std::sin(m.wd * t);
        return decay * (-m.zeta * m.w0 * (x0 * c + b * s) + m.wd * (b * c - x0 * s));
    }
    const double k = v0 + m.w0 * x0;
    return decay * (k - m.w0 * (x0 + k * t));
}

void Hop::pointerInside(double now)
{
    if (!m_busy)
        kick(now);
}

void Hop::kick(double now)
{
    advance(now);
    m_busy = true;
    m_from = valueAt(now);
    m_phase = Phase::rise;
    m_startedAt = now;
    // Each kick brings its own drop, even when a later kick overtakes it.
    m_drops.push_back(now + riseTime);
}

double Hop::lift(double now)
{
    advance(now);
    return valueAt(now);
}

bool Hop::moving() const
{
    return m_phase != Phase::rest || !m_drops.empty();
}

void Hop::advance(double now)
{
    while (!m_drops.empty() && m_drops.front() <= now) {
        const double t = m_drops.front();
        m_drops.pop_front();
        drop(t);
    }
    if (m_phase == Phase::fall) {
        const double t = now - m_startedAt;
        constexpr double epsilon = 0.005;
        if (std::abs(m_spring.value(m_from, 0, t)) < epsilon &&
            std::abs(m_spring.velocity(m_from, 0, t)) < epsilon) {
            m_phase = Phase::rest;
            m_value = 0;
        }
    }
}

void Hop::drop(double t)
{
    // The spring starts from wherever the medal is, at rest, as the hop's
    // second half is its own animation with no speed carried over.
    m_from = valueAt(t);
    m_phase = Phase::fall;
    m_startedAt = t;
}

double Hop::valueAt(double t) const
{
    const double dt = std::max(t - m_startedAt, 0.0);
    switch (m_phase) {
    case Phase::rest:
        return m_value;
    case Phase::rise:
        return m_from + (height - m_from) * easeOut(dt / riseTime);
    case Phase::fall:
        return m_spring.value(m_from, 0, dt);
    }
    return 0;
}

} // namespace motion
