/*
 * Writes a file through a temporary sibling that replaces the target only once its bytes are on
 * disk, and clears leftover siblings by their name pattern. The order is write, flush, fsync,
 * commit, then folder sync. A failure at any step before the commit leaves the target alone.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;

    QSaveFile file(path);
    // A direct write would be exactly the torn file this function exists to avoid.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // flush comes before fsync because fsync cannot reach bytes still held in Qt's own buffer.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    if (!file.commit())
        return false;
    syncFolder(folder);
    return true;
}

void removeStaleTemporaries(const QString& path)
{
    // QSaveFile writes beside its target as "<name>.XXXXXX".
    const QFileInfo target(path);
    // Beside "defaults.json", "defaults.json.aB3x9Z" matches but "defaults.json.corrupt-1" does
    // not, though the wider listing below returns both.
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList({target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (temporary.match(name).hasMatch())
            folder.remove(name);
}
