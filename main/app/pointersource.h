#pragma once

#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

/// Where pointer movements are read from: the X server (its recorded core motion
/// where it allows, its raw motion otherwise), the X server's raw motion only, or
/// the devices themselves.
enum class PointerSource { X11, X11Xi2, Libinput };

/// The source to use: the --pointer option ("auto", "x11", "x11-xi2" or
/// "libinput"; empty when not given) wins over the "pointerSource" setting, and
/// "auto" (or neither) means the devices in a Wayland session, the X server
/// otherwise. An option that is not one of these gives nullopt and *error says
/// why; a setting that is not one of them counts as "auto".
std::optional<PointerSource> choosePointerSource(const QString& option, const QJsonValue& setting,
                                                 const QProcessEnvironment& environment,
                                                 QString* error = nullptr);

/// Whether the session is a Wayland session, as its environment says.
bool waylandSession(const QProcessEnvironment& environment);

/// The Qt platform for the session: Wayland first in a Wayland session, with X11
/// (XWayland) as the fallback; X11 otherwise.
QByteArray qtPlatformFor(const QProcessEnvironment& environment);
