#pragma once

#include "platform/gui/waylandoutputs.h"
#include "platform/screens.h"

#include <functional>
#include <optional>

class QScreen;

/// Displays as Qt's screens describe them: the frame in logical pixels (what a
/// Wayland compositor moves the pointer in) and the physical width the output
/// reports. Where the display server tells Qt no more than that (Wayland), this
/// is all there is to know; on X11, RandR says the same with the monitors'
/// exact root frames. The EDID, which Qt does not pass on, comes from the
/// kernel's connector of the same name, so that a monitor is known by the same
/// identity in a Wayland session as in an X11 one.
///
/// Where the compositor sent no physical size, Qt makes one up at 100 dpi; so in a
/// Wayland session the width is the one the compositor itself gave, and a display
/// that gave none stays one of unknown size.
class GuiScreens final : public Screens
{
    Q_OBJECT
public:
    /// The compositor's outputs; nullopt when it cannot be asked.
    using OutputReader = std::function<std::optional<QList<WaylandOutput>>()>;

    /// drmRoot: where the kernel lists the connectors of its display devices.
    /// readOutputs: asks the compositor, once after each change; by default
    /// readWaylandOutputs on a Wayland platform, and nobody elsewhere.
    explicit GuiScreens(QString drmRoot = QStringLiteral("/sys/class/drm"),
                        OutputReader readOutputs = {}, QObject* parent = nullptr);

    QList<Monitor> monitors() const override;

private:
    void watch(QScreen* screen);

    QString m_drmRoot;
    OutputReader m_readOutputs;
    // What the compositor said since the last change; read when first asked for,
    // as the displays are asked for by several at each change.
    mutable std::optional<QList<WaylandOutput>> m_outputs;
    mutable bool m_outputsRead = false;
};

/// The width in millimetres, across monitor's frame, that the compositor gave for
/// it: that of the output of the same name, else of the one with the same make,
/// model and position. nullopt when no output is that monitor.
std::optional<double> compositorWidthMm(const Monitor& monitor,
                                        const QList<WaylandOutput>& outputs);

/// The EDID of the monitor on connector ("DP-1"), as the kernel read it: the
/// "edid" of the one "card<N>-<connector>" under drmRoot that has a monitor
/// attached. Empty when there is none, or when two devices have a connector of
/// that name and a monitor on each (nothing says which one the compositor means).
QByteArray connectorEdid(const QString& drmRoot, const QString& connector);
