#pragma once

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

/// What a remark bubble shows, observed by its view: the text, fixed before the
/// view is built, and the animation phase the view scales and fades by.
class BubbleModel : public QObject
{
    Q_OBJECT
    /// 0 not yet visible, 1 popping in, 2 fully shown, 3 leaving.
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    explicit BubbleModel(QString text, QObject* parent = nullptr)
        : QObject(parent), m_text(std::move(text))
    {}

    int phase() const { return m_phase; }
    void setPhase(int phase);
    QString text() const { return m_text; }

Q_SIGNALS:
    void phaseChanged();

private:
    int m_phase = 0;
    QString m_text;
};

/// The window a bubble is drawn in: borderless, transparent, above everything,
/// never taking a click or the focus. Made by the windows module.
class BubblePanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// The window's size: the bubble and the room for its shadow on every side.
    virtual QSizeF size() const = 0;
    /// Moves the window's top-left corner to origin (global coordinates).
    virtual void moveTo(QPointF origin) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

/// A display's whole frame and the part of it windows may use (no panels or docks).
struct ScreenArea
{
    QRectF frame;
    QRectF visible;
};

namespace bubble {

/// The room around the capsule inside its window, which holds the shadow.
inline constexpr QMarginsF pad{34, 30, 34, 48}; // left, top, right, bottom

/// Where a window of size goes for a pointer at mouse: the capsule's left edge 10
/// points right of the pointer and its top edge 20 points below it; to the left
/// of the pointer where that would cross the right edge of the usable area of the
/// display under the pointer, above it where it would cross the bottom edge.
/// Coordinates have y growing downwards.
QPointF target(QSizeF size, QPointF mouse, const QList<ScreenArea>& screens);

/// The share of the remaining way to its target the bubble covers in seconds: 22 %
/// per sixtieth of a second, compounded, so the glide keeps its pace whatever the
/// timer's interval and however late it fires.
double followShare(double seconds);

} // namespace bubble
