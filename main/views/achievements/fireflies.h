#pragma once

#include <QPointF>

#include <array>
#include <functional>
#include <vector>

/// The fifteen drifting dots of the achievements backdrop. Each dot's place and
/// brightness are closed-form functions of the time since the dots were made, so
/// a frame needs no state, and any frame rate shows the same motion.
///
/// Lengths are points of the 720 x 509 design canvas, y growing downwards.
namespace fireflies {

/// A dot's bounding box: top-left corner and side.
struct Seed
{
    double x;
    double y;
    double size;
};

/// The fifteen seeds, in drawing order.
const std::array<Seed, 15>& seeds();

struct Fly
{
    double px = 0, py = 0;    ///< rest position of the centre
    double r = 0;             ///< radius
    double ax = 0, ay = 0;    ///< drift amplitudes
    double fx = 0, fy = 0;    ///< drift frequencies, cycles per second
    double p1 = 0, p2 = 0;    ///< phases, radians
    double tw = 0;            ///< twinkle frequency, cycles per second
    double tp = 0;            ///< twinkle phase, radians
    std::vector<double> glow; ///< blur radii of the glow layers, drawn in order

    /// Centre t seconds after the dots were made.
    QPointF position(double t) const;
    /// Opacity of the glow at t: 0.35 to 1.
    double glowOpacity(double t) const;
    /// Opacity of the dot's fill at t, as the view lays it: 0.45 x glow + 0.55.
    double fillOpacity(double t) const { return 0.45 * glowOpacity(t) + 0.55; }
};

/// A number drawn uniformly from [lo, hi].
using Uniform = std::function<double(double lo, double hi)>;

/// One dot from its seed; the random fields are drawn in declaration order.
Fly makeFly(const Seed& seed, const Uniform& uniform);
/// All fifteen, in the seeds' order.
std::vector<Fly> makeFlies(const Uniform& uniform);

} // namespace fireflies
