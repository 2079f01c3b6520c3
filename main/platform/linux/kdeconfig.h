#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

/// One of KDE's settings files (kdeglobals, kcminputrc), read through its whole
/// cascade as KConfig reads it and watched for changes.
class KdeConfig final : public QObject
{
    Q_OBJECT
public:
    explicit KdeConfig(const QString& name, QObject* parent = nullptr);

    /// The cascade's files, lowest priority first, each starting with a
    /// "[<default>]" line, so that a file's first keys belong to no group of the
    /// one before it.
    QByteArray read() const;

Q_SIGNALS:
    /// The user's file or its folder changed: what read() gives may have.
    void changed();

private:
    void rewatch();

    QString m_name;
    QString m_file;
    QFileSystemWatcher* m_watcher;
};
