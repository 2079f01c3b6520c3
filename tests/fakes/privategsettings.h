#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gio/gio.h>
#include <thread>

/// GSettings of the test's own, set up in dir: one private schema compiled there,
/// values in memory only, and the XDG folders "data", "system-config" and "config"
/// inside dir, so that nothing of the machine's is read or written. GSettings reads
/// its environment once, at its first use in the process: call this before.
/// Returns what went wrong, or nothing.
inline QString usePrivateGSettings(const QTemporaryDir& dir, const QString& schemaFile,
                                   const char* schemaXml)
{
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    for (const char* sub : {"schemas", "data", "system-config", "config"}) {
        if (!QDir(dir.path()).mkdir(QLatin1String(sub)))
            return QStringLiteral("cannot make ") + QLatin1String(sub);
    }
    QFile xml(dir.filePath(QStringLiteral("schemas/") + schemaFile));
    if (!xml.open(QIODevice::WriteOnly) || xml.write(schemaXml) < 0)
        return QStringLiteral("cannot write the schema");
    xml.close();
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    if (compiler.isEmpty())
        return QStringLiteral("glib-compile-schemas (Debian: libglib2.0-bin) is needed");
    if (QProcess::execute(compiler, {dir.filePath(QStringLiteral("schemas"))}) != 0)
        return QStringLiteral("glib-compile-schemas failed");

    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(dir.filePath(QStringLiteral("schemas"))));
    qputenv("GSETTINGS_BACKEND", "memory");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("system-config"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    return {};
}

/// Writes a key of schema as dconf's changes arrive: on another thread, one with
/// its own main context, so that GSettings hands the change to the main thread's loop.
inline void setFromAnotherThread(const char* schema, const char* key, GVariant* value)
{
    std::thread writer([schema, key, value] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GSettings* settings = g_settings_new(schema);
        g_settings_set_value(settings, key, value);
        g_object_unref(settings);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    writer.join();
}

/// A settings file written as desktops write theirs: anew, renamed over the old.
inline bool writeReplacing(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}
