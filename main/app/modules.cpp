#include "modules.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

QFunctionPointer resolveModule(const QString& file, const char* symbol)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList places{here, here + QStringLiteral("/../lib/roamwise"),
                             QStringLiteral(ROAMWISE_MODULE_DIR)};
    for (const QString& place : places) {
        QLibrary module(place + u'/' + file);
        if (const QFunctionPointer entry = module.resolve(symbol))
            return entry;
    }
    return nullptr;
}
