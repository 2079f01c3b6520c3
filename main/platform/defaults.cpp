#include "defaults.h"

#include "atomicfile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipBlanks(const QByteArray& text, qsizetype i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

/// Where the string that opens at i ends (past its closing quote); -1 if it never does.
qsizetype stringEnd(const QByteArray& text, qsizetype i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return -1;
}

/// Where the value that starts at i ends: at the first "," or "}" outside its
/// strings and brackets; -1 if it runs off the end. Brackets are only counted,
/// never recursed into, so no depth of nesting can exhaust the stack here.
qsizetype valueEnd(const QByteArray& text, qsizetype i)
{
    qsizetype depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
            if (i < 0)
                return -1;
            --i;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return c == '}' ? i : -1;
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

std::optional<JsonMembers> readJsonMembers(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument whole = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return whole.isObject() ? std::optional(JsonMembers{whole.object(), {}}) : std::nullopt;

    // Each member parsed on its own, as an object of one: its nesting is what it
    // was in the file, and a fault inside it is its own.
    JsonMembers members;
    qsizetype i = skipBlanks(text, 0);
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    i = skipBlanks(text, i + 1);
    if (i < text.size() && text[i] == '}')
        return skipBlanks(text, i + 1) == text.size() ? std::optional(members) : std::nullopt;
    while (true) {
        if (i >= text.size() || text[i] != '"')
            return std::nullopt;
        const qsizetype keyEnd = stringEnd(text, i);
        if (keyEnd < 0)
            return std::nullopt;
        const QByteArray key = text.mid(i, keyEnd - i);
        i = skipBlanks(text, keyEnd);
        if (i >= text.size() || text[i] != ':')
            return std::nullopt;
        const qsizetype start = i + 1;
        const qsizetype end = valueEnd(text, start);
        if (end < 0)
            return std::nullopt;
        const QJsonDocument one =
            QJsonDocument::fromJson('{' + key + ':' + text.mid(start, end - start) + '}', &error);
        if (error.error == QJsonParseError::NoError) {
            const QJsonObject member = one.object();
            members.object.insert(member.begin().key(), member.begin().value());
        } else {
            const QJsonArray name = QJsonDocument::fromJson('[' + key + ']').array();
            if (name.size() != 1 || !name.first().isString())
                return std::nullopt;
            members.unreadable.append(error.error == QJsonParseError::DeepNesting
                                          ? QStringLiteral("%1 is nested too deeply to be read")
                                                .arg(name.first().toString())
                                          : QStringLiteral("%1 could not be read (%2)")
                                                .arg(name.first().toString(), error.errorString()));
        }
        i = end + 1;
        if (text[end] == '}')
            break;
        i = skipBlanks(text, i);
    }
    return skipBlanks(text, i) == text.size() ? std::optional(members) : std::nullopt;
}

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
    if (m_copyFirst && keepCopy().isEmpty())
        return false;
    if (m_unreadableInPlace) {
        if (!moveAside())
            return false;
        m_unreadableInPlace = false;
    }
    if (!writeFileAtomically(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented)))
        return false;
    m_dirty = false;
    m_unreadable.clear();
    m_known = stamp();
    return true;
}

JsonFileDefaults::Stamp JsonFileDefaults::stamp() const
{
    struct stat st = {};
    // A missing file gives the default stamp, whose exists is false, so synchronize does not take
    // it for unchanged.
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
    m_unreadable.clear();
    m_copyFirst = false;
    m_movedAside.clear();
    if (!file.exists()) {
        m_values = {};
        m_known = {};
        return;
    }
    std::optional<JsonMembers> members;
    if (file.open(QIODevice::ReadOnly))
        members = readJsonMembers(file.readAll());
    if (members) {
        m_values = members->object;
        m_unreadable = members->unreadable;
        m_copyFirst = !m_unreadable.isEmpty();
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
    const QString target = asideName();
    if (!QFile::rename(m_path, target))
        return false;
    m_movedAside = target;
    return true;
}

QString JsonFileDefaults::keepCopy()
{
    if (!QFile::exists(m_path))
        return {};
    const QString target = asideName();
    if (!copyFile(m_path, target))
        return {};
    // What could not be read is safe in the copy: the next write may go without it.
    if (m_copyFirst) {
        m_copyFirst = false;
        m_dirty = true;
    }
    return target;
}
