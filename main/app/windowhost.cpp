/*
 * Builds the program's Qt Quick windows from short QML snippets on one shared engine, made when
 * first needed. Each show method reuses its window while the QPointer still holds it, and
 * otherwise goes through create(), which centres the window and has it deleted once hidden.
 * track() counts the living windows, bubbles included, and when the last is destroyed the engine
 * is released as well. The model objects behind the windows come from m_sources by reference and
 * must outlive them.
 */
#include "windowhost.h"

#include "logic/achievements/achievements.h"
#include "logic/language/language.h"
#include "logic/menu/menupanel.h"
#include "logic/store/store.h"
#include "logic/sync/syncfolder.h"
#include "platform/defaults.h"
#include "views/bubble/quickbubblepanel.h"
#include "views/calibrate/calibrationmodel.h"
#include "views/menu/menuwindow.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <malloc.h>

WindowHost::WindowHost(WindowSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources))
{}

WindowHost::~WindowHost()
{
    closeAll();
    delete m_engine;
}

void WindowHost::useSoftwareRendering()
{
    // A backend the user asked for in Qt's own variables wins.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QQmlEngine& WindowHost::engine()
{
    if (!m_engine)
        m_engine = new QQmlEngine(this);
    return *m_engine;
}

// Unlike create(), this neither centres the window nor deletes it on hiding: a bubble's lifetime
// is left to the panel and its caller.
QObject* WindowHost::makeBubble(QObject* model)
{
    QQmlComponent component(&engine());
    component.setData("import Roamwise.Bubble\nBubbleWindow {}\n",
                      QUrl(QStringLiteral("qrc:/roamwise/bubble.qml")));
    if (!component.isReady()) {
        qWarning("roamwise: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // The model is set as an initial property, so it is there before the window's bindings are
    // first evaluated.
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(model)}});
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        // The object is null when creation failed, which delete accepts, or a root that is not a
        // window and would otherwise leak.
        delete object;
        return nullptr;
    }
    track(window);
    return new QuickBubblePanel(window);
}

void WindowHost::track(QObject* window)
{
    ++m_open;
    // The signal comes from within the window's destruction, so the engine must not go yet. The
    // zero timer puts the release off until control is back in the event loop.
    connect(window, &QObject::destroyed, this, [this] {
        if (--m_open == 0)
            QTimer::singleShot(0, this, &WindowHost::releaseEngine);
    });
}

void WindowHost::releaseEngine()
{
    // The count is checked again because a window may have opened since the timer was set. A
    // second queued call finds the engine already gone and does nothing.
    if (m_open > 0 || !m_engine)
        return;
    // The program spends most of its life with no window: a remark now and then,
    // a look at the chart. Between them it should weigh what a tray item weighs.
    delete m_engine;
    m_engine = nullptr;
    // Deleting the engine only returns its memory to the allocator; glibc's malloc_trim hands the
    // free heap pages back to the system.
    malloc_trim(0);
}

