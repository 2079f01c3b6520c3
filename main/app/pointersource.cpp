/*
 * Resolves the requested pointer source and keeps track of what is counted as compositor feeds
 * come and go. choosePointerSource() maps names through one chain of comparisons and settles
 * "auto" from the session's environment. CountingSource keeps that choice fixed and works out its
 * state again from it and the latest feed name on each setFeed(), emitting changed() only when
 * from() or feed() differs.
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
    if (name == QLatin1String("kwin"))
        return PointerSource::KWin;
    if (name == QLatin1String("gnome-shell"))
        return PointerSource::GnomeShell;
    if (name != QLatin1String("auto"))
        return std::nullopt;
    // Under Wayland an X11 client sees the pointer only over X11 windows. Under
    // X11 the server's recording is exact and warps never count: a feed adds
    // nothing there.
    return waylandSession(environment) ? PointerSource::Compositor : PointerSource::X11;
}

QString feedTitle(const QString& feed)
{
    if (feed == QLatin1String("kwin"))
        return QStringLiteral("KWin");
    if (feed == QLatin1String("gnome-shell"))
        return QStringLiteral("GNOME Shell");
    return feed;
}

} // namespace

std::optional<PointerSource> choosePointerSource(const QString& option, const QJsonValue& setting,
                                                 const QProcessEnvironment& environment,
                                                 QString* error)
{
    if (!option.isEmpty()) {
        const std::optional<PointerSource> source = named(option, environment);
        if (!source && error)
            *error = QStringLiteral("--pointer takes auto, x11, x11-xi2, libinput, kwin or "
                                    "gnome-shell, not \"%1\"")
                         .arg(option);
        return source;
    }
    // A setting that is absent or not a string reads as an empty string, which named() rejects, so
    // it ends at "auto" below.
    if (const std::optional<PointerSource> source = named(setting.toString(), environment))
        return source;
    return named(QStringLiteral("auto"), environment);
}

// decide() reads m_chosen and m_feed, so both must stay declared before m_from. With no feed yet,
// Compositor starts at Devices and KWin at Nothing.
CountingSource::CountingSource(PointerSource chosen, QObject* parent)
    : QObject(parent), m_chosen(chosen), m_from(decide())
{}

CountingSource::From CountingSource::decide() const
{
    switch (m_chosen) {
    case PointerSource::X11:
    case PointerSource::X11Xi2:
        return From::X11;
    case PointerSource::Libinput:
        return From::Devices;
    case PointerSource::KWin:
        // Another compositor's feed does not count: with KWin chosen and "gnome-shell" answering,
        // the result is Nothing, not Devices.
        return m_feed == QLatin1String("kwin") ? From::Feed : From::Nothing;
    case PointerSource::GnomeShell:
        return m_feed == QLatin1String("gnome-shell") ? From::Feed : From::Nothing;
    case PointerSource::Compositor:
        return m_feed.isEmpty() ? From::Devices : From::Feed;
    }
    return From::Nothing;
}

void CountingSource::setFeed(const QString& feed)
{
    const From before = m_from;
    // feed() depends on m_from as well as m_feed, so its old answer is taken before either
    // changes.
    const QString beforeFeed = this->feed();
    const QString gone = m_feed;
    m_feed = feed;
    m_from = decide();
    // With KWin chosen, "gnome-shell" arriving changes neither value and stays silent. With
    // Compositor, going from "kwin" to "gnome-shell" keeps From::Feed but changes feed(), so it is
    // announced.
    if (m_from == before && this->feed() == beforeFeed)
        return;
    switch (m_from) {
    case From::Feed:
        m_note = QStringLiteral("counting %1's own cursor").arg(feedTitle(this->feed()));
        break;
    // Reached only from Feed, as Devices to Devices returned above; gone therefore names the feed
    // just lost.
    case From::Devices:
        m_note = QStringLiteral("%1's cursor is no longer sent; reading the pointer devices "
                                "until it is again")
                     .arg(feedTitle(gone));
        break;
    case From::Nothing:
        m_note = QStringLiteral("%1's cursor is no longer sent: nothing is counted until it is "
                                "again")
                     .arg(feedTitle(gone));
        break;
    case From::X11:
        break;
    }
    Q_EMIT changed();
}

bool waylandSession(const QProcessEnvironment& environment)
{
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

QByteArray qtPlatformFor(const QProcessEnvironment& environment)
{
    return waylandSession(environment) ? QByteArrayLiteral("wayland;xcb")
                                       : QByteArrayLiteral("xcb");
}
