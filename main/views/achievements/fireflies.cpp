/*
 * Turns a fixed table of seeds into drifting, twinkling dots. makeFlies draws each dot's random
 * drift, phases and twinkle once from the caller's generator; after that position and glowOpacity
 * read only those values and the time, so they can be asked for any t in any order.
 */
#include "fireflies.h"

#include <cmath>

namespace fireflies {

namespace {
/// As the motion was designed: a touch over 2 pi, so the periods are not exact.
constexpr double turn = 6.28;
} // namespace

const std::array<Seed, 15>& seeds()
{
    static const std::array<Seed, 15> list{{
        {277, 125, 5},
        {347, 156, 3},
        {451, 157, 3},
        {277, 175, 3},
        {405, 123, 2},
        {328, 173, 2},
        {328, 106, 1},
        {415, 131, 1},
        {256, 167, 1},
        {427, 172, 2},
        {413, 210, 2},
        {372, 192, 1.5},
        {300, 140, 1},
        {440, 110, 1},
        {360, 128, 1.5},
    }};
    return list;
}

QPointF Fly::position(double t) const
{
    // The second wave turns slower, 2.7 radians per cycle of fx against 6.28, so the path does not
    // close after one cycle. x strays at most 1.35 * ax from px: 32.4 points for ax = 24.
    const double x =
        px + ax * std::sin(turn * fx * t + p1) + 0.35 * ax * std::sin(2.7 * fx * t + p2);
    const double y = py + ay * std::cos(turn * fy * t + p2) +
                     0.4 * ay * std::sin(3.3 * fy * t + p1) - 14 * std::sin(p1 + 0.07 * t);
    return {x, y};
}

double Fly::glowOpacity(double t) const
{
    const double wave = 0.5 * std::sin(turn * tw * t + tp) + 0.5;
    // Squaring keeps the dot dim for longer: a wave of 0.5 gives 0.1625, not 0.325.
    double a = 0.65 * wave * wave;
    if (!glow.empty())
        a += 0.35;
    return a;
}

Fly makeFly(const Seed& seed, const Uniform& uniform)
{
    Fly f;
    // Seeds hold corners, flies centres: {277, 125, 5} rests at (279.5, 127.5) with radius 2.5.
    f.px = seed.x + seed.size / 2;
    f.py = seed.y + seed.size / 2;
    f.r = seed.size / 2;
    f.ax = uniform(10, 24);
    f.ay = uniform(26, 48);
    f.fx = uniform(0.05, 0.13);
    f.fy = uniform(0.04, 0.11);
    f.p1 = uniform(0, 6.3);
    f.p2 = uniform(0, 6.3);
    f.tw = uniform(0.25, 0.7);
    f.tp = uniform(0, 6.3);
    f.glow = seed.size >= 2 ? std::vector<double>{4.1, 8.9} : std::vector<double>{2.1, 0.9};
    return f;
}

std::vector<Fly> makeFlies(const Uniform& uniform)
{
    std::vector<Fly> flies;
    flies.reserve(seeds().size());
    for (const Seed& seed : seeds())
        flies.push_back(makeFly(seed, uniform));
    return flies;
}

} // namespace fireflies