QQuickWindow* WindowHost::create(const QString& module, const QString& type,
                                 const QVariantMap& properties)
{
    QQmlComponent component(&engine());
    // For the chart this yields "import Roamwise.Chart" and "ChartWindow {}" on two lines. The URL
    // names no real document; it serves as the base address and appears in error messages.
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(),
                      QUrl(QStringLiteral("qrc:/roamwise/windowhost.qml")));
    if (!component.isReady()) {
        qWarning("roamwise: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qWarning("roamwise: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    track(window);
    // Closed means gone: the next show builds it anew.
    connect(window, &QQuickWindow::visibleChanged, window, [window](bool visible) {
        // Deletion is deferred because the window itself is emitting this signal. The QPointer
        // that holds the window clears by itself when the deletion happens.
        if (!visible)
            window->deleteLater();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and docks. With an area of 1920x1040 at 0,0 the
        // centre is 959,519, so an 800x600 window goes to 559,219.
        const QRect area = screen->availableGeometry();
        window->setPosition(area.center() - QPoint(window->width(), window->height()) / 2);
    }
    return window;
}

void WindowHost::present(QQuickWindow* window)
{
    // A window that could not be made arrives here as null; its pointer stays null too, so the
    // next request tries again.
    if (!window)
        return;
    if (window->visibility() == QWindow::Minimized)
        window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}

void WindowHost::showChart()
{
    if (!m_chart)
        m_chart = create(QStringLiteral("Roamwise.Chart"), QStringLiteral("ChartWindow"),
                         {{QStringLiteral("store"), QVariant::fromValue(&m_sources.store)},
                          {QStringLiteral("defaults"), QVariant::fromValue(&m_sources.defaults)},
                          {QStringLiteral("sync"), QVariant::fromValue(&m_sources.sync)}});
    present(m_chart);
}

void WindowHost::showAchievements(int startTab, bool rebuild)
{
    if (!m_achievements) {
        // The title is chosen by the language in force when the window is built; this method does
        // not change it on a window already open.
        const QString title = isRU(m_sources.defaults) ? QStringLiteral("Достижения")
                                                       : QStringLiteral("Achievements");
        m_achievements =
            create(QStringLiteral("Roamwise.Achievements"), QStringLiteral("AchievementsWindow"),
                   {{QStringLiteral("achievements"), QVariant::fromValue(&m_sources.achievements)},
                    {QStringLiteral("store"), QVariant::fromValue(&m_sources.store)},
                    {QStringLiteral("defaults"), QVariant::fromValue(&m_sources.defaults)},
                    {QStringLiteral("startTab"), startTab},
                    {QStringLiteral("title"), title}});
    } else if (rebuild) {
        // A function declared in QML with untyped parameters takes them as QVariant, so the tab
        // has to be wrapped to match. Without rebuild an open window ignores startTab.
        QMetaObject::invokeMethod(m_achievements, "rebuild", Q_ARG(QVariant, startTab));
    }
    present(m_achievements);
}

void WindowHost::showCalibration(const QVariantMap& display)
{
    CalibrationModel::Display d;
    // The keys must match those WindowsLoader packs: a missing one raises no error but reads as an
    // empty string or 0.
    d.name = display.value(QStringLiteral("name")).toString();
    d.identity = display.value(QStringLiteral("identity")).toString();
    d.frame = QRectF(display.value(QStringLiteral("x")).toDouble(),
                     display.value(QStringLiteral("y")).toDouble(),
                     display.value(QStringLiteral("width")).toDouble(),
                     display.value(QStringLiteral("height")).toDouble());
    d.reportedMm = display.value(QStringLiteral("reportedMm")).toDouble();
    d.usedMm = display.value(QStringLiteral("usedMm")).toDouble();
    d.source = display.value(QStringLiteral("source")).toString();

    // One display is measured at a time: asking for another starts afresh.
    if (m_calibration)
        m_calibration->close();
    // The model has no parent until its window exists, so the failure path below has to delete it
    // by hand. After that it belongs to the window and goes with it.
    auto* model = new CalibrationModel(d, isRU(m_sources.defaults), m_sources.setDisplayWidth,
                                       m_sources.resetDisplayWidth);
    m_calibration =
        create(QStringLiteral("Roamwise.Calibrate"), QStringLiteral("CalibrationWindow"),
               {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}});
    if (!m_calibration) {
        delete model;
        return;
    }
    model->setParent(m_calibration);
    // The card is measured on the display itself, so the window opens there: the
    // screen of the same name, else the one that holds the display's centre.
    QScreen* target = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == d.name)
            target = screen;
    }
    if (!target)
        target = QGuiApplication::screenAt(d.frame.center().toPoint());
    // If neither search finds a screen, the window keeps the centred place create() gave it and
    // the model its own scale. Otherwise a display frame 3840 wide on a screen Qt reports as 1920
    // wide gives 2 points per pixel.
    if (target) {
        const QRect area = target->availableGeometry();
        m_calibration->setScreen(target);
        m_calibration->setPosition(area.center() -
                                   QPoint(m_calibration->width(), m_calibration->height()) / 2);
        // Where Qt scales its windows, a pixel of the window spans more than one
        // of the pointer's points.
        if (target->geometry().width() > 0)
            model->setPointsPerPixel(d.frame.width() / target->geometry().width());
    }
    present(m_calibration);
}

// The menu and the bubbles are left alone: the menu goes through closeMenu(), and a bubble belongs
// to whoever asked for it.
void WindowHost::closeAll()
{
    if (m_chart)
        m_chart->close();
    if (m_achievements)
        m_achievements->close();
    if (m_calibration)
        m_calibration->close();
}

void WindowHost::showMenu()
{
    // A window of an earlier opening that is still on its way out goes now,
    // without closing the menu that is opening.
    if (m_menu) {
        // This cuts only the connections to the menu model, so hiding the old window no longer
        // closes the menu. The connection from create() stays and still deletes the window.
        m_menu->disconnect(&m_sources.menu);
        m_menu->close();
    }
    m_menu = qobject_cast<MenuWindow*>(
        create(QStringLiteral("Roamwise.Menu"), QStringLiteral("MenuPanelWindow"),
               {{QStringLiteral("menu"), QVariant::fromValue(&m_sources.menu)}}));
    if (!m_menu) {
        // The model already counts as open when this is called, so it is closed again to match the
        // screen.
        m_sources.menu.close();
        return;
    }
    connect(m_menu, &MenuWindow::quitRequested, this, [this] {
        if (m_sources.quit)
            m_sources.quit();
    });
    // However the window goes, the menu counts as closed.
    connect(m_menu, &QWindow::visibleChanged, &m_sources.menu,
            [menu = &m_sources.menu](bool visible) {
                if (!visible)
                    menu->close();
            });
    // popUp() takes the place of present() here, placing the panel by the anchor instead of
    // leaving it centred.
    m_menu->popUp(m_sources.menu.anchor());
}

void WindowHost::closeMenu()
{
    if (m_menu)
        m_menu->close();
}
