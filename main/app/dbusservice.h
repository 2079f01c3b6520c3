#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QVariantMap>

class App;

/// The name Roamwise owns on the session bus while it runs.
inline const QString dbusName = QStringLiteral("app.roamwise.Roamwise");
/// Where its objects live.
inline const QString dbusPath = QStringLiteral("/app/roamwise/Roamwise");

/// Roamwise's commands and figures on the session bus, for scripts, panel
/// applets and status bars. Title and TodayMeters announce their changes with
/// org.freedesktop.DBus.Properties.PropertiesChanged, so nobody has to poll.
/// The object the interfaces below are exported on. QtDBus hands the context of
/// a call (and with it the way to answer with an error) to the object an adaptor
/// belongs to, so that object is this one.
class BusObject : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Answers the call being handled with an InvalidArgs error saying why.
    void refuse(const QString& why);
};

class RoamwiseAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.roamwise.Roamwise")
    /// The tray title, e.g. "1.50 km".
    Q_PROPERTY(QString Title READ title)
    /// Metres of the working day, booked or not.
    Q_PROPERTY(double TodayMeters READ todayMeters)
    /// The running version; a newly launched copy compares it with its own.
    Q_PROPERTY(QString Version READ version)
    /// Medals credited to the working day.
    Q_PROPERTY(int MedalsToday READ medalsToday)
    /// A newer version that the update server reported, or "" (plain text from the network).
    Q_PROPERTY(QString LatestVersion READ latestVersion)
    /// Where pointer movements come from: "x11-record", "x11-xi2", "libinput", "kwin" (KWin's
    /// own cursor), or "none".
    Q_PROPERTY(QString PointerSource READ pointerSource)
    /// What stops the counting and the command that fixes it; "" while counting.
    Q_PROPERTY(QString PointerProblem READ pointerProblem)
    /// The folder a sync tool keeps in step across the user's computers, or "".
    Q_PROPERTY(QString SyncFolder READ syncFolder)
    /// Why this computer's file cannot be written there, or "".
    Q_PROPERTY(QString SyncProblem READ syncProblem)
    /// Metres of the working day on this computer and all others in the folder.
    Q_PROPERTY(double AllTodayMeters READ allTodayMeters)
    /// The title for AllTodayMeters, e.g. "1.75 km".
    Q_PROPERTY(QString AllTitle READ allTitle)
public:
    RoamwiseAdaptor(App& app, BusObject& object);

    QString title() const;
    double todayMeters() const;
    QString version() const;
    int medalsToday() const;
    QString latestVersion() const;
    QString pointerSource() const;
    QString pointerProblem() const;
    QString syncFolder() const;
    QString syncProblem() const;
    double allTodayMeters() const;
    QString allTitle() const;

public Q_SLOTS:
    void ToggleMenu();
    void ShowChart();
    void ShowAchievements();
    void ToggleLive();
    void LiveDemo();
    void ToggleLogin();
    void Quit();
    /// Every display with the width its movements are measured with: name,
    /// identity, x, y, width and height in pixels, reportedMm, usedMm and source
    /// ("reported", "user" or "fallback").
    QList<QVariantMap> Displays();
    /// Measures the display called name with widthMm from now on; an error
    /// (InvalidArgs) says why a width is refused.
    void SetDisplayWidth(const QString& name, double widthMm);
    /// Back to the width the display reports.
    void ResetDisplayWidth(const QString& name);
    /// Opens the window that measures a display: name, or "" for the first one
    /// whose width is a guess.
    void ShowCalibration(const QString& name);
    /// Sets the shared folder (an absolute path; "" turns it off), saves the
    /// history and writes this computer's file there; an error (InvalidArgs)
    /// says why a path is refused.
    void SetSyncFolder(const QString& path);

private:
    void announce();

    App& m_app;
    BusObject& m_object;
    QString m_title;
    double m_today = -1;
    int m_medals = -1;
    QString m_latest;
    QString m_pointerSource;
    QString m_pointerProblem;
    QString m_syncFolder;
    QString m_syncProblem;
    double m_allToday = -1;
    QString m_allTitle;
};

/// The freedesktop way of telling a running program that it was opened again.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    ApplicationAdaptor(App& app, BusObject& object);

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);

private:
    App& m_app;
};

/// Puts both interfaces of app on the session bus at dbusPath.
bool exportApp(App& app);
