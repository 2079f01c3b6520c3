#pragma once

#include "confetti.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

/// The confetti over the achievements window: each new value of trigger fires
/// one burst, emitting for duration seconds from a line 12 points above the
/// top edge; pieces already in the air live out their six seconds. It takes no
/// mouse input, so clicks reach what is beneath.
///
/// Drawn with QPainter, as Qt Quick's software renderer has no particles; it
/// animates (at the display's pace) only while pieces are in the air.
class ConfettiView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The celebration counter; a change to a positive value fires a burst.
    Q_PROPERTY(int trigger READ trigger WRITE setTrigger NOTIFY triggerChanged)
    /// Seconds the next burst emits for.
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    /// Pieces in the air now.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ConfettiView(QQuickItem* parent = nullptr);

    int trigger() const { return m_lastTrigger; }
    void setTrigger(int trigger);
    double duration() const { return m_duration; }
    void setDuration(double duration);
    int count() const { return int(m_emitter.particles().size()); }
    /// How many bursts have been fired since the view was made.
    int bursts() const { return m_bursts; }

    /// Emits for seconds, starting the emitter's clock anew.
    Q_INVOKABLE void burst(double seconds);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void triggerChanged();
    void durationChanged();
    void countChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void tick();
    /// The nine pieces, white shapes tinted with their cell's colour, drawn at
    /// twice their size so that turned and scaled they stay smooth.
    static const std::array<QImage, 9>& pieces();

    confetti::Emitter m_emitter;
    int m_lastTrigger = 0;
    int m_bursts = 0;
    double m_duration = 2.0;
    bool m_firePending = false;
    QTimer m_frame;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
};
