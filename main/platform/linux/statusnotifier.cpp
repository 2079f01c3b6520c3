#include "statusnotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include <mutex>

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Hosts repaint on each change signal and read the properties again; a label that
// follows the pointer would otherwise keep them busy.
constexpr int signalInterval = 1000;

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<QList<SniPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
    });
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.icon << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.icon >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

QList<SniPixmap> toSniPixmaps(const QList<QImage>& images)
{
    QList<SniPixmap> pixmaps;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{argb.width(), argb.height(), QByteArray()};
        pixmap.argb.resize(qsizetype(argb.width()) * argb.height() * 4);
        char* out = pixmap.argb.data();
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x, out += 4)
                qToBigEndian<quint32>(line[x], out);
        }
        pixmaps.append(std::move(pixmap));
    }
    return pixmaps;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), m_item(item)
{}

QString StatusNotifierItemAdaptor::category() const
{
    return QStringLiteral("ApplicationStatus");
}

QString StatusNotifierItemAdaptor::id() const
{
    return QStringLiteral("roamwise");
}

QString StatusNotifierItemAdaptor::title() const
{
    return QStringLiteral("Roamwise");
}

QString StatusNotifierItemAdaptor::status() const
{
    return QStringLiteral("Active");
}

int StatusNotifierItemAdaptor::windowId() const
{
    return 0;
}

QString StatusNotifierItemAdaptor::iconName() const
{
    return m_item.iconName();
}

QList<SniPixmap> StatusNotifierItemAdaptor::iconPixmap() const
{
    return m_item.iconPixmaps();
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const
{
    return {QString(), {}, m_item.toolTip(), QString()};
}

bool StatusNotifierItemAdaptor::itemIsMenu() const
{
    return m_item.itemIsMenu();
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(statusNotifierMenuPath);
}

QString StatusNotifierItemAdaptor::label() const
{
    return m_item.label();
}

QString StatusNotifierItemAdaptor::labelGuide() const
{
    return m_item.labelGuide();
}

QString StatusNotifierItemAdaptor::none() const
{
    return QString();
}

QList<SniPixmap> StatusNotifierItemAdaptor::noPixmap() const
{
    return {};
}

// The clicks reach the shell after the host has its reply: a host waits for it, and
// the shell may open a window or a menu in answer.
void StatusNotifierItemAdaptor::Activate(int x, int y, const QDBusMessage& message)
{
    // Some hosts (Plasma's tray) call Activate on a primary click whatever
    // ItemIsMenu says, and open the menu only when the call fails.
    if (m_item.itemIsMenu()) {
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(
            QDBusError::NotSupported, QStringLiteral("The item is a menu: open its Menu.")));
        return;
    }
    QMetaObject::invokeMethod(
        &m_item, [item = &m_item, p = QPoint(x, y)] { Q_EMIT item->activated(p); },
        Qt::QueuedConnection);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y)
{
    QMetaObject::invokeMethod(
        &m_item, [item = &m_item, p = QPoint(x, y)] { Q_EMIT item->secondaryActivated(p); },
        Qt::QueuedConnection);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    QMetaObject::invokeMethod(
        &m_item, [item = &m_item, p = QPoint(x, y)] { Q_EMIT item->contextMenuRequested(p); },
        Qt::QueuedConnection);
}

void StatusNotifierItemAdaptor::Scroll(int delta, const QString& orientation)
{
    // Scrolling over the item changes nothing; answered so that hosts see no error.
    Q_UNUSED(delta)
    Q_UNUSED(orientation)
}

StatusNotifierItem::StatusNotifierItem(QObject* parent)
    : QObject(parent), m_adaptor(new StatusNotifierItemAdaptor(*this)),
      m_service(
          QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
{
    registerTypes();
    throttle(m_labelSignal, [this] {
        if (m_label == m_sentLabel && m_guide == m_sentGuide)
            return false;
        m_sentLabel = m_label;
        m_sentGuide = m_guide;
        Q_EMIT m_adaptor->XAyatanaNewLabel(m_label, m_guide);
        return true;
    });
    throttle(m_iconSignal, [this] {
        if (m_iconName == m_sentIconName && m_icon == m_sentIcon)
            return false;
        m_sentIconName = m_iconName;
        m_sentIcon = m_icon;
        Q_EMIT m_adaptor->NewIcon();
        return true;
    });
    throttle(m_toolTipSignal, [this] {
        if (m_toolTip == m_sentToolTip)
            return false;
        m_sentToolTip = m_toolTip;
        Q_EMIT m_adaptor->NewToolTip();
        return true;
    });
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_started)
        return;
    // Watchers follow the name: giving it up takes the item off every host.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_service);
    bus.unregisterObject(itemPath);
}

