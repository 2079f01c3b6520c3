#pragma once

#include "logic/remarks/remarkview.h"

#include <QObject>
#include <QTimer>

/// Remarks as desktop notifications (org.freedesktop.Notifications), where no
/// bubble can be placed beside the pointer: in a Wayland session a program does
/// not know where the pointer is. Each remark replaces the one before, expires
/// after its duration and is transient, so it stays out of the notification
/// history. Without a notification server nothing is shown, and stderr says so
/// once.
class RemarkNotifications : public QObject, public RemarkView
{
    Q_OBJECT
public:
    explicit RemarkNotifications(QObject* parent = nullptr);

    void show(const QString& text, double duration) override;
    void hide() override;
    bool showing() const override { return m_showing.isActive(); }

    /// A notification of its own that stays until it is read (not a remark: it
    /// neither replaces one nor is replaced). Nothing without a server.
    void tell(const QString& text);

    /// The id the server gave the last remark; 0 before the first.
    uint lastId() const { return m_id; }

private Q_SLOTS:
    void closed(uint id, uint reason);

private:
    bool serverPresent();

    uint m_id = 0;
    /// Runs while a remark is on screen.
    QTimer m_showing;
    bool m_connected = false;
    bool m_toldMissing = false;
};
