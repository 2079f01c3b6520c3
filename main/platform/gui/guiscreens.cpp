#include "guiscreens.h"

#include <QGuiApplication>
#include <QScreen>

GuiScreens::GuiScreens(QObject* parent) : Screens(parent)
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        Q_EMIT changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Screens::changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
}

void GuiScreens::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Screens::changed);
    connect(screen, &QScreen::physicalSizeChanged, this, &Screens::changed);
}

QList<Monitor> GuiScreens::monitors() const
{
    QList<Monitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt stands in a placeholder screen of no size while there is no output.
        if (screen->geometry().isEmpty())
            continue;
        Monitor monitor{QRectF(screen->geometry()), screen->physicalSize().width()};
        monitor.name = screen->name();
        monitor.manufacturer = screen->manufacturer();
        monitor.model = screen->model();
        monitor.serialNumber = screen->serialNumber();
        if (screen == primary)
            monitors.prepend(monitor);
        else
            monitors.append(monitor);
    }
    return monitors;
}
