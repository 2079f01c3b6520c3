#include "ownedkeys.h"

#include "platform/defaults.h"

namespace {

struct OwnedKey
{
    const char* key;
    QJsonValue::Type type;
    /// What the key holds, as the message names it.
    const char* holds;
};

/// Every key of the defaults whose value a part of the program reads and later
/// writes over: the history, the medals, the displays' and the pointer's
/// settings, the remarks' and the update check's marks. Keys a reader takes in
/// more than one kind (a setting that may be a name or absent) are not here.
constexpr OwnedKey ownedKeys[] = {
    {"metersByDay", QJsonValue::Object, "a table of days"},
    {"metersByHour", QJsonValue::Object, "a table of days' hours"},
    {"achievementsEarned", QJsonValue::Object, "a table of medals"},
    {"achievementsSeen", QJsonValue::Array, "a list of medals"},
    {"displaySizes", QJsonValue::Object, "a table of display widths"},
    {"pointerAccel", QJsonValue::Object, "a table of the pointer's speed"},
    {"liveCursor", QJsonValue::Bool, "true or false"},
    {"liveLastSeen", QJsonValue::Double, "a time"},
    {"liveLastShown", QJsonValue::Double, "a time"},
    {"liveShownDay", QJsonValue::String, "a day"},
    {"liveShownCount", QJsonValue::Double, "a count"},
    {"live.firstDone", QJsonValue::Bool, "true or false"},
    {"live.shakeFirstShown", QJsonValue::Bool, "true or false"},
    {"live.shakeQuietUntil", QJsonValue::Double, "a time"},
    {"updateHost", QJsonValue::String, "a host name"},
    {"installID", QJsonValue::String, "an installation's name"},
    {"pingAt", QJsonValue::Double, "a time"},
    {"pingVersion", QJsonValue::String, "a version"},
    {"latestVersion", QJsonValue::String, "a version"},
    {"latestNote", QJsonValue::String, "a text"},
};

QString kind(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("a table");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

QString shapeProblem(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        return {};
    for (const OwnedKey& owned : ownedKeys) {
        if (key == QLatin1String(owned.key))
            return value.type() == owned.type
                       ? QString()
                       : kind(value) + QStringLiteral(", not ") + QLatin1String(owned.holds);
    }
    return {};
}

QList<WrongShape> wrongShapes(const Defaults& defaults)
{
    QList<WrongShape> wrong;
    for (const OwnedKey& owned : ownedKeys) {
        const QString key = QLatin1String(owned.key);
        const QString problem = shapeProblem(key, defaults.value(key));
        if (!problem.isEmpty())
            wrong.append({key, key + QStringLiteral(" is ") + problem});
    }
    return wrong;
}
