#pragma once

#include <QList>

#include <functional>

/// The ring of sparks that flies out of a medal the moment it is revealed.
namespace sparks {

/// One spark: where it ends up from the medal's centre, how large it is, and when
/// and how long it flies.
struct Spark
{
    int id = 0;
    double dx = 0;
    double dy = 0;
    double size = 0; ///< diameter
    double delay = 0;
    double dur = 0;
};

/// A uniform random number in [low, high].
using Uniform = std::function<double(double low, double high)>;

/// The program's own generator, seeded by the system.
Uniform systemUniform();

/// A generator that repeats itself for the same seed, for tests and pictures.
Uniform seededUniform(quint32 seed);

inline constexpr int sparkCount = 18;

/// Eighteen sparks in evenly spaced directions, each jittered a little; about a
/// third of them large. Each spark draws its numbers from uniform in a fixed
/// order: direction jitter, distance, the size coin (and a size for a small
/// one), delay, flight time.
QList<Spark> generate(const Uniform& uniform);

/// The two white glows around a spark of that size: blur radii of the inner and
/// the outer one. Large sparks glow wide, small ones barely.
struct Glow
{
    double inner = 0;
    double outer = 0;
};
Glow glow(double size);

/// The flight's timing curve: a cubic Bézier from (0, 0) to (1, 1) through the
/// control points (0.2, 0.7) and (0.3, 1.0), fast out and long soft ending.
/// Takes the fraction of the time, gives the fraction of the way.
double flight(double t);

} // namespace sparks
