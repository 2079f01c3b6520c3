/*
 * Picks Russian or English from the stored "lang", or from the preferred languages when that is no
 * string.
 */
#include "language.h"

#include "platform/defaults.h"

#include <QLocale>

bool isRU(const Defaults& defaults, const QStringList& preferredLanguages)
{
    const QJsonValue lang = defaults.value(QStringLiteral("lang"));
    if (lang.isString())
        return lang.toString() == QLatin1String("ru");
    const QString first =
        preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    // A prefix test, so "ru-RU" counts as well as "ru".
    return first.startsWith(QLatin1String("ru"));
}

bool isRU(const Defaults& defaults)
{
    return isRU(defaults, QLocale::system().uiLanguages());
}

void toggleLanguage(Defaults& defaults)
{
    // With no string stored, this flips away from the desktop's language.
    defaults.setValue(QStringLiteral("lang"),
                      isRU(defaults) ? QStringLiteral("en") : QStringLiteral("ru"));
}
