/*
 * Turns the program's requests for windows into calls on a host object that lives in a separately
 * loaded module. The host is reached only through QObject and methods invoked by name, so this
 * code needs none of the module's types. Requests to open something go through host(), which loads
 * the module if need be, while requests to close check m_host first and never load it.
 */
#include "windowsloader.h"

#include "app.h"
#include "modules.h"
#include "views/bubble/bubble.h"
#include "windowsources.h"

#include <cstdio>

WindowsLoader::WindowsLoader(App& app, QObject* parent) : QObject(parent), m_app(app)
{
    connect(&m_app, &App::chartRequested, this, [this] { call("showChart"); });
    connect(&m_app.menu, &MenuPanel::opened, this, [this] {
        // With no windows module there is no panel: the menu must not stay open.
        if (host())
            call("showMenu");
        else
            m_app.menu.close();
    });
    connect(&m_app.menu, &MenuPanel::closed, this, [this] {
        // Closing tests m_host, not host(): with no module loaded there is no panel to take away,
        // and loading Qt Quick for that would be wasted.
        if (m_host)
            call("closeMenu");
    });
    connect(&m_app, &App::achievementsRequested, this, [this](int startTab, bool rebuild) {
        if (QObject* h = host())
            QMetaObject::invokeMethod(h, "showAchievements", Q_ARG(int, startTab),
                                      Q_ARG(bool, rebuild));
    });
    connect(&m_app, &App::calibrationRequested, this, [this](const DisplaySize& d) {
        // The display travels as a map of plain values, and its source as a name;
        // showCalibration() reads the same keys back.
        const QVariantMap display{{QStringLiteral("name"), d.name},
                                  {QStringLiteral("identity"), d.identity},
                                  {QStringLiteral("x"), d.frame.x()},
                                  {QStringLiteral("y"), d.frame.y()},
                                  {QStringLiteral("width"), d.frame.width()},
                                  {QStringLiteral("height"), d.frame.height()},
                                  {QStringLiteral("reportedMm"), d.reportedMm},
                                  {QStringLiteral("usedMm"), d.usedMm},
                                  {QStringLiteral("source"), widthSourceName(d.source)}};
        if (QObject* h = host())
            QMetaObject::invokeMethod(h, "showCalibration", Q_ARG(QVariantMap, display));
    });
    connect(&m_app, &App::closeWindowsRequested, this, [this] {
        if (m_host)
            call("closeAll");
    });
}

QObject* WindowsLoader::host()
{
    // A failed load is remembered, so later requests return null without searching again or
    // repeating the message.
    if (m_host || m_missing)
        return m_host;
    using Create = QObject* (*)(const WindowSources*);
    if (const auto create = reinterpret_cast<Create>(
            resolveModule(QStringLiteral("libroamwise-windows.so"), "roamwise_windows"))) {
        // The struct is a local, which is enough because the module's entry point copies it. The
        // copy still refers to the App's own objects, so the App must outlive the host.
        const WindowSources sources{
            m_app.store,
            m_app.defaults(),
            m_app.achievements,
            m_app.menu,
            m_app.sync,
            [app = &m_app] { app->quit(); },
            [app = &m_app](const QString& name, double mm) {
                return app->setDisplayWidth(name, mm);
            },
            [app = &m_app](const QString& name) { return app->resetDisplayWidth(name); }};
        m_host = create(&sources);
        // The entry point leaves ownership to its caller; as a child, the host is destroyed with
        // this loader.
        m_host->setParent(this);
        return m_host;
    }
    m_missing = true;
    std::fputs("roamwise: the windows module (libroamwise-windows.so) is missing; "
               "no window can open\n",
               stderr);
    return nullptr;
}

BubblePanel* WindowsLoader::makeBubble(BubbleModel* model)
{
    QObject* h = host();
    // Stays null if the module is missing or the call fails, and qobject_cast passes null through.
    QObject* panel = nullptr;
    if (h)
        QMetaObject::invokeMethod(h, "makeBubble", Q_RETURN_ARG(QObject*, panel),
                                  Q_ARG(QObject*, model));
    return qobject_cast<BubblePanel*>(panel);
}

void WindowsLoader::call(const char* method)
{
    if (QObject* h = host())
        QMetaObject::invokeMethod(h, method);
}
