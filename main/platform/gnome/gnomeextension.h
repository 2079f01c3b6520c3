#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class CompositorFeed;
class QDBusServiceWatcher;

/// GNOME Shell's cursor, fed to a CompositorFeed by the extension of ours that
/// the shell runs (GNOME 43 to 48, Wayland and X11 sessions alike), installed
/// with the program and enabled by the user. The extension finds the program by
/// its bus name; the program takes its batches only from the connection that owns
/// org.gnome.Shell, and only while the shell says the extension is enabled: the
/// bus tells who owns a name, so no other peer can pass for the shell.
class GnomeExtension final : public QObject
{
    Q_OBJECT
public:
    static inline const QString uuid = QStringLiteral("roamwise@roamwise.app");
    /// What the user runs to switch the extension on.
    static inline const QString enableCommand =
        QStringLiteral("gnome-extensions enable roamwise@roamwise.app");

    /// How the shell holds the extension, from GetExtensionInfo's answer.
    enum class State {
        /// The shell runs it.
        Enabled,
        /// Installed, and switched off (or not yet switched on).
        Disabled,
        /// The shell tried and could not run it (an error, a version it does not take).
        Failed,
        /// The shell does not know it: not installed, or installed after it started.
        Missing,
    };
    /// The state GetExtensionInfo describes; anything unreadable is Missing.
    static State stateOf(const QVariantMap& info);
    /// Why the extension's positions are not counted in state, and what fixes it
    /// ("" for Enabled).
    static QString problemOf(State state);

    GnomeExtension(CompositorFeed& feed, QDBusConnection bus, QObject* parent = nullptr);
    ~GnomeExtension() override;

    /// Asks the shell if it runs, and follows it coming, going and changing the
    /// extension's state.
    void start();
    /// The shell runs the extension and its batches are taken.
    bool answering() const { return m_state == State::Enabled && !m_owner.isEmpty(); }
    /// Whether the shell runs at all (on the session bus).
    bool shellRuns() const { return !m_owner.isEmpty(); }
    State state() const { return m_state; }
    /// Why the extension's positions are not counted ("" while they are, while
    /// no shell runs, or before it has said).
    QString problem() const { return shellRuns() && m_told ? problemOf(m_state) : QString(); }

Q_SIGNALS:
    /// answering() or problem() changed.
    void changed();

private Q_SLOTS:
    void extensionStateChanged(const QString& which, const QVariantMap& info);

private:
    void shellChanged(const QString& owner);
    void take(const QString& owner, State state, bool told);

    CompositorFeed& m_feed;
    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_owner;
    State m_state = State::Missing;
    bool m_told = false;
    /// The feed's sender is the shell's, set by us.
    bool m_sending = false;
};
