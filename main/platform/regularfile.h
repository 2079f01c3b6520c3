#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Reading a file that someone else may have put in place of the one expected:
/// only a regular file is read (a FIFO would hang the reader, a device such as
/// /dev/zero never end), judged by the descriptor opened, not by a name that may
/// change in between, and read up to a bound.
namespace regularfile {

/// Whether a symbolic link at the name is followed: yes for a path the user
/// gave, never in a folder that others write into.
enum class Links { Follow, Refuse };

/// The file at path opened for reading (the descriptor is the caller's to close),
/// or nothing with *error saying why in a phrase that follows the name ("is a
/// pipe, not a file").
std::optional<int> open(const QString& path, Links links, QString* error);
/// The same for name in the folder open as the descriptor folder.
std::optional<int> openAt(int folder, const QString& name, Links links, QString* error);

/// The whole of name in the folder open as folder, if it is a regular file of
/// at most maxBytes; a link there is refused. Nothing, with *error, otherwise.
std::optional<QByteArray> readAt(int folder, const QString& name, qint64 maxBytes, QString* error);

/// What a file of mode (st_mode) is, as a phrase: "a pipe", "a symbolic link".
QString kindOf(unsigned int mode);

/// bytes as a size for people: "4 MiB", "512 KiB", "100 bytes".
QString sizeText(qint64 bytes);

} // namespace regularfile
