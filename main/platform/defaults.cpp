#include "defaults.h"

#include "atomicfile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

#include <sys/stat.h>

JsonFileDefaults::JsonFileDefaults(QString path) : m_path(std::move(path))
{
    removeStaleTemporaries(m_path);
    read();
}

JsonFileDefaults::~JsonFileDefaults()
{
    flush();
}

QString JsonFileDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Roamwise/defaults.json");
}

QJsonValue JsonFileDefaults::value(const QString& key) const
{
    return m_values.value(key);
}

void JsonFileDefaults::setValue(const QString& key, const QJsonValue& value)
{
    // The same value again is no change: no write for it.
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && it.value() == value)
        return;
    m_values.insert(key, value);
    m_dirty = true;
}

void JsonFileDefaults::remove(const QString& key)
{
    if (m_values.contains(key)) {
        m_values.remove(key);
        m_dirty = true;
    }
}

bool JsonFileDefaults::flush()
{
    if (!m_dirty)
        return true;
    if (m_unreadableInPlace) {
        if (!moveAside())
            return false;
        m_unreadableInPlace = false;
    }
    if (!writeFileAtomically(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented)))
        return false;
    m_dirty = false;
    m_known = stamp();
    return true;
}

JsonFileDefaults::Stamp JsonFileDefaults::stamp() const
{
    struct stat st = {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void JsonFileDefaults::synchronize()
{
    flush();
    // Unwritten changes stay authoritative: re-reading would drop them. A file
    // that nobody touched since we last read or wrote it holds what we hold.
    if (!m_dirty && !(m_known.exists && stamp() == m_known))
        read();
}

void JsonFileDefaults::read()
{
    QFile file(m_path);
    if (!file.exists()) {
        m_values = {};
        m_known = {};
        return;
    }
    QJsonParseError error{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (file.isOpen() && error.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        m_known = stamp();
        return;
    }
    file.close();
    m_values = {};
    m_unreadableInPlace = !moveAside();
}

QString JsonFileDefaults::asideName() const
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFile::exists(target); ++n)
        target =
            m_path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return target;
}

bool JsonFileDefaults::moveAside()
{
    return QFile::rename(m_path, asideName());
}

QString JsonFileDefaults::keepCopy()
{
    if (!QFile::exists(m_path))
        return {};
    const QString target = asideName();
    return QFile::copy(m_path, target) ? target : QString();
}
