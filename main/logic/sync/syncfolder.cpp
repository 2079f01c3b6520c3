#include "syncfolder.h"

#include "logic/store/plausible.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/sharedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <vector>

const QString SyncFolder::folderKey = QStringLiteral("syncFolder");

namespace {

/// Long enough to take a sync tool's burst of renames as one change, short
/// enough that nobody waits for it.
constexpr int settleMs = 200;

/// The longest path the system takes (PATH_MAX, its end included).
constexpr qsizetype maxPathBytes = 4096;

/// The key under which the line about files left out is told.
const QString leftOutKey = QStringLiteral("/left out");

/// Why path cannot be the folder; "" when it can (or is "", for off). What is
/// stored is logged later, so it holds nothing that would work a terminal.
QString pathProblem(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (QFile::encodeName(path).size() >= maxPathBytes)
        return QStringLiteral("a path of %1 characters is longer than a path may be (%2 bytes)")
            .arg(path.size())
            .arg(maxPathBytes - 1);
    if (std::any_of(path.begin(), path.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("\"%1\" holds control characters (shown as \"?\"), which no "
                              "folder name should")
            .arg(printable(path));
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("\"%1\" is not an absolute path").arg(path);
    return {};
}

} // namespace

SyncFolder::SyncFolder(const Clock& clock, Defaults& defaults, QObject* parent)
    : QObject(parent), m_clock(clock), m_defaults(defaults)
{
    m_settle.setSingleShot(true);
    m_longest.setSingleShot(true);
    m_longest.setInterval(longestWaitMs);
    connect(&m_settle, &QTimer::timeout, this, &SyncFolder::rescan);
    connect(&m_longest, &QTimer::timeout, this, &SyncFolder::rescan);
    connect(&m_watch, &FolderWatch::changed, this, &SyncFolder::changeSeen);
}

void SyncFolder::changeSeen()
{
    // Each change waits for the burst to settle, but never past the longest wait
    // from the burst's first: a file rewritten every 100 ms would otherwise hold
    // every other computer's news back for as long as it goes on.
    if (!m_longest.isActive())
        m_longest.start();
    m_settle.start(std::min(settleMs, m_longest.remainingTime()));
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
    // program happened to be started. One written into the file by hand is held
    // to the rules of one set here.
    m_folder = !path.isEmpty() && pathProblem(path).isEmpty() ? QDir::cleanPath(path) : QString();
    m_due = true;
    rescan();
}

QString SyncFolder::setFolder(const QString& path)
{
    if (const QString why = pathProblem(path); !why.isEmpty())
        return why;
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
    m_due = true;
    QString why;
    const std::optional<SharedFolder> machines =
        SharedFolder::open(m_folder, machinefile::subfolder, true, &why);
    if (!machines) {
        setProblem(why.isEmpty() ? QStringLiteral("%1 could not be made").arg(machinesFolder())
                                 : why + QStringLiteral(": nothing is written there or read"));
        return;
    }
    const QString name = m_machine + QStringLiteral(".json");
    const QByteArray bytes =
        machinefile::encode(m_machine, m_host, m_clock.now().toSecsSinceEpoch(), own);
    if (machines->replace(name, bytes, &why)) {
        m_due = false;
        setProblem({});
        // The first write made the subfolder: from now on it is watched.
        if (m_watch.path() != machinesFolder())
            rescan();
        return;
    }
    const QStorageInfo storage(m_folder);
    const QFileInfo target(machinesFolder());
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() == 0)
        setProblem(QStringLiteral("the disk of the sync folder %1 is full").arg(m_folder));
    else if (storage.isReadOnly() || !target.isWritable())
        setProblem(QStringLiteral("the sync folder %1 is read-only").arg(m_folder));
    else
        setProblem(
            QStringLiteral("%1/%2 could not be written (%3)").arg(machinesFolder(), name, why));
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

void SyncFolder::watch(bool subfolderReadable)
{
    // Until the subfolder is there (and a folder of the user's), its making is
    // what to wait for.
    if (m_folder.isEmpty())
        m_watch.watch({});
    else if (!subfolderReadable || !m_watch.watch(machinesFolder()))
        m_watch.watch(QFileInfo(m_folder).isDir() ? m_folder : QString());
}

void SyncFolder::rescan()
{
    m_settle.stop();
    m_longest.stop();
    const QString folder = machinesFolder();
    QString refused;
    std::optional<SharedFolder> machines;
    if (!m_folder.isEmpty())
        machines = SharedFolder::open(m_folder, machinefile::subfolder, false, &refused);
    watch(machines.has_value());
    if (!refused.isEmpty()) {
        m_due = true;
        setProblem(refused + QStringLiteral(": nothing is written there or read"));
    }

    // One pass over the folder: a name is judged by itself, a file by what it
    // is, never by what a link makes of it.
    std::vector<SharedFolder::Entry> own, copies;
    const QList<SharedFolder::Entry> entries =
        machines ? machines->entries() : QList<SharedFolder::Entry>();
    QHash<QString, QString> machineByName;
    for (const SharedFolder::Entry& entry : entries) {
        const QString& name = entry.name;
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
        if (!entry.notFile.isEmpty()) {
            tell(name, QStringLiteral("%1/%2 is %3, not a file, passed over")
                           .arg(folder, name, entry.notFile));
            continue;
        }
        machineByName.insert(name, kind.machine);
        (kind.kind == machinefile::Kind::Machine ? own : copies).push_back(entry);
    }
    const auto byName = [](const SharedFolder::Entry& a, const SharedFolder::Entry& b) {
        return a.name < b.name;
    };
    std::sort(own.begin(), own.end(), byName);
    std::sort(copies.begin(), copies.end(), byName);
    std::vector<SharedFolder::Entry> read = std::move(own);
    read.insert(read.end(), copies.begin(), copies.end());
    if (qsizetype(read.size()) > maxFilesRead) {
        QStringList names;
        for (size_t i = maxFilesRead; i < read.size() && names.size() < 5; ++i)
            names.append(read[i].name);
        const qsizetype left = qsizetype(read.size()) - maxFilesRead;
        tell(leftOutKey,
             QStringLiteral("%1: %2 files of other computers are left out, as only %3 are read: "
                            "%4%5")
                 .arg(folder)
                 .arg(left)
                 .arg(maxFilesRead)
                 .arg(names.join(QStringLiteral(", ")),
                      left > names.size() ? QStringLiteral(" and %1 more").arg(left - names.size())
                                          : QString()));
        read.resize(maxFilesRead);
    } else {
        m_told.remove(leftOutKey);
    }

    // Days from the first a history may hold to tomorrow here: a computer a few
    // hours ahead has a day this one has not, but none further.
    const DayRange range{QString::fromLatin1(plausible::firstDay),
                         m_clock.now().date().addDays(1).toString(Qt::ISODate)};
    bool changed = false;
    QHash<QString, Seen> files;
    for (const SharedFolder::Entry& entry : read) {
        const QString& name = entry.name;
        const Stamp stamp{entry.size, entry.modifiedNs, entry.changedNs};
        const auto known = m_files.constFind(name);
        if (known != m_files.cend() && known->stamp == stamp && known->lastDay == range.last) {
            files.insert(name, *known);
            continue;
        }
        changed = true;
        Seen seen;
        seen.stamp = stamp;
        seen.lastDay = range.last;
        seen.machine = machineByName.value(name);
        QString why;
        machinefile::Refusal refusal = machinefile::Refusal::None;
        const std::optional<QByteArray> bytes =
            machines->read(name, machinefile::maxFileBytes, &why);
        const QString path = folder + u'/' + name;
        if (!bytes)
            why = path + u' ' + why;
        else if (seen.content = machinefile::decode(*bytes, &why, &refusal, range); !seen.content)
            why = path + QStringLiteral(": ") + why;
        if (!seen.content) {
            tell(name, why + QStringLiteral(", passed over"));
        } else if (const machinefile::OutOfRange& out = seen.content->outOfRange; out.entries) {
            tell(name, QStringLiteral("%1: %2 entries of days outside %3 to %4 passed over "
                                      "(from %5 to %6); its other days count")
                           .arg(path)
                           .arg(out.entries)
                           .arg(range.first, range.last, out.earliest, out.latest));
        } else {
            m_told.remove(name);
        }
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
