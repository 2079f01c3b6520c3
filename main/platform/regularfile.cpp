#include "regularfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString kindOf(unsigned int mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("not readable");
}

std::optional<int> openAt(int folder, const QString& name, Links links, QString* error)
{
    // Opened without waiting for a writer (a FIFO would block the open itself),
    // never as this process's terminal.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(folder, QFile::encodeName(name).constData(), flags);
    if (fd < 0) {
        const int cause = errno;
        // O_NOFOLLOW says ELOOP for a link at the name, dangling or not.
        *error = links == Links::Refuse && cause == ELOOP
                     ? QStringLiteral("is a symbolic link, not a file")
                     : QStringLiteral("cannot be opened: %1").arg(errnoText(cause));
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("is %1, not a file").arg(kindOf(st.st_mode));
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<int> open(const QString& path, Links links, QString* error)
{
    return openAt(AT_FDCWD, path, links, error);
}

std::optional<QByteArray> readAt(int folder, const QString& name, qint64 maxBytes, QString* error)
{
    const std::optional<int> fd = openAt(folder, name, Links::Refuse, error);
    if (!fd)
        return std::nullopt;
    const auto tooLarge = [&] {
        *error = QStringLiteral("is larger than %1").arg(sizeText(maxBytes));
        ::close(*fd);
        return std::nullopt;
    };
    struct stat st = {};
    // A sparse file says its size before a byte of it is read.
    if (::fstat(*fd, &st) != 0 || st.st_size > maxBytes)
        return tooLarge();
    // Read up to one byte past the bound: a file that grows meanwhile is refused
    // at the bound, not followed. The buffer starts at the size the file says.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled <= maxBytes) {
        if (filled == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(2 * bytes.size(), maxBytes + 1)));
        const ssize_t got = ::read(*fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = QStringLiteral("cannot be read: %1").arg(errnoText(errno));
            ::close(*fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return tooLarge();
    ::close(*fd);
    bytes.truncate(filled);
    return bytes;
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace regularfile
