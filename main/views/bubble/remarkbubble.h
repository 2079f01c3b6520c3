#pragma once

#include "bubble.h"
#include "logic/remarks/remarkview.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>

/// Remarks in a glass bubble beside the pointer: it pops in, follows the pointer,
/// and leaves when its time is up or at the first click or key press anywhere.
/// The desktop comes in through the hooks below, so all of it runs in tests.
class RemarkBubble : public QObject, public RemarkView
{
    Q_OBJECT
public:
    explicit RemarkBubble(QObject* parent = nullptr);
    ~RemarkBubble() override;

    /// Makes the window for a bubble showing model; the bubble owns what it
    /// returns. Unset or null: nothing can be drawn and the remark is lost.
    std::function<BubblePanel*(BubbleModel* model)> makePanel;
    /// The pointer's position now, in the coordinates of screenAreas.
    std::function<QPointF()> pointerAt;
    /// The displays, for placing the bubble.
    std::function<QList<ScreenArea>()> screenAreas;
    /// Starts (true) or stops watching every click and key press on the desktop;
    /// while on, each one should reach pressed().
    std::function<void(bool on)> watchPresses;

    /// The bubble's window while a remark is on screen (or leaving it).
    QPointer<BubblePanel> panel;
    /// What the bubble on screen shows; a fresh one per bubble.
    QPointer<BubbleModel> model;
    /// The window's origin as last applied.
    QPointF pos;
    /// Clicks and key presses are being watched to dismiss the bubble.
    bool clickMonitor = false;
    /// Moves the bubble after the pointer while it is up.
    QTimer followTimer;

    /// Puts text in a bubble beside the pointer for duration seconds, replacing
    /// any bubble at once.
    void show(const QString& text, double duration) override;
    /// Lets the bubble leave: it shrinks away and its window goes 0.3 s later.
    void hide() override;
    bool showing() const override { return !panel.isNull(); }
    /// The window origin that puts a bubble window of size beside the pointer now.
    QPointF target(QSizeF size) const;
    /// A click or key press anywhere while the bubble is up.
    void pressed();

private:
    /// Removes the bubble at once, without animation.
    void tearDown();
    void follow();
    void setWatching(bool on);

    /// Since the last step of the glide.
    QElapsedTimer m_sinceFollow;
};
