#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// A folder that others write into too: the user's other computers through a
/// sync tool (which carries symbolic links as links), or other users of this
/// computer when the folder is shared. Held open by a descriptor, and everything
/// in it is listed, read and written relative to that and never through a link,
/// so that nobody can steer a read or a write elsewhere by planting one.
class SharedFolder
{
public:
    /// The folder name inside parent. The way to parent is the user's own choice,
    /// links on it included; name itself is refused when it is a link, no folder,
    /// or another user's, with *why saying so. With create it is made when
    /// missing; without, a missing one (or a missing parent) is nothing with
    /// *why left empty.
    static std::optional<SharedFolder> open(const QString& parent, const QString& name, bool create,
                                            QString* why);

    SharedFolder(SharedFolder&& other) noexcept;
    SharedFolder& operator=(SharedFolder&& other) noexcept;
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    ~SharedFolder();

    /// A name in the folder as it is: a link is a link, not what it points to.
    struct Entry
    {
        QString name;
        /// Empty for a regular file; else what it is ("a symbolic link", "a pipe").
        QString notFile;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
    };
    /// Every name in the folder but "." and "..", in no particular order; one
    /// pass over the folder.
    QList<Entry> entries() const;

    /// The whole of the regular file name, if it holds at most maxBytes.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes, QString* why) const;

    /// Puts bytes in place of name so that a crash leaves the old file or the new
    /// one: a new file is made beside it (never through a link), reaches the disk,
    /// and is renamed over name, which replaces a link there instead of following
    /// it. Temporaries an earlier run left behind are removed first.
    bool replace(const QString& name, const QByteArray& bytes, QString* why) const;

private:
    explicit SharedFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
