/*
 * Puts the app on the session bus as two adaptors sharing one BusObject: the app's own interface
 * and the freedesktop application interface. Calls from the bus land in adaptor slots, which pass
 * them on to App; a reason text that comes back non-empty becomes an error reply through the
 * BusObject. In the other direction, App and SyncFolder signals all lead to announce(), which
 * compares current values with the last ones sent and broadcasts the differences. exportApp()
 * builds the objects and must finish creating the adaptors before it registers the path.
 */
#include "dbusservice.h"

#include "app.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

void BusObject::refuse(const QString& why)
{
    // Only a call that arrived over the bus has a message to answer. sendErrorReply() also
    // suppresses the automatic empty reply, so the caller gets one answer, the error.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, why);
}

RoamwiseAdaptor::RoamwiseAdaptor(App& app, BusObject& object)
    : QDBusAbstractAdaptor(&object), m_app(app), m_object(object)
{
    // Take the starting values before connecting, so the first announce() reports real changes
    // only. Left at the -1 and empty defaults, it would send unchanged figures as new.
    m_title = m_app.title();
    m_today = m_app.todayMeters();
    m_medals = medalsToday();
    m_latest = latestVersion();
    m_pointerSource = pointerSource();
    m_pointerProblem = pointerProblem();
    m_syncFolder = syncFolder();
    m_syncProblem = syncProblem();
    m_allToday = allTodayMeters();
    m_allTitle = allTitle();
    connect(&m_app, &App::allChanged, this, &RoamwiseAdaptor::announce);
    connect(&m_app.sync, &SyncFolder::folderChanged, this, &RoamwiseAdaptor::announce);
    connect(&m_app.sync, &SyncFolder::problemChanged, this, &RoamwiseAdaptor::announce);
    connect(&m_app, &App::titleChanged, this, &RoamwiseAdaptor::announce);
    connect(&m_app, &App::todayChanged, this, &RoamwiseAdaptor::announce);
    connect(&m_app, &App::housekept, this, &RoamwiseAdaptor::announce);
    connect(&m_app, &App::pointerStateChanged, this, &RoamwiseAdaptor::announce);
}

QString RoamwiseAdaptor::title() const
{
    return m_app.title();
}

double RoamwiseAdaptor::todayMeters() const
{
    return m_app.todayMeters();
}

QString RoamwiseAdaptor::version() const
{
    // Neither cached nor compared in announce(), so clients have to read it.
    return QCoreApplication::applicationVersion();
}

int RoamwiseAdaptor::medalsToday() const
{
    return m_app.achievements.todayCount();
}

QString RoamwiseAdaptor::latestVersion() const
{
    // D-Bus has no null string, so an unset version goes out as "".
    return m_app.updates.latest.value_or(QString());
}

QString RoamwiseAdaptor::pointerSource() const
{
    return m_app.pointerSource();
}

QString RoamwiseAdaptor::pointerProblem() const
{
    return m_app.pointerProblem();
}

QString RoamwiseAdaptor::syncFolder() const
{
    return m_app.sync.folder();
}

QString RoamwiseAdaptor::syncProblem() const
{
    return m_app.sync.problem();
}

double RoamwiseAdaptor::allTodayMeters() const
{
    return m_app.allTodayMeters();
}

QString RoamwiseAdaptor::allTitle() const
{
    return m_app.allTitle();
}

