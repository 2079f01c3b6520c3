#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QTimer>
#include <QVariantMap>

#include <optional>

/// One row of the menu, as the shell describes it.
struct DBusMenuItem
{
    QString label; // "" for a separator
    bool separator = false;
    bool enabled = true;    // false: a label-only row (e.g. today's distance)
    bool checkable = false; // a checkmark item ("toggle-type" "checkmark")
    bool checked = false;

    friend bool operator==(const DBusMenuItem&, const DBusMenuItem&) = default;
};

/// An item with its properties and the items under it, (ia{sv}av); on the bus each
/// child travels as a variant holding the same structure.
struct DBusMenuLayout
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

/// An item's properties, (ia{sv}).
struct DBusMenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};

/// Names of an item's properties, (ias).
struct DBusMenuItemKeys
{
    int id = 0;
    QStringList names;
};

/// One event of EventGroup, (isvu).
struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuItemProperties)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

class DBusMenu;

/// com.canonical.dbusmenu for DBusMenu, with its introspection written out so that it
/// does not hang on when our types were registered with QtDBus.
class DBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                ""
                "  <interface name=\"com.canonical.dbusmenu\">\n"
                "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                "    <method name=\"GetLayout\">\n"
                "      <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                "      <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetGroupProperties\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetProperty\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Event\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
                "      <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"EventGroup\">\n"
                "      <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShow\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShowGroup\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <signal name=\"ItemsPropertiesUpdated\">\n"
                "      <arg name=\"updatedProps\" type=\"a(ia{sv})\"/>\n"
                "      <arg name=\"removedProps\" type=\"a(ias)\"/>\n"
                "    </signal>\n"
                "    <signal name=\"LayoutUpdated\">\n"
                "      <arg name=\"revision\" type=\"u\"/>\n"
                "      <arg name=\"parent\" type=\"i\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenu& menu);

    uint version() const;
    QString textDirection() const;
    QString status() const;
    QStringList iconThemePath() const;

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayout& layout);
    QList<DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                     const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<DBusMenuItemProperties>& updatedProps,
                                const QList<DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);

private:
    DBusMenu& m_menu;
};

/// The tray menu on the session bus as com.canonical.dbusmenu, for status notifier
/// hosts that draw the menu themselves. The rows are one flat level under the root
/// item 0, with ids 1..n in order.
/// QtDBus keeps the call being answered on the adaptor's parent: the menu holds it so
/// that the adaptor can refuse unknown items.
class DBusMenu : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    explicit DBusMenu(QObject* parent = nullptr);
    ~DBusMenu() override;

    /// Serves the menu at path on the session bus; false when there is no bus or the
    /// path is taken.
    bool start(const QString& path);

    /// Hosts are told of a changed layout, or only of the changed properties when
    /// the rows stay the same in number and kind.
    void setItems(const QList<DBusMenuItem>& items);
    QList<DBusMenuItem> items() const;
    /// Goes up with every change of layout.
    uint revision() const;
    /// Whether a host has the menu open: from its "opened" event on the root to
    /// its "closed", or at most openLimitMs, so that a host that never says
    /// "closed" does not hold the menu open for good.
    bool isOpen() const;
    static constexpr int openLimitMs = 2 * 60 * 1000;

Q_SIGNALS:
    /// The row at index (0-based) was clicked. A click on a row of a layout that has
    /// changed since is dropped: its index may now name another row.
    void activated(int index);
    /// A host is about to show the menu: the place to bring the rows up to date,
    /// with setItems() before returning, so that the host shows them.
    void aboutToShow();
    /// isOpen() changed.
    void openChanged(bool open);

private:
    friend class DBusMenuAdaptor;

    bool known(int id) const;
    /// Every property of the item with id, or nothing for an unknown id.
    std::optional<QVariantMap> properties(int id) const;
    std::optional<DBusMenuLayout> layout(int id, int depth, const QStringList& names) const;
    bool handleEvent(int id, const QString& eventId);

    DBusMenuAdaptor* m_adaptor;
    QString m_path;
    QList<DBusMenuItem> m_items;
    uint m_revision = 1;
    /// Runs while a host has the menu open.
    QTimer m_open;
};
