#include "sharedfolder.h"

#include "regularfile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// The temporary a write of name goes to first: hidden, and with no name a sync
/// tool's reader would take for a computer's file.
QString temporaryName(const QString& name)
{
    return QStringLiteral(".%1.%2.tmp")
        .arg(name)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

std::optional<SharedFolder> SharedFolder::open(const QString& parent, const QString& name,
                                               bool create, QString* why)
{
    why->clear();
    const int parentFd =
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        if (errno != ENOENT)
            *why = QStringLiteral("%1 cannot be opened: %2").arg(parent, errnoText(errno));
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(name);
    const QString path = parent + u'/' + name;
    const auto openIt = [&] {
        return ::openat(parentFd, encoded.constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int fd = openIt();
    // Made with the mode a folder gets here (0777 less the umask): the other
    // computers' files in it are shared anyway.
    if (fd < 0 && errno == ENOENT && create &&
        (::mkdirat(parentFd, encoded.constData(), 0777) == 0 || errno == EEXIST))
        fd = openIt();
    const int cause = errno;
    ::close(parentFd);
    if (fd < 0) {
        struct stat st = {};
        if (cause == ENOENT)
            return std::nullopt;
        if (cause == ELOOP ||
            (cause == ENOTDIR && ::lstat(QFile::encodeName(path).constData(), &st) == 0))
            *why = QStringLiteral("%1 is %2, not a folder")
                       .arg(path, cause == ELOOP ? QStringLiteral("a symbolic link")
                                                 : regularfile::kindOf(st.st_mode));
        else
            *why = QStringLiteral("%1 cannot be opened: %2").arg(path, errnoText(cause));
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        // Another user's folder could hold links and files of theirs that this
        // user's program would then write through or count.
        *why = QStringLiteral("%1 belongs to another user (uid %2), not to you")
                   .arg(path)
                   .arg(st.st_uid);
        ::close(fd);
        return std::nullopt;
    }
    return SharedFolder(fd);
}

SharedFolder::SharedFolder(SharedFolder&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

SharedFolder& SharedFolder::operator=(SharedFolder&& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    return *this;
}

SharedFolder::~SharedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<SharedFolder::Entry> SharedFolder::entries() const
{
    QList<Entry> list;
    // The listing reads its own descriptor: readdir moves it along.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return list;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st = {};
        if (::fstatat(m_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing
        Entry e;
        e.name = QFile::decodeName(entry->d_name);
        if (!S_ISREG(st.st_mode))
            e.notFile = regularfile::kindOf(st.st_mode);
        e.size = st.st_size;
        e.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        e.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        list.append(e);
    }
    ::closedir(dir);
    return list;
}

std::optional<QByteArray> SharedFolder::read(const QString& name, qint64 maxBytes,
                                             QString* why) const
{
    return regularfile::readAt(m_fd, name, maxBytes, why);
}

bool SharedFolder::replace(const QString& name, const QByteArray& bytes, QString* why) const
{
    // Left by a run that died mid-write; only this program writes name here.
    const QRegularExpression stale(
        QStringLiteral("^\\.%1\\.[0-9a-f]{8}\\.tmp$").arg(QRegularExpression::escape(name)));
    for (const Entry& entry : entries()) {
        if (stale.match(entry.name).hasMatch())
            ::unlinkat(m_fd, QFile::encodeName(entry.name).constData(), 0);
    }

    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryName(name);
        // O_EXCL with O_NOFOLLOW: a new file of this name, never a link's target.
        fd = ::openat(m_fd, QFile::encodeName(temporary).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *why = QStringLiteral("no file can be made there: %1").arg(errnoText(errno));
        return false;
    }
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed ||
        ::renameat(m_fd, encodedTemporary.constData(), m_fd, QFile::encodeName(name).constData()) !=
            0) {
        *why = errnoText(written && closed ? errno : writeError);
        ::unlinkat(m_fd, encodedTemporary.constData(), 0);
        return false;
    }
    // The rename itself survives a power cut only once the folder is synced.
    ::fsync(m_fd);
    return true;
}
