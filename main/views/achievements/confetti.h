#pragma once

#include <QPointF>

#include <array>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

/// The confetti shower of a celebration, as a particle system on plain numbers:
/// nine cells (one per colour) emit pieces from a horizontal line 12 points
/// above the top edge; the pieces fly down in a narrow cone, fall faster under a
/// constant pull, spin and fade. Drawing is the view's business; here is only
/// where each piece is, how it is turned, how big and how opaque.
///
/// Coordinates are the view's: y grows downwards, the top edge is y = 0.
namespace confetti {

/// One colour of pieces.
struct Cell
{
    std::uint32_t rgb; ///< 0xRRGGBB
    bool rect;         ///< a 10 x 5 rounded rectangle, else a 7 x 7 disc
};

/// The nine cells in emission order; cell i is a disc when i mod 3 is 2.
const std::array<Cell, 9>& cells();

/// Pieces per second of each cell while the emitter is switched on.
inline constexpr double birthRate = 9;
/// Seconds a piece lives.
inline constexpr double lifetime = 6;
/// Initial speed, points per second, uniformly within speed +- speedRange.
inline constexpr double speed = 160;
inline constexpr double speedRange = 90;
/// Width of the cone of initial directions around straight down, radians.
inline constexpr double emissionRange = 0.2 * std::numbers::pi;
/// Downward pull, points per second squared.
inline constexpr double gravity = 210;
/// Rotation speed, radians per second, uniformly within spin +- spinRange.
inline constexpr double spin = 3;
inline constexpr double spinRange = 7;
/// Size factor, uniformly within scale +- scaleRange.
inline constexpr double scale = 1;
inline constexpr double scaleRange = 0.45;
/// Opacity lost per second of life.
inline constexpr double fadePerSecond = 0.1;
/// Height of the emitting line above the top edge.
inline constexpr double lineAbove = 12;
/// Piece sizes in points.
inline constexpr double rectWidth = 10;
inline constexpr double rectHeight = 5;
inline constexpr double rectRadius = 1;
inline constexpr double discSize = 7;

/// One piece. Its motion is closed-form in its age, so a piece is where it should
/// be whatever the frame rate.
struct Particle
{
    int cell = 0;
    QPointF start;    ///< where it was born
    QPointF velocity; ///< at birth, points per second
    double spin = 0;  ///< radians per second
    double scale = 1;
    double age = 0; ///< seconds

    QPointF position() const
    {
        return start + velocity * age + QPointF(0, 0.5 * gravity * age * age);
    }
    /// Radians; every piece is born upright.
    double angle() const { return spin * age; }
    double opacity() const { return 1 - fadePerSecond * age; }
};

class Emitter
{
public:
    explicit Emitter(std::uint32_t seed = std::random_device{}());

    /// Width of the emitting line (the view's width).
    void setWidth(double width) { m_width = width; }
    double width() const { return m_width; }
    /// The master switch over the cells' rates: 0 (silent) or 1 (emitting).
    void setBirthRate(double rate) { m_birthRate = rate; }
    double birthRate() const { return m_birthRate; }
    /// Starts the emitter's clock anew: the next piece of each cell is due one
    /// full period from now, as if the emitter had just been made.
    void restart();

    /// Moves time on by dt seconds: ages every piece, lets those past their
    /// lifetime go, and emits the pieces due within dt (each already aged by the
    /// part of dt since it was due).
    void advance(double dt);

    /// Lets go the pieces wholly below y. Pieces only ever move down (they start
    /// downwards and gravity pulls down), so one that has left through the
    /// bottom edge never shows again.
    void dropBelow(double y);

    const std::vector<Particle>& particles() const { return m_particles; }
    /// Pieces emitted since this emitter was made.
    long long emitted() const { return m_emitted; }

private:
    Particle born(int cell);

    std::mt19937 m_random;
    double m_width = 0;
    double m_birthRate = 0;
    /// Per cell: pieces owed, as a fraction of one.
    std::array<double, 9> m_owed{};
    std::vector<Particle> m_particles;
    long long m_emitted = 0;
};

/// The longest single step of the simulation, so that no piece is drawn where a
/// long frame would have put it past a whole stretch of its fall at once.
inline constexpr double maxStep = 0.1;

/// Moves emitter on by the real time elapsed since the last frame, in steps of
/// at most maxStep, letting go of the pieces below bottom after each: a busy
/// machine draws fewer frames, not a slower shower. More than a lifetime counts
/// as a lifetime (everything in the air then is gone anyway), so a stall of any
/// length costs a bounded number of steps.
void advanceBy(Emitter& emitter, double elapsed, double bottom);

} // namespace confetti
