#include "platform/linux/dbusmenu.h"
#include "platform/linux/statusnotifier.h"
#include "privatebus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>

Q_DECLARE_METATYPE(DBusMenuItem)

/// Changes one of the item's values to its step-th value; step 0 is the value a new
/// item starts with.
using Setter = std::function<void(StatusNotifierItem&, int step)>;
Q_DECLARE_METATYPE(Setter)

/// Changed properties by item id.
using Updates = QMap<int, QVariantMap>;

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// The menu of the layout and event tests: a greyed figure, a separator, a plain
// row, a checkmark and another plain row.
QList<DBusMenuItem> rows()
{
    return {{.label = QStringLiteral("Today 1.50 km"), .enabled = false},
            {.label = QString(), .separator = true},
            {.label = QStringLiteral("Show chart")},
            {.label = QStringLiteral("Start at login"), .checkable = true, .checked = true},
            {.label = QStringLiteral("Quit")}};
}

QVariantMap plain(const QString& label, bool enabled = true)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("visible"), true}};
}

QVariantMap checkmark(const QString& label, int state)
{
    QVariantMap map = plain(label);
    map.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
    map.insert(QStringLiteral("toggle-state"), state);
    return map;
}

const QVariantMap separator{{QStringLiteral("type"), QStringLiteral("separator")},
                            {QStringLiteral("enabled"), true},
                            {QStringLiteral("visible"), true}};

} // namespace

/// Stands in for the desktop's StatusNotifierWatcher, on a connection of its own.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered MEMBER hostRegistered)
public:
    QStringList registered;
    /// Whether a panel that shows items has registered with the watcher.
    bool hostRegistered = true;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) { registered.append(service); }

Q_SIGNALS:
    void StatusNotifierHostRegistered();
};

/// The signals a host hears, in the order they come.
class Heard : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> messages;

    QStringList members() const
    {
        QStringList names;
        for (const QDBusMessage& m : messages)
            names.append(m.member());
        return names;
    }

public Q_SLOTS:
    void hear(const QDBusMessage& message) { messages.append(message); }
};

class TestStatusNotifier : public QObject
{
    Q_OBJECT

    QProcess daemon;
    QString address;
    Watcher watcher;

    static QDBusConnection client() { return QDBusConnection(QStringLiteral("client")); }
    static QDBusConnection watcherBus() { return QDBusConnection(QStringLiteral("watcher")); }
    // Where the item and the menu are: the program's connection, the session bus.
    static QString program() { return QDBusConnection::sessionBus().baseService(); }

    // The item answers on this thread, so the caller waits with the event loop running.
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(program(), path, interface, method);
        message.setArguments(arguments);
        return client().call(message, QDBus::BlockWithGui);
    }

    static QDBusMessage get(const QString& path, const QString& interface, const QString& name)
    {
        return call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {interface, name});
    }

    static QVariant value(const QDBusMessage& reply)
    {
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Name and type of each property of interface, as introspection tells a host.
    static QMap<QString, QString> introspected(const QString& path, const QString& interface)
    {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                        QStringLiteral("Introspect"));
        QMap<QString, QString> properties;
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        bool inside = false;
        while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
            if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
                inside = xml.attributes().value(QLatin1String("name")) == interface;
            else if (inside && xml.isStartElement() && xml.name() == QLatin1String("property"))
                properties.insert(xml.attributes().value(QLatin1String("name")).toString(),
                                  xml.attributes().value(QLatin1String("type")).toString());
        }
        return properties;
    }

    void listen(Heard& heard, const QString& path, const QString& interface,
                const QStringList& members)
    {
        for (const QString& member : members)
            QVERIFY(client().connect(program(), path, interface, member, &heard,
                                     SLOT(hear(QDBusMessage))));
    }

    static bool watcherAppears() { return watcherBus().registerService(watcherName); }
    static bool watcherGoes() { return watcherBus().unregisterService(watcherName); }

