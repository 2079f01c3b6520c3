#include "syncfolder.h"

#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

const QString SyncFolder::folderKey = QStringLiteral("syncFolder");

namespace {

/// Long enough to take a sync tool's burst of renames as one change, short
/// enough that nobody waits for it.
constexpr int settleMs = 200;

/// A file name as it may go to a terminal: a name that someone else's computer
/// chose could hold escape sequences.
QString printable(QString text)
{
    for (QChar& c : text) {
        if (!c.isPrint())
            c = u'?';
    }
    return text;
}

} // namespace

SyncFolder::SyncFolder(const Clock& clock, Defaults& defaults, QObject* parent)
    : QObject(parent), m_clock(clock), m_defaults(defaults)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &SyncFolder::rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
}

void SyncFolder::setIdentity(const QString& machine, const QString& host)
{
    m_machine = machine;
    m_host = host;
}

void SyncFolder::start()
{
    const QString path = m_defaults.value(folderKey).toString();
    // Only an absolute path is taken: a relative one would depend on where the
    // program happened to be started.
    m_folder = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    m_due = true;
    rescan();
}

QString SyncFolder::setFolder(const QString& path)
{
    if (!path.isEmpty() && !QDir::isAbsolutePath(path))
        return QStringLiteral("\"%1\" is not an absolute path").arg(path);
    const QString folder = path.isEmpty() ? QString() : QDir::cleanPath(path);
    if (folder.isEmpty())
        m_defaults.remove(folderKey);
    else
        m_defaults.setValue(folderKey, folder);
    m_defaults.flush();
    if (folder == m_folder)
        return {};
    m_folder = folder;
    m_due = true;
    m_told.clear();
    Q_EMIT folderChanged();
    if (m_folder.isEmpty())
        setProblem({});
    rescan();
    return {};
}

QString SyncFolder::machinesFolder() const
{
    return m_folder + u'/' + machinefile::subfolder;
}

double SyncFolder::othersOn(const QString& day) const
{
    double metres = 0;
    for (const machinefile::Content& other : m_others)
        metres += other.history.days.value(day, 0.0);
    return metres;
}

History SyncFolder::withOthers(History own) const
{
    for (const machinefile::Content& other : m_others)
        own = machinefile::sum(std::move(own), other.history);
    return own;
}

void SyncFolder::saved(const History& own, bool changed)
{
    if (m_folder.isEmpty() || m_machine.isEmpty() || (!changed && !m_due))
        return;
    // The folder itself is the user's (and may be a mount that is not there
    // now): it is never made, only the subfolder in it.
    const QFileInfo folder(m_folder);
    if (!folder.isDir()) {
        m_due = true;
        setProblem(QStringLiteral("the sync folder %1 is missing").arg(m_folder));
        return;
    }
    const QString path = machinesFolder() + u'/' + m_machine + QStringLiteral(".json");
    const QByteArray bytes =
        machinefile::encode(m_machine, m_host, m_clock.now().toSecsSinceEpoch(), own);
    if (writeFileAtomically(path, bytes)) {
        const bool watching = m_watcher.directories().contains(machinesFolder());
        m_due = false;
        setProblem({});
        // The first write made the subfolder: from now on it is watched.
        if (!watching)
            rescan();
        return;
    }
    m_due = true;
    const QStorageInfo storage(m_folder);
    const QFileInfo target(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() == 0)
        setProblem(QStringLiteral("the disk of the sync folder %1 is full").arg(m_folder));
    else if (storage.isReadOnly() || !QFileInfo(target.exists() ? target : folder).isWritable())
        setProblem(QStringLiteral("the sync folder %1 is read-only").arg(m_folder));
    else
        setProblem(QStringLiteral("%1 could not be written").arg(path));
}

void SyncFolder::setProblem(const QString& problem)
{
    if (problem == m_problem)
        return;
    if (!problem.isEmpty() && log)
        log(problem + QStringLiteral("; counting goes on, and this computer's file is written "
                                     "again once it can be"));
    else if (log && !m_folder.isEmpty())
        log(QStringLiteral("this computer's file in %1 is written again").arg(m_folder));
    m_problem = problem;
    Q_EMIT problemChanged();
}

