#pragma once

#include <QString>

/// Starting at login, as freedesktop desktops do it: an autostart entry
/// ($XDG_CONFIG_HOME/autostart/roamwise.desktop) that runs this program.
/// It counts as enabled while the file exists and does not say Hidden=true,
/// which is how desktop settings switch an entry off.
class LoginItem
{
public:
    LoginItem(QString entryPath, QString executable);

    bool isEnabled() const;
    /// Writes the entry; false when it could not be written.
    bool enable();
    /// Removes the entry; false when it is still there.
    bool disable();

    /// $XDG_CONFIG_HOME/autostart/roamwise.desktop.
    static QString standardPath();
    /// path as one argument of an Exec line: quoted, with the characters the
    /// Desktop Entry rules reserve escaped, so any path runs as it is.
    static QString execArgument(const QString& path);

private:
    QString m_path;
    QString m_executable;
};