// Compares each cached property with its current value, updates the cache and collects the new
// value under its D-Bus name. If the title goes from "1.50 km" to "1.51 km" along with the metres,
// the map holds Title and TodayMeters and nothing else. A further announced property needs a
// cached field, a starting value in the constructor and a block here, with the key spelled as in
// its Q_PROPERTY.
void RoamwiseAdaptor::announce()
{
    // One signal for whatever changed; the app changes both at most once a second.
    QVariantMap changed;
    if (m_app.title() != m_title) {
        m_title = m_app.title();
        changed.insert(QStringLiteral("Title"), m_title);
    }
    if (m_app.todayMeters() != m_today) {
        m_today = m_app.todayMeters();
        changed.insert(QStringLiteral("TodayMeters"), m_today);
    }
    if (medalsToday() != m_medals) {
        m_medals = medalsToday();
        changed.insert(QStringLiteral("MedalsToday"), m_medals);
    }
    if (latestVersion() != m_latest) {
        m_latest = latestVersion();
        changed.insert(QStringLiteral("LatestVersion"), m_latest);
    }
    if (pointerSource() != m_pointerSource) {
        m_pointerSource = pointerSource();
        changed.insert(QStringLiteral("PointerSource"), m_pointerSource);
    }
    if (pointerProblem() != m_pointerProblem) {
        m_pointerProblem = pointerProblem();
        changed.insert(QStringLiteral("PointerProblem"), m_pointerProblem);
    }
    if (syncFolder() != m_syncFolder) {
        m_syncFolder = syncFolder();
        changed.insert(QStringLiteral("SyncFolder"), m_syncFolder);
    }
    if (syncProblem() != m_syncProblem) {
        m_syncProblem = syncProblem();
        changed.insert(QStringLiteral("SyncProblem"), m_syncProblem);
    }
    if (allTodayMeters() != m_allToday) {
        m_allToday = allTodayMeters();
        changed.insert(QStringLiteral("AllTodayMeters"), m_allToday);
    }
    if (allTitle() != m_allTitle) {
        m_allTitle = allTitle();
        changed.insert(QStringLiteral("AllTitle"), m_allTitle);
    }
    // The connected signals say that something may have changed, not what, so a pass can find no
    // difference and then stays silent.
    if (changed.isEmpty())
        return;
    // QtDBus doesn't emit PropertiesChanged for adaptor properties by itself, so the signal is
    // built by hand.
    QDBusMessage signal =
        QDBusMessage::createSignal(dbusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, which must match the adaptor's Q_CLASSINFO, the
    // changed values, and the names of properties invalidated without a value. The last list is
    // empty because new values are always included.
    signal << QStringLiteral("app.roamwise.Roamwise") << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void RoamwiseAdaptor::ToggleMenu()
{
    m_app.toggleMenu();
}

void RoamwiseAdaptor::ShowChart()
{
    m_app.showChart();
}

void RoamwiseAdaptor::ShowAchievements()
{
    m_app.showAchievements();
}

void RoamwiseAdaptor::ToggleLive()
{
    m_app.toggleLive();
}

void RoamwiseAdaptor::LiveDemo()
{
    m_app.liveDemo();
}

void RoamwiseAdaptor::ToggleLogin()
{
    m_app.toggleLogin();
}

void RoamwiseAdaptor::Quit()
{
    // Queued, so the caller gets its reply before the program goes.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

QList<QVariantMap> RoamwiseAdaptor::Displays()
{
    QList<QVariantMap> result;
    for (const DisplaySize& d : m_app.displays()) {
        // Frame values are rounded to whole numbers, so 1706.67 becomes 1707, and travel as D-Bus
        // integers.
        result.append({
            {QStringLiteral("name"), d.name},
            {QStringLiteral("identity"), d.identity},
            {QStringLiteral("x"), int(qRound(d.frame.x()))},
            {QStringLiteral("y"), int(qRound(d.frame.y()))},
            {QStringLiteral("width"), int(qRound(d.frame.width()))},
            {QStringLiteral("height"), int(qRound(d.frame.height()))},
            {QStringLiteral("reportedMm"), d.reportedMm},
            {QStringLiteral("usedMm"), d.usedMm},
            {QStringLiteral("source"), widthSourceName(d.source)},
        });
    }
    return result;
}

void RoamwiseAdaptor::SetDisplayWidth(const QString& name, double widthMm)
{
    // An empty string from App means the width was accepted, and the caller then gets the normal
    // empty reply. The three slots below follow the same convention.
    if (const QString why = m_app.setDisplayWidth(name, widthMm); !why.isEmpty())
        m_object.refuse(why);
}

void RoamwiseAdaptor::ResetDisplayWidth(const QString& name)
{
    if (const QString why = m_app.resetDisplayWidth(name); !why.isEmpty())
        m_object.refuse(why);
}

void RoamwiseAdaptor::ShowCalibration(const QString& name)
{
    if (const QString why = m_app.showCalibration(name); !why.isEmpty())
        m_object.refuse(why);
}

void RoamwiseAdaptor::SetSyncFolder(const QString& path)
{
    if (const QString why = m_app.setSyncFolder(path); !why.isEmpty())
        m_object.refuse(why);
}

ApplicationAdaptor::ApplicationAdaptor(App& app, BusObject& object)
    : QDBusAbstractAdaptor(&object), m_app(app)
{}

void ApplicationAdaptor::Activate(const QVariantMap& platformData)
{
    Q_UNUSED(platformData)
    m_app.reopen();
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platformData)
{
    // The URIs are ignored, so Open has the same effect as Activate.
    Q_UNUSED(uris)
    Q_UNUSED(platformData)
    m_app.reopen();
}

void ApplicationAdaptor::ActivateAction(const QString& name, const QVariantList& parameter,
                                        const QVariantMap& platformData)
{
    Q_UNUSED(name)
    Q_UNUSED(parameter)
    Q_UNUSED(platformData)
}

// Ownership runs from app to the BusObject to its adaptors, so they live as long as app, even if
// registration fails. Returns false if the path can't be registered, for instance without a bus
// connection. Claiming dbusName is not done here.
bool exportApp(App& app)
{
    // QtDBus can marshal the list returned by Displays() only once its type is registered.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    auto* object = new BusObject(&app);
    new RoamwiseAdaptor(app, *object);
    new ApplicationAdaptor(app, *object);
    return QDBusConnection::sessionBus().registerObject(dbusPath, object);
}
