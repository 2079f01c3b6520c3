#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include <functional>

class QDBusServiceWatcher;

/// Where the item tells hosts to find its menu; the shell exports a DBusMenu there.
inline const QString statusNotifierMenuPath = QStringLiteral("/MenuBar");

/// One size of an icon as hosts take it: ARGB32, not premultiplied, each pixel in
/// network byte order, so a host on any machine reads the same colours.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb;

    friend bool operator==(const SniPixmap&, const SniPixmap&) = default;
};

/// The tooltip: an icon (by name or pixmaps), a title and a text under the title.
struct SniToolTip
{
    QString iconName;
    QList<SniPixmap> icon;
    QString title;
    QString text;
};

/// (iiay)
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
/// (sa(iiay)ss)
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

/// images as hosts take them, one pixmap per size; null images give none.
QList<SniPixmap> toSniPixmaps(const QList<QImage>& images);

class StatusNotifierItem;

/// org.kde.StatusNotifierItem for StatusNotifierItem. The introspection is written
/// out because hosts go by it when they read properties one by one; generated, it
/// would silently drop a property whose type was not registered with QtDBus yet.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                ""
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "    <property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>\n"
                "    <method name=\"Activate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"SecondaryActivate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"ContextMenu\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"Scroll\">\n"
                "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"XAyatanaNewLabel\">\n"
                "      <arg name=\"label\" type=\"s\"/>\n"
                "      <arg name=\"guide\" type=\"s\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<SniPixmap> OverlayIconPixmap READ noPixmap)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<SniPixmap> AttentionIconPixmap READ noPixmap)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    QString category() const;
    QString id() const;
    QString title() const;
    QString status() const;
    int windowId() const;
    QString iconName() const;
    QList<SniPixmap> iconPixmap() const;
    SniToolTip toolTip() const;
    bool itemIsMenu() const;
    QDBusObjectPath menu() const;
    QString label() const;
    QString labelGuide() const;
    QString none() const;
    QList<SniPixmap> noPixmap() const;

public Q_SLOTS:
    void Activate(int x, int y, const QDBusMessage& message);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewIcon();
    void NewToolTip();
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem& m_item;
};

/// Roamwise's own StatusNotifierItem: the tray of Wayland desktops (and of KDE on
/// X11), where hosts that follow the Ayatana extension show a text label beside
/// the icon. Once started it owns org.kde.StatusNotifierItem-<pid>-1 on the session
/// bus, serves /StatusNotifierItem, and registers with the StatusNotifierWatcher
/// whenever one appears. Without a watcher, or with one that no host has
/// registered with, nobody shows the item, and the shell falls back to
/// QSystemTrayIcon.
class StatusNotifierItem : public QObject
{
    Q_OBJECT
public:
    explicit StatusNotifierItem(QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    /// Puts the item on the session bus; false when there is no bus or the name is taken.
    bool start();
    /// The bus name the item owns once started.
    QString serviceName() const;
    /// Whether a watcher is on the bus, has taken the item, and has a host that
    /// shows items.
    bool watcherPresent() const;

    /// The label and its widest expected text, which hosts size the label by so it
    /// does not jitter as the figures change.
    void setLabel(const QString& label, const QString& guide);
    /// The icon in one or more sizes; hosts pick the size nearest to theirs.
    void setIcon(const QList<QImage>& images);
    /// A themed icon, which hosts prefer to the pixmap; "" for the pixmap.
    void setIconName(const QString& name);
    void setToolTip(const QString& text);
    /// Whether hosts should open the menu on a primary click instead of calling
    /// Activate. An item that is a menu also answers Activate with an error, which
    /// is what tells hosts that call it anyway to open the menu instead.
    void setItemIsMenu(bool menu);

    QString label() const;
    QString labelGuide() const;
    QString iconName() const;
    QList<SniPixmap> iconPixmaps() const;
    QString toolTip() const;
    bool itemIsMenu() const;

Q_SIGNALS:
    void watcherChanged(bool present);
    /// A primary click on the item, at pos on the screen (0, 0 where the host does not say).
    void activated(const QPoint& pos);
    /// A middle click.
    void secondaryActivated(const QPoint& pos);
    /// The host wants the menu and draws none itself.
    void contextMenuRequested(const QPoint& pos);

private Q_SLOTS:
    /// A host came or went: whether anybody shows the item may have changed.
    void hostsChanged();

private:
    /// One of the item's change signals, sent at most once a second.
    struct Throttled
    {
        QTimer timer;
        bool pending = false;
        /// Sends the signal if hosts last heard of another value; true if it was sent.
        std::function<bool()> send;
    };

    void throttle(Throttled& signal, std::function<bool()> send);
    void announce(Throttled& signal);
    void registerWithWatcher();
    void setWatcherPresent(bool present);

    StatusNotifierItemAdaptor* m_adaptor;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_service;
    bool m_started = false;
    bool m_watcherPresent = false;
    /// Goes up each time the watcher's name changes hands: an answer from an
    /// earlier watcher says nothing about the present one.
    quint64 m_watcherGeneration = 0;

    QString m_label;
    QString m_guide;
    QString m_iconName;
    QList<SniPixmap> m_icon;
    QString m_toolTip;
    bool m_itemIsMenu = false;

    // What hosts were last told.
    QString m_sentLabel;
    QString m_sentGuide;
    QString m_sentIconName;
    QList<SniPixmap> m_sentIcon;
    QString m_sentToolTip;

    Throttled m_labelSignal;
    Throttled m_iconSignal;
    Throttled m_toolTipSignal;
};
