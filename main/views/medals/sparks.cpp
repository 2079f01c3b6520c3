/*
 * Turns numbers from a passed-in Uniform into a ring of sparks, so that a freshly seeded generator
 * gives the same ring again, and supplies the glow radii and flight curve for them.
 */
#include "sparks.h"

#include "motion.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace sparks {

namespace {

/// Both ends included: the last step of the unit interval reaches 1.
double between(QRandomGenerator& g, double low, double high)
{
    const double u =
        static_cast<double>(g.generate64() >> 11) / static_cast<double>((1ULL << 53) - 1);
    return low + (high - low) * u;
}

} // namespace

Uniform systemUniform()
{
    return [](double low, double high) { return between(*QRandomGenerator::global(), low, high); };
}

Uniform seededUniform(quint32 seed)
{
    // Copies of the returned function share this one generator and so continue a single sequence.
    auto g = std::make_shared<QRandomGenerator>(seed);
    return [g](double low, double high) { return between(*g, low, high); };
}

QList<Spark> generate(const Uniform& uniform)
{
    QList<Spark> out;
    out.reserve(sparkCount);
    for (int i = 0; i < sparkCount; ++i) {
        Spark p;
        p.id = i;
        // The step is 20 degrees and the jitter up to about 11.5 either way, so neighbours may
        // swap.
        const double angle = i * 2 * std::numbers::pi / sparkCount + uniform(-0.2, 0.2);
        const double distance = uniform(52, 92);
        // About a third are large; a large one needs no size of its own.
        p.size = uniform(0, 1) < 0.35 ? 2.5 : uniform(1, 2);
        p.delay = uniform(0, 0.15);
        p.dur = uniform(1.1, 2.0);
        p.dx = std::cos(angle) * distance;
        p.dy = std::sin(angle) * distance;
        out.append(p);
    }
    return out;
}

Glow glow(double size)
{
    return size >= 2 ? Glow{2.05, 4.45} : Glow{1.05, 0.45};
}

double flight(double t)
{
    // At 0.3125 of the time the spark is already 0.7625 of the way.
    return motion::bezier(0.2, 0.7, 0.3, 1.0, t);
}

} // namespace sparks
