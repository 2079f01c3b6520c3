#include "modules.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

QFunctionPointer resolveModule(const QString& file, const char* symbol)
{
    // Beside the program (a build tree), where the program's own installation put
    // them relative to it (an unpacked or moved copy), and where it was installed.
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList places{here, here + QStringLiteral("/../" ROAMWISE_MODULE_SUBDIR),
                             QStringLiteral(ROAMWISE_MODULE_DIR)};
    for (const QString& place : places) {
        QLibrary module(place + u'/' + file);
        if (const QFunctionPointer entry = module.resolve(symbol))
            return entry;
    }
    return nullptr;
}
