#pragma once

#include <QString>

/// The entry point named symbol of the program's module file (for example
/// "libroamwise-windows.so"), looked for beside the program in a build tree and
/// where it was installed otherwise; null when no such module can be loaded.
QFunctionPointer resolveModule(const QString& file, const char* symbol);
