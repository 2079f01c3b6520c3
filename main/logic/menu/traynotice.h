#pragma once

#include <QDateTime>
#include <QString>

class Clock;
class Defaults;

/// What is said when no tray shows the item: on GNOME without its AppIndicator
/// extension, or on a bare compositor, Roamwise counts and shows nothing at all.
///
/// The desktop notification comes once, on the first start with no tray host,
/// and again only after a host has been there and gone for a day; a line on
/// stderr comes every time. The moments are kept in the defaults
/// ("trayHostSeen", "trayNoticeGiven"), so a new login does not repeat it.
class TrayNotice
{
public:
    TrayNotice(const Clock& clock, Defaults& defaults);

    /// A tray host shows the item now, or has just stopped showing it.
    void hostSeen();
    /// No host has shown the item since the start: whether the notification is
    /// due. If it is, it counts as given.
    bool notificationDue();

    /// What to say, in the interface's language, with the way to turn a tray on
    /// where the desktop (XDG_CURRENT_DESKTOP's entries) is known.
    static QString text(const QStringList& desktops, bool russian);

    /// A day: how long a host that was there must have been gone.
    static constexpr qint64 againAfterSeconds = 24 * 60 * 60;

private:
    QDateTime moment(const QString& key) const;

    const Clock& m_clock;
    Defaults& m_defaults;
};
