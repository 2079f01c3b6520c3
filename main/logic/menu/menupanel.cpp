#include "menupanel.h"

#include "platform/clock.h"

#include <algorithm>
#include <utility>

MenuPanel::MenuPanel(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

bool MenuPanel::mayOpen() const
{
    return m_clock.uptime() - m_closedAt >= reopenGuard;
}

bool MenuPanel::takeItemPress()
{
    const std::optional<double> at = std::exchange(m_itemPressAt, std::nullopt);
    return at && m_clock.uptime() - *at < itemPressHold;
}

void MenuPanel::open(QList<RWRow> rows, QRect under)
{
    if (m_open)
        return;
    m_rows = std::move(rows);
    m_anchor = under;
    m_itemPressAt.reset();
    m_open = true;
    Q_EMIT rowsChanged();
    Q_EMIT openChanged();
    Q_EMIT opened();
}

void MenuPanel::close()
{
    if (!m_open)
        return;
    // Uptime, not wall time: a clock set back while the panel was open must not
    // hold the menu shut.
    m_closedAt = m_clock.uptime();
    m_open = false;
    setCardArea({});
    Q_EMIT openChanged();
    Q_EMIT closed();
}

void MenuPanel::setCardArea(const QRectF& area)
{
    if (area == m_cardArea)
        return;
    m_cardArea = area;
    Q_EMIT cardAreaChanged();
}

void MenuPanel::pressedAt(const QPointF& point, int button)
{
    if (button != 1 && button != 3)
        return;
    // Before the window has said where its card is, no press can be told apart.
    if (!m_open || m_cardArea.isEmpty() || m_cardArea.contains(point))
        return;
    // Hosts that say only where they were clicked give the item as a point: the
    // item is about a tray icon's size around it.
    constexpr int aroundPoint = 12;
    const QRect item = m_anchor.width() <= 2 && m_anchor.height() <= 2
                           ? m_anchor.adjusted(-aroundPoint, -aroundPoint, aroundPoint, aroundPoint)
                           : m_anchor;
    const bool onItem = !m_anchor.isEmpty() && QRectF(item).contains(point);
    close();
    if (onItem)
        m_itemPressAt = m_clock.uptime();
}

void MenuPanel::choose(int index)
{
    if (!m_open || index < 0 || index >= m_rows.size())
        return;
    const RWRow& row = m_rows[index];
    if (row.separator || !row.action)
        return;
    // The action is taken out first: an action that opens a window must find the
    // panel gone, and one that opens the menu again gets fresh rows.
    const std::function<void()> action = row.action;
    close();
    action();
}

QPointF MenuPanel::placeUnder(const QRectF& item, const QSizeF& size, const QRectF& workArea)
{
    const QSizeF card(size.width() - pad.left() - pad.right(),
                      size.height() - pad.top() - pad.bottom());
    double left = item.left();
    double top = item.bottom() + edgeGap;
    if (!workArea.isEmpty()) {
        if (top + card.height() > workArea.bottom() - edgeGap)
            top = item.top() - edgeGap - card.height();
        // A host gives the point of the click, which lies on its panel, outside
        // the work area: the card comes off the panel's edge into the area.
        left = std::clamp(
            left, workArea.left() + edgeGap,
            std::max(workArea.left() + edgeGap, workArea.right() - edgeGap - card.width()));
        top = std::clamp(
            top, workArea.top() + edgeGap,
            std::max(workArea.top() + edgeGap, workArea.bottom() - edgeGap - card.height()));
    }
    return {left - pad.left(), top - pad.top()};
}

QPointF MenuPanel::placeAtPointer(const QPointF& pointer, const QSizeF& size,
                                  const QRectF& workArea)
{
    const QSizeF card(size.width() - pad.left() - pad.right(),
                      size.height() - pad.top() - pad.bottom());
    double left = pointer.x();
    double top = pointer.y();
    if (!workArea.isEmpty()) {
        left = std::clamp(
            left, workArea.left() + edgeGap,
            std::max(workArea.left() + edgeGap, workArea.right() - edgeGap - card.width()));
        // Below the pointer where it fits, else above it, as context menus do.
        if (top + card.height() > workArea.bottom() - edgeGap)
            top = pointer.y() - card.height();
        top = std::clamp(
            top, workArea.top() + edgeGap,
            std::max(workArea.top() + edgeGap, workArea.bottom() - edgeGap - card.height()));
    }
    return {left - pad.left(), top - pad.top()};
}

QVariantList MenuPanel::rowData() const
{
    QVariantList list;
    list.reserve(m_rows.size());
    for (const RWRow& row : m_rows) {
        QVariantMap map{
            {QStringLiteral("title"), row.title},
            {QStringLiteral("check"), row.check},
            {QStringLiteral("toggle"), row.toggle},
            {QStringLiteral("separator"), row.separator},
            {QStringLiteral("dim"), row.dim},
            {QStringLiteral("bold"), row.bold},
            {QStringLiteral("accent"), row.accent},
            {QStringLiteral("chevron"), row.chevron},
            {QStringLiteral("enabled"), bool(row.action)},
        };
        if (row.trailing)
            map.insert(QStringLiteral("trailing"), *row.trailing);
        if (row.subtitle)
            map.insert(QStringLiteral("subtitle"), *row.subtitle);
        list.append(map);
    }
    return list;
}

QVariantMap MenuPanel::padData() const
{
    return {{QStringLiteral("top"), pad.top()},
            {QStringLiteral("leading"), pad.left()},
            {QStringLiteral("bottom"), pad.bottom()},
            {QStringLiteral("trailing"), pad.right()}};
}
