#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

/// Tells when anything in one folder changes: a file made, written, renamed or
/// removed, or the folder itself removed or moved. One watch for the folder,
/// however many files it holds (the system's watches are few, and a folder of
/// thousands would take them all); a link at the path is not followed.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    /// Watches path from now on, instead of what was watched before; "" for
    /// nothing. False when path cannot be watched (missing, a link, no folder).
    bool watch(const QString& path);
    /// What is watched, or "" for nothing (also once the folder went away).
    QString path() const { return m_path; }

Q_SIGNALS:
    void changed();

private:
    void readEvents();

    int m_fd = -1;
    int m_wd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};
