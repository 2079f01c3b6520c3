#include "confetti.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace confetti {

const std::array<Cell, 9>& cells()
{
    static const std::array<Cell, 9> list{{
        {0xF6B6E8, true},
        {0x9A78F2, true},
        {0x4E9FEF, false},
        {0x93DAFC, true},
        {0xF0703A, true},
        {0xFFC58A, false},
        {0x34C795, true},
        {0xE8A73A, true},
        {0xFFFFFF, false},
    }};
    return list;
}

Emitter::Emitter(std::uint32_t seed) : m_random(seed) {}

void Emitter::restart()
{
    m_owed.fill(0);
}

Particle Emitter::born(int cell)
{
    const auto uniform = [this](double centre, double range) {
        return std::uniform_real_distribution<double>(centre - range, centre + range)(m_random);
    };
    Particle p;
    p.cell = cell;
    p.start = QPointF(std::uniform_real_distribution<double>(0, std::max(m_width, 0.0))(m_random),
                      -lineAbove);
    // Straight down is pi/2 with y growing downwards; the cone spreads half its
    // width to either side.
    const double direction = uniform(std::numbers::pi / 2, emissionRange / 2);
    const double v = uniform(speed, speedRange);
    p.velocity = QPointF(v * std::cos(direction), v * std::sin(direction));
    p.spin = uniform(confetti::spin, spinRange);
    p.scale = uniform(confetti::scale, scaleRange);
    return p;
}

void Emitter::advance(double dt)
{
    if (dt <= 0)
        return;
    for (Particle& p : m_particles)
        p.age += dt;
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& p) { return p.age >= lifetime; }),
                      m_particles.end());
    if (m_birthRate <= 0)
        return;
    const double rate = confetti::birthRate * m_birthRate;
    for (int cell = 0; cell < int(m_owed.size()); ++cell) {
        double& owed = m_owed[size_t(cell)];
        owed += rate * dt;
        // A piece falls due each time a whole one is owed; it was due (owed - 1)
        // / rate seconds ago, and has been flying since.
        while (owed >= 1) {
            owed -= 1;
            Particle p = born(cell);
            p.age = std::min(owed / rate, dt);
            if (p.age < lifetime)
                m_particles.push_back(p);
            ++m_emitted;
        }
    }
}

void Emitter::dropBelow(double y)
{
    // Half the diagonal of the largest piece at its largest scale covers any turn.
    const double reach = 0.5 * std::hypot(rectWidth, rectHeight) * (scale + scaleRange);
    m_particles.erase(
        std::remove_if(m_particles.begin(), m_particles.end(),
                       [y, reach](const Particle& p) { return p.position().y() - reach > y; }),
        m_particles.end());
}

void advanceBy(Emitter& emitter, double elapsed, double bottom)
{
    double left = std::min(elapsed, lifetime);
    while (left > 0) {
        const double step = std::min(left, maxStep);
        emitter.advance(step);
        emitter.dropBelow(bottom);
        left -= step;
    }
}

} // namespace confetti
