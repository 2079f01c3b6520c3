/*
 * Answers tray hosts that draw a flat menu over the session bus. Calls arrive at the adaptor,
 * which keeps no state of its own and reads the rows, the revision and the open timer from the
 * menu. Id 0 is the root and the row at index i has id i + 1, so ids are only meaningful for the
 * current list. setItems() swaps the rows and announces either a new layout or just the changed
 * properties. Clicks travel the other way, through handleEvent() to a queued activated().
 */
#include "dbusmenu.h"

#include <QDBusConnection>
#include <QDBusMetaType>

#include <algorithm>
#include <mutex>

namespace {

// QtDBus can only marshal custom types it has been told of, and a list of such a type counts as a
// type of its own. Runs once per process, however many menus are made.
void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
    });
}

// Rows of one kind carry the same property names, so a change within a kind is a
// change of values that hosts can take without fetching the layout again.
int kind(const DBusMenuItem& item)
{
    // The separator flag wins: a row with both separator and checkable set is kind 0, just as
    // itemProperties() treats it.
    return item.separator ? 0 : item.checkable ? 2 : 1;
}

// The property names here must depend on kind() alone, because setItems() compares old and new
// maps key by key. A separator leaves out its label and check state, so changes to those never
// reach a host.
QVariantMap itemProperties(const DBusMenuItem& item)
{
    QVariantMap map{{QStringLiteral("enabled"), item.enabled}, {QStringLiteral("visible"), true}};
    if (item.separator) {
        map.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return map;
    }
    map.insert(QStringLiteral("label"), item.label);
    if (item.checkable) {
        map.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        map.insert(QStringLiteral("toggle-state"), item.checked ? 1 : 0);
    }
    return map;
}

// No names asks for every property.
QVariantMap only(const QVariantMap& map, const QStringList& names)
{
    if (names.isEmpty())
        return map;
    QVariantMap kept;
    // Names the item does not have are skipped without an error.
    for (const QString& name : names) {
        const auto it = map.constFind(name);
        if (it != map.cend())
            kept.insert(name, it.value());
    }
    return kept;
}

} // namespace

// The order of writes makes the signature (ia{sv}av), which must match the introspection text in
// the header.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // Naming the element type lets an array without children still go out as av.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

// Mirrors the writer field by field. Each child is unwrapped from its variant, and the cast comes
// back into this operator for the levels below.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    // The target may be reused, and the loop only appends.
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

// Fields go out as (isvu): reading them in another order would break the demarshalling.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// As a child of the menu, the adaptor is found by ExportAdaptors and deleted along with the menu.
DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu& menu) : QDBusAbstractAdaptor(&menu), m_menu(menu) {}

uint DBusMenuAdaptor::version() const
{
    return 3;
}

QString DBusMenuAdaptor::textDirection() const
{
    return QStringLiteral("ltr");
}

QString DBusMenuAdaptor::status() const
{
    return QStringLiteral("normal");
}

QStringList DBusMenuAdaptor::iconThemePath() const
{
    return {};
}

// The return value is the first out argument and the reference parameter the second, so hosts get
// the revision, then the layout. For an unknown id the error reply takes the place of both; it
// needs a bus message to answer, hence the calledFromDBus() check.
uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayout& layout)
{
    if (std::optional<DBusMenuLayout> found =
            m_menu.layout(parentId, recursionDepth, propertyNames))
        layout = std::move(*found);
    else if (m_menu.calledFromDBus())
        m_menu.sendErrorReply(QDBusError::InvalidArgs,
                              QStringLiteral("No menu item %1").arg(parentId));
    return m_menu.revision();
}

// Unknown ids are left out of the answer rather than failing the whole call.
QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                                  const QStringList& propertyNames)
{
    QList<int> wanted = ids;
    // No ids asks for every item.
    if (wanted.isEmpty()) {
        // The upper bound is inclusive because of the root: three rows give ids 0, 1, 2 and 3.
        for (int id = 0; id <= m_menu.m_items.size(); ++id)
            wanted.append(id);
    }
    QList<DBusMenuItemProperties> found;
    for (int id : std::as_const(wanted)) {
        if (std::optional<QVariantMap> map = m_menu.properties(id))
            found.append({id, only(*map, propertyNames)});
    }
    return found;
}

// A known item can still lack the property: asking a separator for "label" is answered with an
// error.
QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name)
{
    const std::optional<QVariantMap> map = m_menu.properties(id);
    if (map && map->contains(name))
        return QDBusVariant(map->value(name));
    if (m_menu.calledFromDBus())
        m_menu.sendErrorReply(QDBusError::InvalidArgs,
                              QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name));
    return QDBusVariant(QString());
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant& data,
                            uint timestamp)
{
    // The result of handleEvent() is dropped, as this call has no out argument to carry it.
    Q_UNUSED(data)
    Q_UNUSED(timestamp)
    m_menu.handleEvent(id, eventId);
}

// Returns the ids that name no item, in the order of the events. An event that is known but
// ignored, such as one on a disabled row, is not an error.
QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent>& events)
{
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!m_menu.handleEvent(event.id, event.eventId))
            errors.append(event.id);
    }
    return errors;
}

bool DBusMenuAdaptor::AboutToShow(int id)
{
    // Only the root has children to show; the host is told whether to fetch the
    // layout again.
    if (id != 0)
        return false;
    // Slots connected directly run inside the emit, so a setItems() there has already raised the
    // revision when it is compared: 4 before and 5 after gives true. If only property values
    // changed, the revision stays and the answer is false, as ItemsPropertiesUpdated has carried
    // them.
    const uint before = m_menu.revision();
    Q_EMIT m_menu.aboutToShow();
    return m_menu.revision() != before;
}

