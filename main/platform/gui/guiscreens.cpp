#include "guiscreens.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QByteArray connectorEdid(const QString& drmRoot, const QString& connector)
{
    if (connector.isEmpty())
        return {};
    QByteArray found;
    const QStringList entries = QDir(drmRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // "card0-DP-1": the device's number, then the connector's name. The name is
        // compared, never made into a path.
        const qsizetype dash = entry.indexOf(u'-');
        if (!entry.startsWith(QLatin1String("card")) || dash < 0 ||
            QStringView(entry).mid(dash + 1) != connector)
            continue;
        const QStringView number = QStringView(entry).mid(4, dash - 4);
        if (number.isEmpty() || !std::all_of(number.begin(), number.end(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        QFile file(drmRoot + u'/' + entry + QStringLiteral("/edid"));
        // A connector with nothing attached has an empty EDID.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray edid = file.read(32 * 1024);
        if (edid.isEmpty())
            continue;
        if (!found.isEmpty() && found != edid)
            return {};
        found = edid;
    }
    return found;
}

GuiScreens::GuiScreens(QString drmRoot, QObject* parent)
    : Screens(parent), m_drmRoot(std::move(drmRoot))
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
        monitor.edid = connectorEdid(m_drmRoot, monitor.name);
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
