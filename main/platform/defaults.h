#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

/// The user-defaults store: a flat map of keys to JSON values that survives
/// restarts. Keys and value shapes are the ones the program documents
/// ("metersByDay" an object of day key to number, and so on).
class Defaults
{
public:
    virtual ~Defaults() = default;
    /// The value under key, or an undefined QJsonValue when there is none.
    virtual QJsonValue value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QJsonValue& value) = 0;
    virtual void remove(const QString& key) = 0;
    /// Every key there is a value under.
    virtual QStringList keys() const = 0;
    /// Writes what changed since the last write. False when it could not be
    /// written; the changes are then kept and written by a later flush.
    virtual bool flush() = 0;
    /// Writes what is pending, then reads back what permanent storage holds.
    virtual void synchronize() = 0;
    /// Keeps a copy of what permanent storage holds now, before anything is
    /// written over it, for a person to recover what the program would not use.
    /// Where it went, or "" if there was nothing to copy or it failed.
    virtual QString keepCopy() { return {}; }
    /// Keys the last read found in permanent storage but could not read, each
    /// with why ("metersByHour is nested too deeply to be read"), for the log.
    /// They are left out; the first keepCopy() keeps them, and the next write
    /// goes without them.
    virtual QStringList unreadable() const { return {}; }

    bool contains(const QString& key) const { return !value(key).isUndefined(); }
};

/// A JSON object read member by member, so that a member whose value cannot be
/// read (nested past what Qt's parser takes, or broken inside) costs only itself.
struct JsonMembers
{
    QJsonObject object;
    /// The members left out, each with why: "metersByHour is nested too deeply to be read".
    QStringList unreadable;
};
/// text as a JSON object; nothing when it is none even member by member (torn
/// off, not JSON, an array).
std::optional<JsonMembers> readJsonMembers(const QByteArray& text);

/// Defaults kept in one JSON object file, written atomically.
///
/// A member that cannot be read is left out and named in unreadable(); the file
/// as it was is copied aside before anything is written over it.
///
/// A file that cannot be read as a JSON object is renamed aside (with a
/// ".corrupt-<UTC time>" suffix) before anything is written over it, so that a
/// person can still recover what it held; the store then starts empty. If even
/// the rename fails, nothing is ever written over that file.
class JsonFileDefaults final : public Defaults
{
public:
    explicit JsonFileDefaults(QString path);
    ~JsonFileDefaults() override;

    QJsonValue value(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override { return m_values.keys(); }
    bool flush() override;
    void synchronize() override;
    /// Beside the file, under the same ".corrupt-<UTC time>" name as an unreadable one.
    QString keepCopy() override;
    QStringList unreadable() const override { return m_unreadable; }
    /// Where a file that could not be read as a JSON object at all was renamed at
    /// the last read, or "" if it was not (see unreadableInPlace()).
    QString movedAside() const { return m_movedAside; }
    /// Such a file could not even be renamed: it stays, and nothing is written over it.
    bool unreadableInPlace() const { return m_unreadableInPlace; }

    QString path() const { return m_path; }
    /// The standard location: $XDG_CONFIG_HOME/Roamwise/defaults.json.
    static QString standardPath();

private:
    void read();
    /// A free name beside the file for what is kept aside.
    QString asideName() const;
    bool moveAside();

    QString m_path;
    QJsonObject m_values;
    bool m_dirty = false;
    /// The file as it was when last read or written, to tell whether someone
    /// else changed it since.
    struct Stamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;
    Stamp m_known;
    /// The file on disk could not be read and could not be moved aside either.
    bool m_unreadableInPlace = false;
    QString m_movedAside;
    QStringList m_unreadable;
    /// The file on disk holds members that were not read, and no copy of it is
    /// kept yet: nothing may be written over it until one is.
    bool m_copyFirst = false;
};
