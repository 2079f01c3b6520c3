/*
 * Shows the title in the tray through a StatusNotifierItem with a native menu, and on X11 through
 * an XEmbed icon while no watcher is present. The title and pressed state are kept here, so a
 * fallback made late starts with the current ones. The watcher's coming and going switches between
 * the two, and a click on either stores its place for geometry() before the same signal goes out.
 */
#include "trayitem.h"

#include "trayicon.h"

#include <QSystemTrayIcon>

namespace {

constexpr int fallbackDelayMs = 1500;

} // namespace

TrayItem::TrayItem(bool x11, QObject* parent) : QObject(parent), m_x11(x11)
{
    // Where the panel cannot be placed, a click opens the host's own menu instead.
    m_item.setItemIsMenu(!x11);
    // One handler serves all three kinds of click. The point is stored before the signal, since a
    // slot may ask geometry() where to hang the panel.
    const auto clicked = [this](const QPoint& at) {
        // Hosts that do not know where the click was send 0, 0.
        m_clicked = at.isNull() ? QRect() : QRect(at, QSize(1, 1));
        Q_EMIT pressed();
    };
    connect(&m_item, &StatusNotifierItem::activated, this, clicked);
    connect(&m_item, &StatusNotifierItem::secondaryActivated, this, clicked);
    connect(&m_item, &StatusNotifierItem::contextMenuRequested, this, clicked);
    m_fallbackDelay.setSingleShot(true);
    m_fallbackDelay.setInterval(fallbackDelayMs);
    connect(&m_fallbackDelay, &QTimer::timeout, this, [this] { useFallback(true); });
    connect(&m_item, &StatusNotifierItem::watcherChanged, this, [this](bool present) {
        if (present) {
            m_fallbackDelay.stop();
            useFallback(false);
        } else if (!m_fallback) {
            m_fallbackDelay.start();
        }
        Q_EMIT shownChanged();
    });
    connect(&m_menu, &DBusMenu::aboutToShow, this, &TrayItem::rowsWanted);
    connect(&m_menu, &DBusMenu::activated, this, [this](int index) {
        // An index outside the map gives -1 and is dropped, as is a row with no action.
        const int row = m_rowOfItem.value(index, -1);
        if (row < 0 || row >= m_rows.size() || !m_rows[row].action)
            return;
        // The row may change the rows (a checkmark, the language) or end the program.
        const std::function<void()> action = m_rows[row].action;
        action();
        Q_EMIT rowsWanted();
    });

    // The menu first, so that a host reading the item finds it there.
    const bool started = m_menu.start(statusNotifierMenuPath) && m_item.start();
    // A failed start or an absent watcher brings the fallback at once; the delay is only for a
    // watcher that leaves later.
    useFallback(!started || !m_item.watcherPresent());
}

// Defined here because the unique_ptr needs the complete TrayIcon to delete it, and the header
// only declares that class.
TrayItem::~TrayItem() = default;

void TrayItem::useFallback(bool on)
{
    if (!m_x11)
        return;
    if (on == bool(m_fallback))
        return;
    if (!on) {
        m_fallback.reset();
        return;
    }
    m_fallback = std::make_unique<TrayIcon>();
    connect(m_fallback.get(), &TrayIcon::pressed, this, [this] {
        m_clicked = QRect();
        Q_EMIT pressed();
    });
    m_fallback->setTitle(m_title);
    m_fallback->setPressed(m_pressed);
}

void TrayItem::setTitle(const QString& title)
{
    if (title.isEmpty() || title == m_title)
        return;
    m_title = title;
    if (m_fallback)
        m_fallback->setTitle(title);
    m_item.setLabel(title, labelGuide(title));
    m_item.setToolTip(title);
    drawIcons();
}

void TrayItem::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    if (m_fallback)
        m_fallback->setPressed(pressed);
    if (!m_title.isEmpty())
        drawIcons();
}

void TrayItem::drawIcons()
{
    QList<QImage> icons;
    for (const int px : trayIconSizes)
        icons.append(renderTrayTitle(m_title, px, m_pressed));
    m_item.setIcon(icons);
}

void TrayItem::setRows(const QList<RWRow>& rows)
{
    m_rows = rows;
    m_menu.setItems(menuItems(rows, &m_rowOfItem));
}

bool TrayItem::shown() const
{
    return m_item.watcherPresent() || (m_fallback && QSystemTrayIcon::isSystemTrayAvailable());
}

QRect TrayItem::geometry() const
{
    return m_fallback ? m_fallback->geometry() : m_clicked;
}

QList<DBusMenuItem> TrayItem::menuItems(const QList<RWRow>& rows, QList<int>* rowOfItem)
{
    QList<DBusMenuItem> items;
    QList<int> rowOf;
    // Items and rowOf grow in step, one entry each. A row with a subtitle, then a separator, then
    // a plain row give four items and the map 0, 0, 1, 2, so a click on the subtitle runs its
    // row's action.
    for (int i = 0; i < rows.size(); ++i) {
        const RWRow& row = rows[i];
        if (row.separator) {
            items.append({.label = QString(), .separator = true});
            rowOf.append(i);
            continue;
        }
        DBusMenuItem item;
        item.label =
            row.trailing ? row.title + QStringLiteral(" (") + *row.trailing + u')' : row.title;
        item.enabled = bool(row.action);
        item.checkable = row.toggle;
        item.checked = row.check;
        items.append(item);
        rowOf.append(i);
        if (row.subtitle && !row.subtitle->isEmpty()) {
            items.append({.label = *row.subtitle, .enabled = bool(row.action)});
            rowOf.append(i);
        }
    }
    if (rowOfItem)
        *rowOfItem = rowOf;
    return items;
}

QString TrayItem::labelGuide(const QString& title)
{
    QString guide = title;
    for (QChar& c : guide) {
        if (c.isDigit())
            c = u'0';
    }
    // "1.50 km" has become "0.00 km" with the point at 1, so it grows to "00.00 km". "12.34 km"
    // has its point at 2 and stays "00.00 km"; a title without a point gets no extra digit.
    const qsizetype point = guide.indexOf(u'.');
    if (point == 1)
        guide.prepend(u'0');
    return guide;
}
