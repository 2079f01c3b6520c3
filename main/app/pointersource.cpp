/*
 * Settles on one pointer source from the option, the setting and the session's environment
 * variables, and picks the Qt platform by the same Wayland test. Option and setting go through one
 * name lookup, so both accept the same words; they part ways on an unknown one, where the option
 * fails and the setting falls through to auto.
 */
#include "pointersource.h"

namespace {

std::optional<PointerSource> named(const QString& name, const QProcessEnvironment& environment)
{
    if (name == QLatin1String("x11"))
        return PointerSource::X11;
    if (name == QLatin1String("x11-xi2"))
        return PointerSource::X11Xi2;
    if (name == QLatin1String("libinput"))
        return PointerSource::Libinput;
    if (name != QLatin1String("auto"))
        return std::nullopt;
    // Under Wayland an X11 client sees the pointer only over X11 windows.
    return waylandSession(environment) ? PointerSource::Libinput : PointerSource::X11;
}

} // namespace

std::optional<PointerSource> choosePointerSource(const QString& option, const QJsonValue& setting,
                                                 const QProcessEnvironment& environment,
                                                 QString* error)
{
    if (!option.isEmpty()) {
        const std::optional<PointerSource> source = named(option, environment);
        if (!source && error)
            *error = QStringLiteral("--pointer takes auto, x11, x11-xi2 or libinput, not \"%1\"")
                         .arg(option);
        return source;
    }
    // A setting that is missing or not a string reads as an empty string here, which matches no
    // name.
    if (const std::optional<PointerSource> source = named(setting.toString(), environment))
        return source;
    return named(QStringLiteral("auto"), environment);
}

bool waylandSession(const QProcessEnvironment& environment)
{
    // Either variable is enough: XDG_SESSION_TYPE=tty with WAYLAND_DISPLAY=wayland-0 still counts
    // as Wayland.
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

QByteArray qtPlatformFor(const QProcessEnvironment& environment)
{
    return waylandSession(environment) ? QByteArrayLiteral("wayland;xcb")
                                       : QByteArrayLiteral("xcb");
}
