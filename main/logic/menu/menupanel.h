#pragma once

#include "rwrow.h"

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <optional>

class Clock;

/// The status menu's state: whether the panel is open, with which rows, under
/// which rectangle, and when it last closed. The panel's window (in the windows
/// module) follows opened() and closed() and hands back the user's choices; every
/// rule about opening, closing and running a row lives here, where tests reach it.
class MenuPanel : public QObject
{
    Q_OBJECT
    /// The rows of the open panel for the view: one map per row with "title",
    /// "check", "separator", "dim", "bold", "accent", "chevron", "enabled" (it has
    /// an action), and "trailing" and "subtitle" only when present.
    Q_PROPERTY(QVariantList rows READ rowData NOTIFY rowsChanged)
    /// The transparent margin around the card, room for its shadow: "top",
    /// "leading", "bottom", "trailing".
    Q_PROPERTY(QVariantMap pad READ padData CONSTANT)
    /// Whether the panel is open.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    /// The card on screen while the panel shows it, in the coordinates of
    /// pressedAt(); set by the panel's window.
    Q_PROPERTY(QRectF cardArea READ cardArea WRITE setCardArea NOTIFY cardAreaChanged)

public:
    /// Transparent margin around the card, room for the shadow: top 10, leading
    /// 30, bottom 50, trailing 30.
    static constexpr QMarginsF pad{30, 10, 30, 50};
    /// The card keeps this far from the work area's edges, and hangs this far below
    /// the tray item.
    static constexpr double edgeGap = 6;
    /// A press on the tray item this soon after a close does not open the panel
    /// again: it is the same press that closed it.
    static constexpr double reopenGuard = 0.35;

    explicit MenuPanel(const Clock& clock, QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    /// Uptime of the last close; the distant past before the first.
    double closedAt() const { return m_closedAt; }
    /// Whether the guard after the last close has run out.
    bool mayOpen() const;
    /// Whether the last close was a press on the tray item itself, within the last
    /// itemPressHold seconds; asked once (the answer is then forgotten). Hosts that
    /// report the click on the item when the button comes up would otherwise open
    /// the panel again with the click whose press just closed it.
    bool takeItemPress();
    /// How long a press on the item waits for the click it begins.
    static constexpr double itemPressHold = 10;
    /// The tray item's rectangle on screen the open panel hangs under; empty when
    /// the tray host reports none, and the panel opens at the pointer instead.
    QRect anchor() const { return m_anchor; }
    const QList<RWRow>& rows() const { return m_rows; }

    /// Opens the panel with rows under the tray item's rectangle (or, when that is
    /// empty, at the pointer). Nothing happens while it is open.
    void open(QList<RWRow> rows, QRect under);
    /// Closes the panel, if open, and notes the time. Safe to call at any time.
    Q_INVOKABLE void close();
    /// The user chose row index: the panel closes, then the row's action runs. A
    /// row without action, a separator or an index out of range does nothing.
    Q_INVOKABLE void choose(int index);

    QRectF cardArea() const { return m_cardArea; }
    void setCardArea(const QRectF& area);
    /// Mouse button (1 left, 2 middle, 3 right, 4 and up the wheel and others)
    /// pressed anywhere on the desktop, the pointer at point: a left or right
    /// press outside the card closes the panel, and the press goes on to wherever
    /// it was aimed (nothing is grabbed). Presses on the card are the card's own;
    /// the middle button pastes or scrolls, and closes nothing. A press on the
    /// tray item (the anchor) is noted for takeItemPress().
    void pressedAt(const QPointF& point, int button);

    /// Where the panel (card plus pad) of size goes when it hangs under the tray
    /// item's rectangle: the card's left edge on the item's, its top edge 6 below
    /// the item. Where the card would run past the bottom of the work area (a tray
    /// at the bottom of the screen) it stands above the item instead. Either way
    /// the card stays at least 6 inside the work area on every side, so that it
    /// covers no panel (nor the item in it), at whichever edge the panel is.
    static QPointF placeUnder(const QRectF& item, const QSizeF& size, const QRectF& workArea);
    /// Where the panel goes when opened at the pointer: the card's top-left corner
    /// at the pointer, the whole card kept 6 inside the work area.
    static QPointF placeAtPointer(const QPointF& pointer, const QSizeF& size,
                                  const QRectF& workArea);

    QVariantList rowData() const;
    QVariantMap padData() const;

Q_SIGNALS:
    /// The panel should appear with rows() under anchor().
    void opened();
    /// The panel should go.
    void closed();
    void rowsChanged();
    void openChanged();
    void cardAreaChanged();

private:
    const Clock& m_clock;
    bool m_open = false;
    double m_closedAt = -std::numeric_limits<double>::infinity();
    QRect m_anchor;
    /// Uptime of a close by a press on the tray item, until its click is taken.
    std::optional<double> m_itemPressAt;
    QList<RWRow> m_rows;
    QRectF m_cardArea;
};