bool StatusNotifierItem::start()
{
    if (m_started)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(m_service)) {
        bus.unregisterObject(itemPath);
        return false;
    }
    m_started = true;
    // Hosts read every property when the item arrives: nothing is owed to them.
    m_sentLabel = m_label;
    m_sentGuide = m_guide;
    m_sentIconName = m_iconName;
    m_sentIcon = m_icon;
    m_sentToolTip = m_toolTip;
    for (Throttled* signal : {&m_labelSignal, &m_iconSignal, &m_toolTipSignal}) {
        signal->timer.stop();
        signal->pending = false;
    }

    // Watching before asking, so that a watcher arriving in between is not missed.
    m_watcher = new QDBusServiceWatcher(watcherService, bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                ++m_watcherGeneration;
                if (owner.isEmpty())
                    setWatcherPresent(false);
                else
                    registerWithWatcher();
            });
    for (const QString& signal : {QStringLiteral("StatusNotifierHostRegistered"),
                                  QStringLiteral("StatusNotifierHostUnregistered")})
        bus.connect(watcherService, watcherPath, watcherService, signal, this,
                    SLOT(hostsChanged()));
    // Asked of the bus itself, which answers at once, so the shell knows which tray
    // to show as soon as start() returns.
    setWatcherPresent(bus.interface()->isServiceRegistered(watcherService));
    if (m_watcherPresent)
        registerWithWatcher();
    return true;
}

QString StatusNotifierItem::serviceName() const
{
    return m_service;
}

bool StatusNotifierItem::watcherPresent() const
{
    return m_watcherPresent;
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // A watcher that is not running is not started for us: with none, the shell's
    // fallback is the better tray.
    call.setAutoStartService(false);
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = m_watcherGeneration](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (generation != m_watcherGeneration)
                    return;
                if (w->isError())
                    setWatcherPresent(false);
                else
                    hostsChanged();
            });
}

void StatusNotifierItem::hostsChanged()
{
    // A watcher alone shows nothing: a desktop may run one (for the programs that
    // expect it) without any panel that shows items, and then the other tray is
    // the one seen.
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = m_watcherGeneration](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (generation != m_watcherGeneration)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (!reply.isError()) {
                    setWatcherPresent(reply.value().variant().toBool());
                    return;
                }
                // A watcher that has no such property has taken the item all the
                // same: trust it. One that is gone has not.
                const QDBusError::ErrorType error = reply.error().type();
                setWatcherPresent(
                    error == QDBusError::InvalidArgs || error == QDBusError::UnknownProperty ||
                    error == QDBusError::UnknownInterface || error == QDBusError::UnknownMethod);
            });
}

void StatusNotifierItem::setWatcherPresent(bool present)
{
    if (present == m_watcherPresent)
        return;
    m_watcherPresent = present;
    Q_EMIT watcherChanged(present);
}

void StatusNotifierItem::throttle(Throttled& signal, std::function<bool()> send)
{
    signal.send = std::move(send);
    signal.timer.setSingleShot(true);
    signal.timer.setInterval(signalInterval);
    connect(&signal.timer, &QTimer::timeout, this, [this, &signal] {
        if (!signal.pending)
            return;
        signal.pending = false;
        if (signal.send())
            signal.timer.start();
    });
}

void StatusNotifierItem::announce(Throttled& signal)
{
    if (!m_started)
        return;
    // The first change goes out at once; those within the second after it wait for
    // its end, and then the latest of them goes out.
    if (signal.timer.isActive()) {
        signal.pending = true;
        return;
    }
    if (signal.send())
        signal.timer.start();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    if (label == m_label && guide == m_guide)
        return;
    m_label = label;
    m_guide = guide;
    announce(m_labelSignal);
}

void StatusNotifierItem::setIcon(const QList<QImage>& images)
{
    QList<SniPixmap> icon = toSniPixmaps(images);
    if (icon == m_icon)
        return;
    m_icon = std::move(icon);
    announce(m_iconSignal);
}

void StatusNotifierItem::setIconName(const QString& name)
{
    if (name == m_iconName)
        return;
    m_iconName = name;
    announce(m_iconSignal);
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    announce(m_toolTipSignal);
}

void StatusNotifierItem::setItemIsMenu(bool menu)
{
    m_itemIsMenu = menu;
}

QString StatusNotifierItem::label() const
{
    return m_label;
}

QString StatusNotifierItem::labelGuide() const
{
    return m_guide;
}

QString StatusNotifierItem::iconName() const
{
    return m_iconName;
}

QList<SniPixmap> StatusNotifierItem::iconPixmaps() const
{
    return m_icon;
}

QString StatusNotifierItem::toolTip() const
{
    return m_toolTip;
}

bool StatusNotifierItem::itemIsMenu() const
{
    return m_itemIsMenu;
}
