#pragma once

#include "fireflies.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

/// The fifteen fireflies over the achievements backdrop, on the 720 x 509
/// design canvas stretched to the item. New dots (random drift and twinkle)
/// and a clock at 0 come with each item.
///
/// Each dot is two small pictures made once on the CPU (its glow and its core),
/// moved and faded per frame, so a frame touches only the few pixels around the
/// dots. The core is the one fill of the dot; the glow lights only what lies
/// around it. Frames come at most 40 times a second, and only while running.
class FirefliesView : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Fireflies)
    /// Animating; set it false while the backdrop is not shown.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    /// Frames drawn since the item was made.
    Q_PROPERTY(int frames READ frames NOTIFY framesChanged)

public:
    static constexpr int frameMs = 25;

    explicit FirefliesView(QQuickItem* parent = nullptr);

    bool running() const { return m_running; }
    void setRunning(bool running);
    int frames() const { return m_frames; }
    const std::vector<fireflies::Fly>& flies() const { return m_flies; }
    /// Replaces the dots, for a picture whose dots must be known.
    void setFlies(std::vector<fireflies::Fly> flies);
    /// Stops the clock at t seconds, for the same reason.
    void holdClock(double t);

Q_SIGNALS:
    void runningChanged();
    void framesChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void watch(QQuickWindow* window);
    void updateTimer();
    /// Seconds on the dots' clock.
    double now() const;

    std::vector<fireflies::Fly> m_flies;
    QElapsedTimer m_clock;
    std::optional<double> m_heldAt;
    /// The dots' pictures must be made again.
    bool m_newFlies = false;
    QTimer m_frame;
    bool m_running = true;
    int m_frames = 0;
};
