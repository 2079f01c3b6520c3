#pragma once

#include "platform/screens.h"

class QScreen;

/// Displays as Qt's screens describe them: the frame in logical pixels (what a
/// Wayland compositor moves the pointer in) and the physical width the output
/// reports. Where the display server tells Qt no more than that (Wayland), this
/// is all there is to know; on X11, RandR says the same with the monitors'
/// exact root frames. The EDID, which Qt does not pass on, comes from the
/// kernel's connector of the same name, so that a monitor is known by the same
/// identity in a Wayland session as in an X11 one.
class GuiScreens final : public Screens
{
    Q_OBJECT
public:
    /// drmRoot: where the kernel lists the connectors of its display devices.
    explicit GuiScreens(QString drmRoot = QStringLiteral("/sys/class/drm"),
                        QObject* parent = nullptr);

    QList<Monitor> monitors() const override;

private:
    void watch(QScreen* screen);

    QString m_drmRoot;
};

/// The EDID of the monitor on connector ("DP-1"), as the kernel read it: the
/// "edid" of the one "card<N>-<connector>" under drmRoot that has a monitor
/// attached. Empty when there is none, or when two devices have a connector of
/// that name and a monitor on each (nothing says which one the compositor means).
QByteArray connectorEdid(const QString& drmRoot, const QString& connector);