void SyncFolder::tell(const QString& fileName, const QString& line)
{
    if (m_told.value(fileName) == line)
        return;
    m_told.insert(fileName, line);
    if (log)
        log(printable(line));
}

void SyncFolder::watch()
{
    const QStringList wanted = [this] {
        QStringList paths;
        if (m_folder.isEmpty())
            return paths;
        if (QFileInfo(machinesFolder()).isDir())
            paths.append(machinesFolder());
        // Until the subfolder is there, its making is what to wait for.
        else if (QFileInfo(m_folder).isDir())
            paths.append(m_folder);
        return paths;
    }();
    QStringList watched = m_watcher.directories() + m_watcher.files();
    QStringList stale;
    for (const QString& path : std::as_const(watched)) {
        if (!wanted.contains(path) && !path.startsWith(machinesFolder() + u'/'))
            stale.append(path);
    }
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    QStringList fresh;
    for (const QString& path : wanted) {
        if (!watched.contains(path))
            fresh.append(path);
    }
    if (!fresh.isEmpty())
        m_watcher.addPaths(fresh);
}

void SyncFolder::rescan()
{
    watch();
    const QString folder = machinesFolder();
    QStringList names;
    if (!m_folder.isEmpty())
        names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);

    bool changed = false;
    QHash<QString, Seen> files;
    const QStringList watchedFiles = m_watcher.files();
    QStringList newFiles;
    for (const QString& name : std::as_const(names)) {
        const machinefile::Name kind = machinefile::classify(name);
        if (kind.kind == machinefile::Kind::Other)
            continue;
        if (kind.kind == machinefile::Kind::Temporary) {
            tell(name, QStringLiteral("%1/%2: a sync tool's file in progress, passed over")
                           .arg(folder, name));
            continue;
        }
        if (kind.kind == machinefile::Kind::Unnamed) {
            tell(name, QStringLiteral("%1/%2: names no computer (only A-Z, a-z, 0-9, \".\", "
                                      "\"_\" and \"-\"), passed over")
                           .arg(folder, name));
            continue;
        }
        // This computer's figures are its own history; an old copy of its file that
        // a sync tool set aside holds nothing more.
        if (kind.machine == m_machine) {
            if (kind.kind == machinefile::Kind::Conflict)
                tell(name, QStringLiteral("%1/%2: a conflict copy of this computer's own "
                                          "file, passed over (its history is this computer's)")
                               .arg(folder, name));
            continue;
        }
        const QString path = folder + u'/' + name;
        const QFileInfo info(path);
        Stamp stamp;
        stamp.size = info.size();
        stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
        stamp.changedMs = info.metadataChangeTime().toMSecsSinceEpoch();
        if (!watchedFiles.contains(path))
            newFiles.append(path);
        const auto known = m_files.constFind(name);
        if (known != m_files.cend() && known->stamp == stamp) {
            files.insert(name, *known);
            continue;
        }
        changed = true;
        Seen seen;
        seen.stamp = stamp;
        seen.machine = kind.machine;
        QFile file(path);
        QString why;
        machinefile::Refusal refusal = machinefile::Refusal::None;
        if (!file.open(QIODevice::ReadOnly))
            why = file.errorString();
        else
            seen.content = machinefile::decode(file.readAll(), &why, &refusal);
        if (seen.content)
            m_told.remove(name);
        else
            tell(name, QStringLiteral("%1: %2, passed over").arg(path, why));
        files.insert(name, seen);
    }
    // A file gone is a change too.
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (!files.contains(it.key())) {
            changed = true;
            m_told.remove(it.key());
        }
    }
    m_files = std::move(files);
    // Sync tools replace a file by renaming a new one over it, which the folder's
    // watch sees; a file written in place is seen through its own.
    if (!newFiles.isEmpty())
        m_watcher.addPaths(newFiles);
    if (!changed)
        return;

    QMap<QString, machinefile::Content> others;
    for (const Seen& seen : std::as_const(m_files)) {
        if (!seen.content)
            continue;
        const auto it = others.find(seen.machine);
        if (it == others.end())
            others.insert(seen.machine, *seen.content);
        else
            *it = machinefile::larger(std::move(*it), *seen.content);
    }
    m_others = std::move(others);
    Q_EMIT othersChanged();
}
