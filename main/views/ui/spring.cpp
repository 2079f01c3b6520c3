/*
 * Moves a damped spring on by a given time, using the exact solution of its equation of motion.
 * step() works on the distance from the target and picks one of three formulas by the damping;
 * atRest() then tells a caller when to stop. Nothing is kept between calls, so target and
 * parameters may change from one step to the next.
 */
#include "spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace spring {

State step(State state, double target, Parameters parameters, double dt)
{
    // A response of 0 (or less) means no spring at all: jump.
    if (parameters.response <= 0)
        return {target, 0};

    const double omega = 2 * std::numbers::pi / parameters.response;
    // Negative damping would make the swing grow, so it counts as none. With ζ = 0, response 1 and
    // a start at rest at 0, half a second towards 1 gives 2, the far end of the swing.
    const double zeta = std::max(parameters.dampingFraction, 0.0);
    const double y0 = state.value - target;
    const double v0 = state.velocity;
    double y = 0;
    double v = 0;

    // Near ζ = 1 both the under- and the overdamped forms divide by nearly zero.
    if (std::abs(zeta - 1) < 1e-6) {
        const double b = v0 + omega * y0;
        const double decay = std::exp(-omega * dt);
        y = (y0 + b * dt) * decay;
        v = (b - omega * (y0 + b * dt)) * decay;
    } else if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double a = y0;
        const double b = (v0 + zeta * omega * y0) / omegaD;
        const double decay = std::exp(-zeta * omega * dt);
        const double c = std::cos(omegaD * dt);
        const double s = std::sin(omegaD * dt);
        y = decay * (a * c + b * s);
        v = decay * ((b * omegaD - zeta * omega * a) * c - (a * omegaD + zeta * omega * b) * s);
    } else {
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root;
        const double r2 = -zeta * omega - root;
        // c1 and c2 follow from the start: c1 + c2 = y0 and r1 * c1 + r2 * c2 = v0.
        const double c2 = (v0 - r1 * y0) / (r2 - r1);
        const double c1 = y0 - c2;
        const double e1 = std::exp(r1 * dt);
        const double e2 = std::exp(r2 * dt);
        y = c1 * e1 + c2 * e2;
        v = c1 * r1 * e1 + c2 * r2 * e2;
    }
    return {target + y, v};
}

bool atRest(State state, double target, double epsilon)
{
    return std::abs(state.value - target) < epsilon && std::abs(state.velocity) < epsilon;
}

} // namespace spring
