#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

class QSystemTrayIcon;

/// The tray item: today's distance drawn into its icon (tray hosts show icons,
/// not text) and as its tooltip, and a press on it reported as one signal.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);

    /// Shows title (e.g. "1.50 km" or "1.50 км", always "%.2f " + unit) drawn into
    /// the icon, and as tooltip. The item appears with the first non-empty title.
    void setTitle(const QString& title);
    /// The title shown now; "" before the first.
    QString title() const { return m_title; }
    /// The item's rectangle on screen as the tray host reports it; empty when unknown.
    QRect geometry() const;
    /// Draws the item pressed (while its menu is open) or as usual.
    void setPressed(bool pressed);

Q_SIGNALS:
    /// A left or right press on the item (the program opens its menu on press).
    void pressed();

private:
    void draw();

    QSystemTrayIcon* m_tray;
    QString m_title;
    bool m_pressed = false;
};

/// The sizes the title is drawn at: 16 for small panels, 22 and 24 for the usual
/// ones, the rest for tall or HiDPI panels; hosts take the nearest, so none is
/// scaled far.
inline constexpr int trayIconSizes[] = {16, 22, 24, 32, 48, 64};

/// The title drawn for a tray icon of size px (square): the number large, the unit
/// small, legible at 16-24 px. Pressed, it stands on a rounded tile of its own, as
/// a panel draws a pressed button, while the item's menu is open.
QImage renderTrayTitle(const QString& title, int px, bool pressed = false);
