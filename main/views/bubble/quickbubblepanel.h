#pragma once

#include "bubble.h"

class QQuickWindow;

/// A bubble's window as Qt Quick draws it; owns the window.
class QuickBubblePanel final : public BubblePanel
{
    Q_OBJECT
public:
    explicit QuickBubblePanel(QQuickWindow* window);
    ~QuickBubblePanel() override;

    QSizeF size() const override;
    void moveTo(QPointF origin) override;
    void orderFront() override;
    void orderOut() override;

private:
    QQuickWindow* m_window;
};
