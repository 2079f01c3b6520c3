#pragma once

#include <QByteArray>
#include <QString>

/// Replaces the file at path with bytes so that a crash or power cut at any
/// moment leaves either the old file or the new one, never a torn mix: the bytes
/// go to a temporary file beside it, reach the disk (fsync), and the temporary is
/// renamed over the target; the folder is synced so the rename itself survives.
/// Creates the folder if needed. Returns false, leaving the old file as it was,
/// when anything fails.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

/// Copies the file from to a new file to, which is made with from's permissions
/// (a copy of a file the user keeps private is never readable by others, not
/// even for a moment) and reaches the disk. False, leaving no file at to, when
/// anything fails or to exists.
bool copyFile(const QString& from, const QString& to);

/// Removes the temporary files that writes to path left behind when the process
/// died mid-write (killed, or the machine lost power). Call only at start, when
/// no write to path can be under way.
void removeStaleTemporaries(const QString& path);