private Q_SLOTS:
    // QtDBus reads the session bus address once, at its first use in the process.
    void initTestCase()
    {
        address = startPrivateSessionBus(daemon);
        QVERIFY2(!address.isEmpty(), "dbus-daemon (Debian: dbus-daemon) is needed");

        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("client")).isConnected());
        QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("watcher")).isConnected());
        QVERIFY(watcherBus().registerObject(watcherPath, &watcher,
                                            QDBusConnection::ExportAllSlots |
                                                QDBusConnection::ExportAllProperties |
                                                QDBusConnection::ExportAllSignals));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        daemon.terminate();
        daemon.waitForFinished();
    }

    // Every test begins with a watcher on the bus that has heard of nothing.
    void init()
    {
        if (!watcherBus().interface()->isServiceRegistered(watcherName))
            QVERIFY(watcherAppears());
        watcher.registered.clear();
        watcher.hostRegistered = true;
    }

    // A host finds the item through the watcher: the item registers the name it owns
    // at start, and again with every watcher that comes later, as a restarted panel
    // knows no items.
    void registersWithEveryWatcher()
    {
        StatusNotifierItem item;
        QSignalSpy changed(&item, &StatusNotifierItem::watcherChanged);
        QVERIFY(item.start());
        QCOMPARE(item.serviceName(), QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                                         .arg(QCoreApplication::applicationPid()));
        QVERIFY(client().interface()->isServiceRegistered(item.serviceName()));
        QVERIFY(item.watcherPresent()); // known when start() returns
        QTRY_COMPARE(watcher.registered, QStringList{item.serviceName()});

        QVERIFY(watcherGoes());
        QTRY_VERIFY(!item.watcherPresent());
        QVERIFY(watcherAppears());
        QTRY_COMPARE(watcher.registered, QStringList(2, item.serviceName()));
        QTRY_VERIFY(item.watcherPresent());
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(0).at(0), true);
        QCOMPARE(changed.at(1).at(0), false);
        QCOMPARE(changed.at(2).at(0), true);
    }

    // Without a watcher nobody shows the item, and the shell has to know at once to
    // show its fallback; the first watcher to come still gets the item.
    void startsWithoutWatcher()
    {
        QVERIFY(watcherGoes());
        StatusNotifierItem item;
        QSignalSpy changed(&item, &StatusNotifierItem::watcherChanged);
        QVERIFY(item.start());
        QVERIFY(!item.watcherPresent());
        QVERIFY(watcherAppears());
        QTRY_COMPARE(watcher.registered, QStringList{item.serviceName()});
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0), true);
    }

    // A watcher that no panel has registered with shows nothing: the shell keeps its
    // fallback until a host comes.
    void waitsForAHost()
    {
        watcher.hostRegistered = false;
        StatusNotifierItem item;
        QVERIFY(item.start());
        QTRY_COMPARE(watcher.registered, QStringList{item.serviceName()});
        QTRY_VERIFY(!item.watcherPresent());
        watcher.hostRegistered = true;
        Q_EMIT watcher.StatusNotifierHostRegistered();
        QTRY_VERIFY(item.watcherPresent());
    }

    // Hosts read properties one by one with Get, and only those that introspection
    // declares: each must be declared with its exact type and read back as set.
    void propertiesReadBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("expected");
        auto item = [](const char* name, const char* type, const QVariant& expected) {
            QTest::newRow(name) << itemPath << itemInterface << QString::fromLatin1(name)
                                << QString::fromLatin1(type) << expected;
        };
        item("Category", "s", QStringLiteral("ApplicationStatus"));
        item("Id", "s", QStringLiteral("roamwise"));
        item("Title", "s", QStringLiteral("Roamwise"));
        item("Status", "s", QStringLiteral("Active"));
        item("WindowId", "i", 0);
        item("IconName", "s", QStringLiteral("roamwise-tray"));
        item("ItemIsMenu", "b", true);
        item("Menu", "o", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/MenuBar"))));
        item("XAyatanaLabel", "s", QStringLiteral("1.50 km"));
        item("XAyatanaLabelGuide", "s", QStringLiteral("888.88 km"));
        auto menu = [](const char* name, const char* type, const QVariant& expected) {
            QTest::newRow(name) << statusNotifierMenuPath << menuInterface
                                << QString::fromLatin1(name) << QString::fromLatin1(type)
                                << expected;
        };
        menu("Version", "u", 3u);
        menu("TextDirection", "s", QStringLiteral("ltr"));
        menu("Status", "s", QStringLiteral("normal"));
        menu("IconThemePath", "as", QStringList());
    }
    void propertiesReadBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QVariant, expected);
        StatusNotifierItem item;
        QVERIFY(item.start());
        item.setIconName(QStringLiteral("roamwise-tray"));
        item.setItemIsMenu(true);
        item.setLabel(QStringLiteral("1.50 km"), QStringLiteral("888.88 km"));
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));

        QCOMPARE(introspected(path, interface).value(name), type);
        const QDBusMessage reply = get(path, interface, name);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(value(reply), expected);
    }

    // Hosts that fetch everything with GetAll get every declared property and nothing
    // that introspection does not declare.
    void getAllMatchesIntrospection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::newRow("item") << itemPath << itemInterface;
        QTest::newRow("menu") << statusNotifierMenuPath << menuInterface;
    }
    void getAllMatchesIntrospection()
    {
        QFETCH(QString, path);
        QFETCH(QString, interface);
        StatusNotifierItem item;
        QVERIFY(item.start());
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));

        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {interface});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const QMap<QString, QString> declared = introspected(path, interface);
        QVERIFY(!declared.isEmpty());
        QCOMPARE(all.keys(), declared.keys());
    }

    // The icon travels as ARGB32 with each pixel in network byte order, whatever the
    // machine's byte order; the tooltip carries its text as the title.
    void iconAndToolTipReadBack()
    {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(0x10, 0x20, 0x30, 0x80));
        image.setPixel(1, 0, qRgba(0xa0, 0xb0, 0xc0, 0xff));
        image.setPixel(0, 1, qRgba(0x00, 0x00, 0x00, 0x00));
        image.setPixel(1, 1, qRgba(0x01, 0x02, 0x03, 0x04));
        StatusNotifierItem item;
        QVERIFY(item.start());
        item.setIcon({image});
        item.setToolTip(QStringLiteral("Today 1.50 km"));

        const QDBusArgument pixmaps =
            value(get(itemPath, itemInterface, QStringLiteral("IconPixmap")))
                .value<QDBusArgument>();
        QCOMPARE(pixmaps.currentSignature(), QStringLiteral("a(iiay)"));
        int width = 0, height = 0;
        QByteArray pixels;
        pixmaps.beginArray();
        QVERIFY(!pixmaps.atEnd());
        pixmaps.beginStructure();
        pixmaps >> width >> height >> pixels;
        pixmaps.endStructure();
        QVERIFY(pixmaps.atEnd()); // one size only
        pixmaps.endArray();
        QCOMPARE(width, 2);
        QCOMPARE(height, 2);
        QCOMPARE(pixels.toHex(' '), QByteArray("80 10 20 30 ff a0 b0 c0 00 00 00 00 04 01 02 03"));

        const QDBusArgument tip =
            value(get(itemPath, itemInterface, QStringLiteral("ToolTip"))).value<QDBusArgument>();
        QCOMPARE(tip.currentSignature(), QStringLiteral("(sa(iiay)ss)"));
        QString iconName, title, text;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        QVERIFY(tip.atEnd());
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        QCOMPARE(title, QStringLiteral("Today 1.50 km"));
        QCOMPARE(iconName, QString());
        QCOMPARE(text, QString());
    }

    // Each change signal goes out for a real change only: setting the value hosts
    // already have sends nothing. Changes in quick succession cost hosts one signal
    // at once and one more for all the rest, after which they read the latest value.
    void changeSignals_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<Setter>("set");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("latest");
        QTest::newRow("label") << QStringLiteral("XAyatanaNewLabel")
                               << Setter([](StatusNotifierItem& item, int step) {
                                      item.setLabel(step ? QStringLiteral("%1 km").arg(step)
                                                         : QString(),
                                                    step ? QStringLiteral("88 km") : QString());
                                  })
                               << QStringLiteral("XAyatanaLabel")
                               << QVariant(QStringLiteral("3 km"));
        QTest::newRow("tooltip")
            << QStringLiteral("NewToolTip") << Setter([](StatusNotifierItem& item, int step) {
                   item.setToolTip(step ? QStringLiteral("Today %1 km").arg(step) : QString());
               })
            << QString() << QVariant();
        QTest::newRow("icon") << QStringLiteral("NewIcon")
                              << Setter([](StatusNotifierItem& item, int step) {
                                     QImage image;
                                     if (step) {
                                         image = QImage(1, 1, QImage::Format_ARGB32);
                                         image.fill(qRgb(step, step, step));
                                     }
                                     item.setIcon({image});
                                 })
                              << QString() << QVariant();
        QTest::newRow("icon name")
            << QStringLiteral("NewIcon") << Setter([](StatusNotifierItem& item, int step) {
                   item.setIconName(step ? QStringLiteral("roamwise-%1").arg(step) : QString());
               })
            << QStringLiteral("IconName") << QVariant(QStringLiteral("roamwise-3"));
    }
    void changeSignals()
    {
        QFETCH(QString, member);
        QFETCH(Setter, set);
        QFETCH(QString, property);
        QFETCH(QVariant, latest);
        StatusNotifierItem item;
        QVERIFY(item.start());
        // The menu's LayoutUpdated goes out at once on the same connection: whatever
        // the item sent before it has arrived when it does.
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        Heard heard;
        listen(heard, itemPath, itemInterface, {member});
        listen(heard, statusNotifierMenuPath, menuInterface, {QStringLiteral("LayoutUpdated")});

        set(item, 0);
        menu.setItems({{.label = QStringLiteral("one")}});
        QTRY_COMPARE(heard.members(), QStringList{QStringLiteral("LayoutUpdated")});

        // In one go, so that none of it can fall after the first signal's second.
        set(item, 1);
        set(item, 1);
        set(item, 2);
        set(item, 3);
        QTRY_COMPARE(heard.members().count(member), 2);
        menu.setItems({{.label = QStringLiteral("one")}, {.label = QStringLiteral("two")}});
        QTRY_COMPARE(heard.members().size(), 4);
        QCOMPARE(heard.members(), QStringList({QStringLiteral("LayoutUpdated"), member, member,
                                               QStringLiteral("LayoutUpdated")}));
        if (member == QLatin1String("XAyatanaNewLabel")) {
            QCOMPARE(heard.messages.at(1).arguments(),
                     QVariantList({QStringLiteral("1 km"), QStringLiteral("88 km")}));
            QCOMPARE(heard.messages.at(2).arguments(),
                     QVariantList({QStringLiteral("3 km"), QStringLiteral("88 km")}));
        }
        if (!property.isEmpty())
            QCOMPARE(value(get(itemPath, itemInterface, property)), latest);
    }

    // A click on the item reaches the shell with the point the host gives; scrolling
    // is accepted and does nothing. An item that is a menu refuses Activate, which
    // hosts that call it anyway read as "open the menu", and does nothing else.
    void clicksReachTheShell_data()
    {
        QTest::addColumn<bool>("itemIsMenu");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QByteArray>("signal");
        for (const bool menu : {false, true}) {
            const char* kind = menu ? "menu item, " : "";
            QTest::addRow("%sprimary", kind)
                << menu << QStringLiteral("Activate") << QVariantList{12, -34}
                << (menu ? QByteArray() : QByteArray("activated(QPoint)"));
            QTest::addRow("%smiddle", kind)
                << menu << QStringLiteral("SecondaryActivate") << QVariantList{5, 6}
                << QByteArray("secondaryActivated(QPoint)");
            QTest::addRow("%smenu", kind)
                << menu << QStringLiteral("ContextMenu") << QVariantList{1920, 0}
                << QByteArray("contextMenuRequested(QPoint)");
            QTest::addRow("%sscroll", kind)
                << menu << QStringLiteral("Scroll") << QVariantList{120, QStringLiteral("vertical")}
                << QByteArray();
        }
    }
    void clicksReachTheShell()
    {
        QFETCH(bool, itemIsMenu);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QByteArray, signal);
        StatusNotifierItem item;
        item.setItemIsMenu(itemIsMenu);
        QVERIFY(item.start());
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivated);
        QSignalSpy context(&item, &StatusNotifierItem::contextMenuRequested);

        const QDBusMessage reply = call(itemPath, itemInterface, method, arguments);
        if (itemIsMenu && method == QLatin1String("Activate")) {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        }
        // Sent to the shell on this thread before the reply, so it has come by now.
        QCoreApplication::processEvents();
        for (QSignalSpy* spy : {&activated, &secondary, &context}) {
            if (spy->signal() != signal) {
                QCOMPARE(spy->count(), 0);
                continue;
            }
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).toPoint(),
                     QPoint(arguments.at(0).toInt(), arguments.at(1).toInt()));
        }
    }

    // A host draws the menu from GetLayout: the rows in order under the root, each
    // with the properties asked for, as deep as asked.
    void layoutListsTheRows_data()
    {
        QTest::addColumn<int>("parent");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QList<QVariantMap>>("children");
        const QVariantMap root{{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        QTest::newRow("everything")
            << 0 << -1 << QStringList() << root
            << QList<QVariantMap>{plain(QStringLiteral("Today 1.50 km"), false), separator,
                                  plain(QStringLiteral("Show chart")),
                                  checkmark(QStringLiteral("Start at login"), 1),
                                  plain(QStringLiteral("Quit"))};
        QTest::newRow("labels")
            << 0 << 1 << QStringList{QStringLiteral("label")} << QVariantMap()
            << QList<QVariantMap>{{{QStringLiteral("label"), QStringLiteral("Today 1.50 km")}},
                                  {},
                                  {{QStringLiteral("label"), QStringLiteral("Show chart")}},
                                  {{QStringLiteral("label"), QStringLiteral("Start at login")}},
                                  {{QStringLiteral("label"), QStringLiteral("Quit")}}};
        QTest::newRow("kinds") << 0 << -1
                               << QStringList{QStringLiteral("type"),
                                              QStringLiteral("toggle-state"),
                                              QStringLiteral("enabled")}
                               << QVariantMap()
                               << QList<QVariantMap>{
                                      {{QStringLiteral("enabled"), false}},
                                      {{QStringLiteral("type"), QStringLiteral("separator")},
                                       {QStringLiteral("enabled"), true}},
                                      {{QStringLiteral("enabled"), true}},
                                      {{QStringLiteral("toggle-state"), 1},
                                       {QStringLiteral("enabled"), true}},
                                      {{QStringLiteral("enabled"), true}}};
        QTest::newRow("root alone") << 0 << 0 << QStringList() << root << QList<QVariantMap>();
        QTest::newRow("one row") << 4 << -1 << QStringList()
                                 << checkmark(QStringLiteral("Start at login"), 1)
                                 << QList<QVariantMap>();
    }
    void layoutListsTheRows()
    {
        QFETCH(int, parent);
        QFETCH(int, depth);
        QFETCH(QStringList, names);
        QFETCH(QVariantMap, properties);
        QFETCH(QList<QVariantMap>, children);
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        menu.setItems(rows());

        const QDBusMessage reply = call(statusNotifierMenuPath, menuInterface,
                                        QStringLiteral("GetLayout"), {parent, depth, names});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.signature(), QStringLiteral("u(ia{sv}av)"));
        QCOMPARE(reply.arguments().at(0).toUInt(), menu.revision());
        const auto layout = qdbus_cast<DBusMenuLayout>(reply.arguments().at(1));
        QCOMPARE(layout.id, parent);
        QCOMPARE(layout.properties, properties);
        QCOMPARE(layout.children.size(), children.size());
        for (int i = 0; i < children.size(); ++i) {
            QCOMPARE(layout.children.at(i).id, i + 1);
            QCOMPARE(layout.children.at(i).properties, children.at(i));
            QVERIFY(layout.children.at(i).children.isEmpty());
        }
    }

    // Hosts fetch chosen items with GetGroupProperties (in the order asked, unknown
    // ids left out) and single values with GetProperty; an unknown item or property
    // is an error, not a made-up value.
    void propertiesOfItems()
    {
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        menu.setItems(rows());

        const QStringList names{QStringLiteral("label"), QStringLiteral("toggle-state"),
                                QStringLiteral("type")};
        QDBusMessage reply =
            call(statusNotifierMenuPath, menuInterface, QStringLiteral("GetGroupProperties"),
                 {QVariant::fromValue(QList<int>{4, 1, 99, 2}), names});
        QCOMPARE(reply.signature(), QStringLiteral("a(ia{sv})"));
        const auto group = qdbus_cast<QList<DBusMenuItemProperties>>(reply.arguments().at(0));
        QCOMPARE(group.size(), 3);
        QCOMPARE(group.at(0).id, 4);
        QCOMPARE(group.at(0).properties,
                 QVariantMap({{QStringLiteral("label"), QStringLiteral("Start at login")},
                              {QStringLiteral("toggle-state"), 1}}));
        QCOMPARE(group.at(1).id, 1);
        QCOMPARE(group.at(1).properties,
                 QVariantMap({{QStringLiteral("label"), QStringLiteral("Today 1.50 km")}}));
        QCOMPARE(group.at(2).id, 2);
        QCOMPARE(group.at(2).properties,
                 QVariantMap({{QStringLiteral("type"), QStringLiteral("separator")}}));

        reply = call(statusNotifierMenuPath, menuInterface, QStringLiteral("GetGroupProperties"),
                     {QVariant::fromValue(QList<int>()), QStringList()});
        QCOMPARE(qdbus_cast<QList<DBusMenuItemProperties>>(reply.arguments().at(0)).size(),
                 1 + rows().size()); // no ids: the root and every row

        reply = call(statusNotifierMenuPath, menuInterface, QStringLiteral("GetProperty"),
                     {4, QStringLiteral("toggle-state")});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(value(reply), QVariant(1));
        for (const QVariantList& unknown : {QVariantList{99, QStringLiteral("label")},
                                            QVariantList{3, QStringLiteral("icon-name")}})
            QCOMPARE(
                call(statusNotifierMenuPath, menuInterface, QStringLiteral("GetProperty"), unknown)
                    .type(),
                QDBusMessage::ErrorMessage);
        QCOMPARE(call(statusNotifierMenuPath, menuInterface, QStringLiteral("GetLayout"),
                      {99, -1, QStringList()})
                     .type(),
                 QDBusMessage::ErrorMessage);
    }

    // Hosts keep their drawn menu and patch it: changed values within the same rows
    // come as ItemsPropertiesUpdated with just what changed; anything else is a new
    // layout with a higher revision, which hosts fetch again.
    void changesReachHosts_data()
    {
        QTest::addColumn<QList<DBusMenuItem>>("after");
        QTest::addColumn<QString>("member");
        QTest::addColumn<Updates>("updated");
        QList<DBusMenuItem> after = rows();
        after[3].checked = false;
        QTest::newRow("checkmark") << after << QStringLiteral("ItemsPropertiesUpdated")
                                   << Updates{{4, {{QStringLiteral("toggle-state"), 0}}}};
        after = rows();
        after[0].label = QStringLiteral("Today 1.51 km");
        after[2].enabled = false;
        QTest::newRow("label and enabled")
            << after << QStringLiteral("ItemsPropertiesUpdated")
            << Updates{{1, {{QStringLiteral("label"), QStringLiteral("Today 1.51 km")}}},
                       {3, {{QStringLiteral("enabled"), false}}}};
        after = rows();
        after.insert(3, {.label = QStringLiteral("Live view")});
        QTest::newRow("row added") << after << QStringLiteral("LayoutUpdated") << Updates();
        after = rows();
        after.removeAt(1);
        QTest::newRow("row removed") << after << QStringLiteral("LayoutUpdated") << Updates();
        after = rows();
        after[3].checkable = false;
        QTest::newRow("checkmark row made plain")
            << after << QStringLiteral("LayoutUpdated") << Updates();
        QTest::newRow("unchanged") << rows() << QString() << Updates();
    }
    void changesReachHosts()
    {
        QFETCH(QList<DBusMenuItem>, after);
        QFETCH(QString, member);
        QFETCH(Updates, updated);
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        Heard heard;
        listen(heard, statusNotifierMenuPath, menuInterface,
               {QStringLiteral("LayoutUpdated"), QStringLiteral("ItemsPropertiesUpdated")});
        menu.setItems(rows());
        QTRY_COMPARE(heard.members(), QStringList{QStringLiteral("LayoutUpdated")});
        const uint before = heard.messages.at(0).arguments().at(0).toUInt();
        QCOMPARE(before, menu.revision());
        heard.messages.clear();

        menu.setItems(after);
        // A new layout sent at once on the same connection marks the end of what this
        // change sent.
        menu.setItems({});
        // Told apart by its revision: the change itself may be a LayoutUpdated too.
        const uint last = menu.revision();
        QTRY_VERIFY(heard.members().endsWith(QStringLiteral("LayoutUpdated")) &&
                    heard.messages.last().arguments().at(0).toUInt() == last);
        const QDBusMessage end = heard.messages.takeLast();
        QCOMPARE(heard.members(), member.isEmpty() ? QStringList() : QStringList{member});
        if (member == QLatin1String("LayoutUpdated")) {
            const QVariantList arguments = heard.messages.at(0).arguments();
            QVERIFY(arguments.at(0).toUInt() > before);
            QCOMPARE(arguments.at(1).toInt(), 0); // the whole menu
            QVERIFY(end.arguments().at(0).toUInt() > arguments.at(0).toUInt());
        } else if (member == QLatin1String("ItemsPropertiesUpdated")) {
            const QDBusMessage& message = heard.messages.at(0);
            QCOMPARE(message.signature(), QStringLiteral("a(ia{sv})a(ias)"));
            Updates got;
            for (const auto& item :
                 qdbus_cast<QList<DBusMenuItemProperties>>(message.arguments().at(0)))
                got.insert(item.id, item.properties);
            QCOMPARE(got, updated);
            QVERIFY(qdbus_cast<QList<DBusMenuItemKeys>>(message.arguments().at(1)).isEmpty());
            QCOMPARE(end.arguments().at(0).toUInt(), before + 1); // values alone keep it
        }
    }

    // A click on a row reaches the shell as the row's 0-based index; rows that cannot
    // be clicked, and events other than clicks, reach it not at all.
    void clickedRows_data()
    {
        QTest::addColumn<QList<DBusMenuEvent>>("events");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<int>>("errors");
        auto event = [](int id, const char* kind) {
            return DBusMenuEvent{id, QString::fromLatin1(kind), QDBusVariant(QString()), 0};
        };
        QTest::newRow("chart") << QList<DBusMenuEvent>{event(3, "clicked")} << QList<int>{2}
                               << QList<int>();
        QTest::newRow("last") << QList<DBusMenuEvent>{event(5, "clicked")} << QList<int>{4}
                              << QList<int>();
        QTest::newRow("greyed") << QList<DBusMenuEvent>{event(1, "clicked")} << QList<int>()
                                << QList<int>();
        QTest::newRow("separator")
            << QList<DBusMenuEvent>{event(2, "clicked")} << QList<int>() << QList<int>();
        QTest::newRow("hovered") << QList<DBusMenuEvent>{event(3, "hovered")} << QList<int>()
                                 << QList<int>();
        QTest::newRow("group") << QList<DBusMenuEvent>{event(4, "clicked"), event(99, "clicked"),
                                                       event(5, "clicked")}
                               << QList<int>{3, 4} << QList<int>{99};
    }
    void clickedRows()
    {
        QFETCH(QList<DBusMenuEvent>, events);
        QFETCH(QList<int>, indexes);
        QFETCH(QList<int>, errors);
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        menu.setItems(rows());
        QSignalSpy activated(&menu, &DBusMenu::activated);

        if (events.size() == 1) {
            const DBusMenuEvent& e = events.at(0);
            const QDBusMessage reply =
                call(statusNotifierMenuPath, menuInterface, QStringLiteral("Event"),
                     {e.id, e.eventId, QVariant::fromValue(e.data), e.timestamp});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        } else {
            const QDBusMessage reply =
                call(statusNotifierMenuPath, menuInterface, QStringLiteral("EventGroup"),
                     {QVariant::fromValue(events)});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().at(0)), errors);
        }
        // Sent to the shell on this thread before the reply, so it has come by now.
        QCoreApplication::processEvents();
        QList<int> got;
        for (const QList<QVariant>& emitted : std::as_const(activated))
            got.append(emitted.at(0).toInt());
        QCOMPARE(got, indexes);
    }

    // A host asks before it opens the menu: the shell brings the rows up to date then,
    // and the host learns whether to fetch the layout again.
    void aboutToShowRefreshes()
    {
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        menu.setItems(rows());
        QList<DBusMenuItem> next = rows();
        connect(&menu, &DBusMenu::aboutToShow, &menu, [&] { menu.setItems(next); });

        const auto aboutToShow = [] {
            const QDBusMessage reply =
                call(statusNotifierMenuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
            return reply.arguments().value(0);
        };
        QCOMPARE(aboutToShow(), QVariant(false)); // nothing changed
        next.append({.label = QStringLiteral("Update to 9.9")});
        QCOMPARE(aboutToShow(), QVariant(true));
        QCOMPARE(menu.items(), next);
    }

    // The host says when it opens and closes the menu, on the root only; other
    // events, and the same news twice, change nothing.
    void hostOpensAndClosesTheMenu()
    {
        DBusMenu menu;
        QVERIFY(menu.start(statusNotifierMenuPath));
        menu.setItems(rows());
        QSignalSpy changed(&menu, &DBusMenu::openChanged);
        const auto event = [](int id, const char* kind) {
            const QDBusMessage reply = call(
                statusNotifierMenuPath, menuInterface, QStringLiteral("Event"),
                {id, QString::fromLatin1(kind), QVariant::fromValue(QDBusVariant(QString())), 0u});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        };
        const struct
        {
            int id;
            const char* kind;
            bool open;
        } steps[] = {{3, "opened", false}, {0, "clicked", false}, {0, "opened", true},
                     {0, "opened", true},  {3, "closed", true},   {0, "closed", false},
                     {0, "closed", false}};
        QList<bool> expected;
        for (const auto& step : steps) {
            const bool before = menu.isOpen();
            event(step.id, step.kind);
            QCOMPARE(menu.isOpen(), step.open);
            if (step.open != before)
                expected.append(step.open);
        }
        QList<bool> got;
        for (const QList<QVariant>& emitted : std::as_const(changed))
            got.append(emitted.at(0).toBool());
        QCOMPARE(got, expected);
        QCOMPARE(got, (QList<bool>{true, false}));
    }

    // A click answered after the rows changed under it could run another row: it is
    // dropped rather than guessed.
    void clickOnAnOldLayoutIsDropped()
    {
        DBusMenu menu;
        menu.setItems(rows());
        QSignalSpy activated(&menu, &DBusMenu::activated);
        auto* adaptor = menu.findChild<DBusMenuAdaptor*>();
        QVERIFY(adaptor);
        adaptor->Event(3, QStringLiteral("clicked"), QDBusVariant(QString()), 0);
        menu.setItems(rows().mid(2));
        QCoreApplication::processEvents();
        QCOMPARE(activated.count(), 0);

        adaptor->Event(1, QStringLiteral("clicked"), QDBusVariant(QString()), 0);
        QCoreApplication::processEvents();
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0), 0);
    }
};

QTEST_GUILESS_MAIN(TestStatusNotifier)
#include "tst_statusnotifier.moc"
