#pragma once

/// A damped harmonic oscillator of mass 1 pulled towards a target, described as
/// UI springs are: by the period it would swing with undamped (response, in
/// seconds) and by how much of critical damping it has (damping fraction, ζ).
/// Stiffness is (2π/response)², damping 4πζ/response.
namespace spring {

struct State
{
    double value = 0;
    double velocity = 0; ///< value units per second
};

struct Parameters
{
    double response = 0.55;
    double dampingFraction = 0.825;
};

/// The state dt seconds after state, moving towards target. Solved in closed
/// form rather than integrated, so a long frame (a stalled window, a slow test
/// machine) lands exactly where the spring would have been, never explodes.
State step(State state, double target, Parameters parameters, double dt);

/// Whether the spring may stop: within epsilon of target and moving slower
/// than epsilon per second.
bool atRest(State state, double target, double epsilon);

} // namespace spring
