#pragma once

#include "machinefile.h"
#include "platform/folderwatch.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Clock;
class Defaults;

/// "All my computers" through a folder the user's own sync tool keeps in step
/// (Syncthing, Nextcloud, any folder sync): this computer writes its history to
/// <folder>/Roamwise/<machine>.json whenever the history is saved, and reads
/// every other computer's file there whenever it changes (a watch on the folder,
/// no polling).
///
/// The other computers' figures are read-only data beside the store, never
/// merged into it: nothing is counted twice, and nothing of theirs reaches this
/// computer's medals. A file that is broken, implausible or of a newer version is
/// passed over with a line in the log; it never changes this computer's history.
///
/// Everything in the folder is someone else's until checked: other computers
/// write there through the sync tool (links included), and other users may when
/// the folder is shared. So no link is followed there, neither to write nor to
/// read; a Roamwise subfolder that is a link or another user's is refused; only
/// regular files of at most machinefile::maxFileBytes are read, and at most
/// maxFilesRead of them.
class SyncFolder : public QObject
{
    Q_OBJECT
public:
    /// The defaults entry that holds the folder: an absolute path, absent when off.
    static const QString folderKey;
    /// How many other computers' files are read at the most: each computer's own
    /// file first, in name order, then conflict copies; the rest are named in the
    /// log and left out. A folder of thousands then costs a listing, not thousands
    /// of reads.
    static constexpr qsizetype maxFilesRead = 64;
    /// However busy the folder, a change is read at most this long after the
    /// first change of its burst.
    static constexpr int longestWaitMs = 2000;

    SyncFolder(const Clock& clock, Defaults& defaults, QObject* parent = nullptr);

    /// Who this computer is in the folder (machinefile::machineName) and its host name.
    void setIdentity(const QString& machine, const QString& host);
    QString machine() const { return m_machine; }

    /// Takes the folder from the defaults and starts watching it.
    void start();

    /// The folder set, or "" when off.
    QString folder() const { return m_folder; }
    /// Sets the folder (an absolute path, no longer than a path may be, without
    /// control characters) and keeps it in the defaults; "" turns it off. "" when
    /// done, else why not (nothing changes then). This computer's file is written
    /// at the next save.
    QString setFolder(const QString& path);

    /// The history was saved (changed: the tables were written): writes this
    /// computer's file when the history changed or the last write did not happen.
    void saved(const History& own, bool changed);

    /// Why this computer's file cannot be written, or "" while it can (or the
    /// folder is off).
    QString problem() const { return m_problem; }

    /// Every other computer found, by its machine name: its file and its conflict
    /// copies, taken together by the larger value of each day and hour.
    const QMap<QString, machinefile::Content>& others() const { return m_others; }
    /// The other computers' metres on day (a day key), added up.
    double othersOn(const QString& day) const;
    /// own and every other computer's history, added up.
    History withOthers(History own) const;

    /// Where each line for the log goes (the program's stderr).
    std::function<void(const QString&)> log;

    /// Reads what changed in the folder since the last look. Called by the
    /// watcher; public for the command line, which looks once.
    void rescan();

Q_SIGNALS:
    void folderChanged();
    void problemChanged();
    /// The other computers' figures changed.
    void othersChanged();

private:
    QString machinesFolder() const;
    /// Watches the subfolder while it can be read, else the folder, for its making.
    void watch(bool subfolderReadable);
    void changeSeen();
    void setProblem(const QString& problem);
    void tell(const QString& fileName, const QString& line);

    /// What tells a file's version from the last one read: a sync tool renames a
    /// new version into place (a new change time) and may keep the old mtime.
    struct Stamp
    {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Seen
    {
        Stamp stamp;
        /// The last day the file was read with: a day past it may be taken later.
        QString lastDay;
        /// The machine the file counts for and what it holds; nothing when passed over.
        QString machine;
        std::optional<machinefile::Content> content;
    };

    const Clock& m_clock;
    Defaults& m_defaults;
    QString m_machine;
    QString m_host;
    QString m_folder;
    QString m_problem;
    /// The file needs writing whatever the history did: the folder is new, or the
    /// last write failed.
    bool m_due = true;
    QHash<QString, Seen> m_files;
    QMap<QString, machinefile::Content> m_others;
    /// The last line told about each file name, so that a file is told about once.
    QHash<QString, QString> m_told;
    FolderWatch m_watch;
    /// A sync tool's burst of renames is read as one change...
    QTimer m_settle;
    /// ...but a folder that never settles is still read.
    QTimer m_longest;
};
