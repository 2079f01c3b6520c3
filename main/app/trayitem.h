#pragma once

#include "logic/menu/rwrow.h"
#include "platform/linux/dbusmenu.h"
#include "platform/linux/statusnotifier.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class TrayIcon;

/// The one tray item the program shows. Where a StatusNotifierWatcher with a host
/// runs (every Wayland desktop, KDE, and panels with an SNI host), it is Roamwise's
/// own StatusNotifierItem: the title as a text label beside the icon where the host
/// shows labels, the drawn title as the icon, and the menu's rows as a native menu
/// for hosts that draw menus themselves. Everywhere else it is the XEmbed icon of
/// QSystemTrayIcon. The two are never shown at once: the fallback exists only
/// while no host shows the item, and goes as soon as one does.
class TrayItem : public QObject
{
    Q_OBJECT
public:
    /// x11: the session is X11, where the program places its own menu panel under
    /// a point on the screen and XEmbed trays exist. Elsewhere (Wayland) hosts are
    /// asked to open the native menu on a click, and there is no fallback: with no
    /// host nothing is shown, and status bars read the title from the bus.
    explicit TrayItem(bool x11, QObject* parent = nullptr);
    ~TrayItem() override;

    /// Today's distance, as label, tooltip and drawn icon. The item appears with the
    /// first non-empty title.
    void setTitle(const QString& title);
    /// The rows of the native menu, the same as the panel's; a row's action runs
    /// when a host reports a click on it.
    void setRows(const QList<RWRow>& rows);
    /// Where the menu panel hangs: the tray icon's rectangle, or the point a host
    /// gave with its last click; empty when unknown.
    QRect geometry() const;
    /// Draws the item pressed while the menu panel is open, as usual otherwise.
    void setPressed(bool pressed);
    /// Whether something shows the item: a StatusNotifierItem host, or on X11 an
    /// XEmbed tray.
    bool shown() const;
    /// Whether a host has its native menu of the item open.
    bool nativeMenuOpen() const { return m_menu.isOpen(); }

    /// The native menu's items for rows: a row's subtitle follows it as an item of
    /// its own (a native menu item has one line), and its trailing text goes in
    /// brackets after the title. rowOfItem gets, for each item, the row it stands for.
    static QList<DBusMenuItem> menuItems(const QList<RWRow>& rows, QList<int>* rowOfItem = nullptr);
    /// The widest text the label is expected to grow to, for hosts that size the
    /// label by it: every digit a 0, and at least two before the point, so a day's
    /// figure does not make the panel shift as it grows.
    static QString labelGuide(const QString& title);

Q_SIGNALS:
    /// A click on the item that opens or closes the menu panel.
    void pressed();
    /// The native menu is about to open, or a row of it has run: the rows should be
    /// set afresh.
    void rowsWanted();
    /// A StatusNotifierItem host came or went.
    void shownChanged();

private:
    void useFallback(bool on);
    /// Gives the StatusNotifierItem the title drawn, pressed or not.
    void drawIcons();

    StatusNotifierItem m_item;
    DBusMenu m_menu;
    bool m_x11;
    std::unique_ptr<TrayIcon> m_fallback;
    /// A host that goes away may be back at once (a panel restarting, an answer
    /// on its way): the fallback waits a moment, so no icon flashes up and away.
    QTimer m_fallbackDelay;
    QString m_title;
    bool m_pressed = false;
    QList<RWRow> m_rows;
    QList<int> m_rowOfItem;
    QRect m_clicked;
};
