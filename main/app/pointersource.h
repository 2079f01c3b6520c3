#pragma once

#include <QJsonValue>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

/// Where pointer movements are read from: the X server (its recorded core motion
/// where it allows, its raw motion otherwise), the X server's raw motion only,
/// the devices themselves, KWin's or GNOME Shell's own cursor, or the
/// compositor's own cursor wherever a compositor's feed answers and the devices
/// meanwhile.
enum class PointerSource { X11, X11Xi2, Libinput, KWin, GnomeShell, Compositor };

/// The source to use: the --pointer option ("auto", "x11", "x11-xi2", "libinput",
/// "kwin" or "gnome-shell"; empty when not given) wins over the "pointerSource" setting, and
/// "auto" (or neither) means the compositor's own cursor (with the devices where
/// none answers) in a Wayland session, the X server otherwise. An option that is
/// not one of these gives nullopt and *error says why; a setting that is not one
/// of them counts as "auto".
std::optional<PointerSource> choosePointerSource(const QString& option, const QJsonValue& setting,
                                                 const QProcessEnvironment& environment,
                                                 QString* error = nullptr);

/// Which source counts at each moment, for the one chosen, as compositors' feeds
/// answer and go (KWin or the shell restarting, the extension switched off): a feed wherever one
/// chosen answers, the devices meanwhile where the choice allows, else nothing. Each change is said
/// once, for stderr and PointerSource.
class CountingSource : public QObject
{
    Q_OBJECT
public:
    enum class From {
        /// The compositor's feed named feed().
        Feed,
        /// The pointer devices, through libinput.
        Devices,
        /// The X server.
        X11,
        /// Nothing: the feed chosen does not answer.
        Nothing,
    };

    explicit CountingSource(PointerSource chosen, QObject* parent = nullptr);

    /// The feed that answers now ("kwin", "gnome-shell"; "" for none).
    void setFeed(const QString& feed);
    PointerSource chosen() const { return m_chosen; }
    From from() const { return m_from; }
    QString feed() const { return m_from == From::Feed ? m_feed : QString(); }
    /// What the program says about the source in use since the last change, for
    /// stderr; "" at the start.
    QString note() const { return m_note; }

Q_SIGNALS:
    /// from() or feed() changed; note() says how.
    void changed();

private:
    From decide() const;

    PointerSource m_chosen;
    QString m_feed;
    From m_from;
    QString m_note;
};

/// Whether the session is a Wayland session, as its environment says.
bool waylandSession(const QProcessEnvironment& environment);

/// The Qt platform for the session: Wayland first in a Wayland session, with X11
/// (XWayland) as the fallback; X11 otherwise.
QByteArray qtPlatformFor(const QProcessEnvironment& environment);