// Sorts ids into unknown ones, returned through idErrors, and those whose layout changed. Only the
// root can be among the latter; known rows appear in neither list.
QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    idErrors.clear();
    QList<int> updates;
    for (int id : ids) {
        if (!m_menu.known(id))
            idErrors.append(id);
        else if (id == 0 && AboutToShow(0))
            updates.append(0);
    }
    return updates;
}

// Types are registered here so that they are known before start() can export the adaptor.
DBusMenu::DBusMenu(QObject* parent) : QObject(parent), m_adaptor(new DBusMenuAdaptor(*this))
{
    registerTypes();
    m_open.setSingleShot(true);
    m_open.setInterval(openLimitMs);
    // A single-shot timer is already inactive when timeout is emitted, so isOpen() agrees with the
    // false sent here.
    connect(&m_open, &QTimer::timeout, this, [this] { Q_EMIT openChanged(false); });
}

DBusMenu::~DBusMenu()
{
    if (!m_path.isEmpty())
        QDBusConnection::sessionBus().unregisterObject(m_path);
}

// A menu keeps its first path: starting again with the same path succeeds, with another it returns
// false and changes nothing.
bool DBusMenu::start(const QString& path)
{
    if (!m_path.isEmpty())
        return m_path == path;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    // Stored only after success, so a failed start can be tried again and the destructor does not
    // unregister a path this menu never held.
    m_path = path;
    return true;
}

void DBusMenu::setItems(const QList<DBusMenuItem>& items)
{
    if (items == m_items)
        return;
    // The sizes are compared first because std::equal reads as many old rows as there are new
    // ones.
    const bool sameRows =
        items.size() == m_items.size() &&
        std::equal(items.cbegin(), items.cend(), m_items.cbegin(),
                   [](const DBusMenuItem& a, const DBusMenuItem& b) { return kind(a) == kind(b); });
    // The new rows are in place before any signal goes out, so whoever reads the menu in answer
    // sees them.
    const QList<DBusMenuItem> before = std::exchange(m_items, items);
    if (!sameRows) {
        ++m_revision;
        // Parent 0 means the whole menu. No property update follows, since fetching the layout
        // brings the values too.
        Q_EMIT m_adaptor->LayoutUpdated(m_revision, 0);
        return;
    }
    QList<DBusMenuItemProperties> updated;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QVariantMap old = itemProperties(before[i]);
        const QVariantMap now = itemProperties(m_items[i]);
        QVariantMap changed;
        // Going through the new keys is enough: rows of one kind have the same keys, so none can
        // have vanished and the removed list below stays empty. A new label at index 1 is sent as
        // id 2 with "label" alone.
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (old.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        }
        if (!changed.isEmpty())
            updated.append({int(i) + 1, changed});
    }
    // A change that hosts cannot see, such as the text of a separator, is not sent.
    if (!updated.isEmpty())
        Q_EMIT m_adaptor->ItemsPropertiesUpdated(updated, {});
}

QList<DBusMenuItem> DBusMenu::items() const
{
    return m_items;
}

uint DBusMenu::revision() const
{
    return m_revision;
}

// With three rows, 0 to 3 are known; an empty menu still has its root.
bool DBusMenu::known(int id) const
{
    return id >= 0 && id <= m_items.size();
}

std::optional<QVariantMap> DBusMenu::properties(int id) const
{
    if (!known(id))
        return std::nullopt;
    // Marks the root as an item with children, even while there are no rows.
    if (id == 0)
        return QVariantMap{{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    return itemProperties(m_items[id - 1]);
}

std::optional<DBusMenuLayout> DBusMenu::layout(int id, int depth, const QStringList& names) const
{
    const std::optional<QVariantMap> map = properties(id);
    if (!map)
        return std::nullopt;
    DBusMenuLayout layout{id, only(*map, names), {}};
    // Only the root has children; a depth of 0 asks for the item alone, -1 for all.
    if (id == 0 && depth != 0) {
        // These ids all lie within 1..n, so properties() has a value for each and can be
        // dereferenced unchecked.
        for (int child = 1; child <= m_items.size(); ++child)
            layout.children.append({child, only(*properties(child), names), {}});
    }
    return layout;
}

bool DBusMenu::isOpen() const
{
    // The running timer is the only record of the open state; there is no flag to keep in step
    // with it.
    return m_open.isActive();
}

// False means only that the id is unknown. Events that are ignored still return true, which keeps
// them out of the errors of EventGroup().
bool DBusMenu::handleEvent(int id, const QString& eventId)
{
    if (!known(id))
        return false;
    if (id == 0) {
        // A repeated "opened" restarts the time limit but announces nothing, as the state before
        // and after is the same.
        const bool wasOpen = isOpen();
        if (eventId == QLatin1String("opened"))
            m_open.start();
        else if (eventId == QLatin1String("closed"))
            m_open.stop();
        if (isOpen() != wasOpen)
            Q_EMIT openChanged(isOpen());
        return true;
    }
    if (eventId != QLatin1String("clicked"))
        return true;
    const DBusMenuItem& item = m_items[id - 1];
    if (item.separator || !item.enabled)
        return true;
    // After the reply, as a host waits for it and the shell may open a window in answer.
    QMetaObject::invokeMethod(
        this,
        [this, index = id - 1, revision = m_revision] {
            // The revision was copied at the click. A click on id 3 at revision 5 gives index 2,
            // and is dropped if the layout reaches 6 first; a mere change of label keeps the
            // revision and lets it through.
            if (revision == m_revision)
                Q_EMIT activated(index);
        },
        Qt::QueuedConnection);
    return true;
}
