#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class CompositorFeed;
class QDBusServiceWatcher;

/// The text of the KWin script that sends KWin's own cursor positions to
/// service (Roamwise's unique name, and nobody else) at the feed's path.
QString kwinFeedScript(const QString& service);

/// KWin's cursor, fed to a CompositorFeed by a script of ours that KWin runs
/// (Plasma 5.27 and 6, Wayland and X11 sessions alike): written to a file of
/// ours, loaded over the session bus, run, and unloaded on quit. KWin forgets
/// its scripts when it restarts, so the script is loaded again whenever KWin
/// takes its name anew; the feed takes batches only from that KWin's connection.
class KWinScript final : public QObject
{
    Q_OBJECT
public:
    /// What KWin knows the script by.
    static inline const QString pluginName = QStringLiteral("roamwise-pointer-feed");

    /// folder: where the script file is written (the user's runtime folder).
    KWinScript(CompositorFeed& feed, QDBusConnection bus, QString folder,
               QObject* parent = nullptr);
    /// Unloads the script and removes its file.
    ~KWinScript() override;

    /// Loads the script if KWin runs, and watches for KWin coming and going.
    void start();
    /// The script runs in KWin and its batches are taken.
    bool answering() const { return m_answering; }
    /// Why the script does not run ("" while it does, or while KWin is away).
    QString problem() const { return m_problem; }
    /// Takes the script out of KWin (at the end): KWin keeps a script until it
    /// restarts, and one calling a program that is gone costs it for nothing.
    void unload();

Q_SIGNALS:
    void answeringChanged();

private:
    void kwinChanged(const QString& owner);
    void load();
    bool writeScript();
    void setAnswering(bool answering, const QString& problem = {});
    /// Stops taking the batches of the KWin this took them from; a sender set by
    /// another compositor's feed (GNOME Shell's) is not this one's to clear.
    void stopSending();

    CompositorFeed& m_feed;
    QDBusConnection m_bus;
    QString m_file;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_owner;
    /// The connection whose batches this made the feed take; "" for none.
    QString m_sentTo;
    bool m_answering = false;
    bool m_loaded = false;
    int m_tries = 0;
    QString m_problem;
};
