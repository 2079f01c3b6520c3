/*
 * Builds the list of monitors from Qt's screens, then adds what Qt does not give reliably: the
 * EDID from the kernel's connector directory and the physical width from the compositor's own
 * outputs. Every screen signal connected here ends in changed(), which marks the compositor's
 * answer as stale. The next call to monitors() asks again, and calls until the following change
 * share that answer.
 */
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
        // Cut at the first dash only, as connector names have dashes too: "card1-HDMI-A-1" leaves
        // "HDMI-A-1".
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
        // Two cards with the same bytes still give an answer; only differing ones make the name
        // ambiguous.
        if (!found.isEmpty() && found != edid)
            return {};
        found = edid;
    }
    return found;
}

std::optional<double> compositorWidthMm(const Monitor& monitor, const QList<WaylandOutput>& outputs)
{
    // end() means no match yet, so a monitor without a name goes straight to the second search.
    auto output = outputs.end();
    if (!monitor.name.isEmpty()) {
        output = std::find_if(outputs.begin(), outputs.end(),
                              [&](const WaylandOutput& o) { return o.name == monitor.name; });
    }
    // Outputs had no names before wl_output 4, and Qt may have its screen's name
    // from elsewhere (xdg-output).
    if (output == outputs.end()) {
        output = std::find_if(outputs.begin(), outputs.end(), [&](const WaylandOutput& o) {
            return o.make == monitor.manufacturer && o.model == monitor.model &&
                   QPointF(o.position) == monitor.frame.topLeft();
        });
    }
    if (output == outputs.end())
        return std::nullopt;
    // A 600 x 340 mm panel gives 340 at transform 1 and 600 at transform 2. An unknown size comes
    // out as 0, not nullopt, so that the caller replaces Qt's invented width with it.
    const bool quarterTurned = (output->transform & 1) != 0;
    return double(quarterTurned ? output->physicalMm.height() : output->physicalMm.width());
}

GuiScreens::GuiScreens(QString drmRoot, OutputReader readOutputs, QObject* parent)
    : Screens(parent), m_drmRoot(std::move(drmRoot)), m_readOutputs(std::move(readOutputs))
{
    if (!m_readOutputs && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        m_readOutputs = readWaylandOutputs;
    // Connected before anyone else can be, so that whoever asks on a change hears
    // the compositor as it is now.
    connect(this, &Screens::changed, this, [this] { m_outputsRead = false; });
    // Screens already there send no screenAdded, so they are watched from here.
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
    if (m_readOutputs && !m_outputsRead) {
        m_outputs = m_readOutputs();
        // Set even when the reader gave nullopt: a compositor that cannot be asked is not tried
        // again before the next change, and Qt's widths stand meanwhile.
        m_outputsRead = true;
    }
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
        if (m_outputs) {
            if (const std::optional<double> widthMm = compositorWidthMm(monitor, *m_outputs))
                monitor.widthMm = *widthMm;
        }
        // The primary screen goes to the front, whatever its place in Qt's list; the others keep
        // their order.
        if (screen == primary)
            monitors.prepend(monitor);
        else
            monitors.append(monitor);
    }
    return monitors;
}
