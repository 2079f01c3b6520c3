#include "folderwatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatch::watch(const QString& path)
{
    if (path == m_path && (m_wd >= 0 || path.isEmpty()))
        return true;
    if (m_wd >= 0)
        ::inotify_rm_watch(m_fd, m_wd);
    m_wd = -1;
    m_path.clear();
    if (path.isEmpty() || m_fd < 0)
        return path.isEmpty();
    // A file written in place is seen by its close (or each write), one renamed
    // into place by the move; the folder going away ends the watch.
    constexpr uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                              IN_DONT_FOLLOW;
    m_wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
    if (m_wd < 0)
        return false;
    m_path = path;
    return true;
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    while (true) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        any = true;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Removed, moved away or unmounted: the watch is over, and whoever
            // watches looks again and picks what to watch now.
            if (event->wd == m_wd && (event->mask & (IN_IGNORED | IN_MOVE_SELF))) {
                if (event->mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(m_fd, m_wd);
                m_wd = -1;
                m_path.clear();
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (any)
        Q_EMIT changed();
}
