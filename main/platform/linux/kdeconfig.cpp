#include "kdeconfig.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

KdeConfig::KdeConfig(const QString& name, QObject* parent)
    : QObject(parent), m_name(name),
      m_file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name),
      m_watcher(new QFileSystemWatcher(this))
{
    // KDE writes the file anew and renames it over the old one, which only the
    // folder's watch sees; an edit in place only the file's.
    const QString folder = QFileInfo(m_file).absolutePath();
    if (QFileInfo::exists(folder))
        m_watcher->addPath(folder);
    rewatch();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &KdeConfig::rewatch);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &KdeConfig::rewatch);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &KdeConfig::changed);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &KdeConfig::changed);
}

void KdeConfig::rewatch()
{
    // A file renamed over drops out of the watch.
    if (!m_watcher->files().contains(m_file) && QFileInfo::exists(m_file))
        m_watcher->addPath(m_file);
}

QByteArray KdeConfig::read() const
{
    const QStringList files =
        QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, m_name);
    QByteArray text;
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        QFile file(*it);
        if (file.open(QIODevice::ReadOnly))
            text += "[<default>]\n" + file.readAll() + '\n';
    }
    return text;
}
