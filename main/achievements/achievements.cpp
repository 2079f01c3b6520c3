/*
 * Keeps the earned medals and the ids already seen in two tables filled from the defaults. The
 * constructor and reload() fill both; the queries then only compare them, so what is unseen is
 * worked out afresh on each call. markAllSeen() writes the seen list back.
 */
#include "achievements.h"

#include "platform/defaults.h"
#include "store/store.h"

#include <QJsonArray>
#include <QJsonObject>

Achievements::Achievements(Defaults& defaults, const Store& store)
    : m_defaults(defaults), m_store(store)
{
    reload();
}

void Achievements::reload()
{
    earned.clear();
    const QJsonValue stored = m_defaults.value(eKey);
    if (stored.isObject()) {
        const QJsonObject object = stored.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString()) {
                // One value of the wrong type discards the whole table: two good entries followed
                // by a number leave earned empty, not half filled.
                earned.clear();
                break;
            }
            earned.insert(it.key(), it.value().toString());
        }
    }
    seen.clear();
    for (const QJsonValue id : m_defaults.value(sKey).toArray()) {
        if (!id.isString()) {
            seen.clear();
            break;
        }
        seen.insert(id.toString());
    }
}

void Achievements::evaluate()
{
    // The medal catalogue and its earning rules arrive with the achievements
    // window; until then nothing is awarded.
}

int Achievements::todayCount() const
{
    const QString today = m_store.key(m_store.dayDate);
    return int(std::count(earned.cbegin(), earned.cend(), today));
}

QSet<QString> Achievements::unseenIDs() const
{
    QSet<QString> ids;
    for (auto it = earned.cbegin(); it != earned.cend(); ++it) {
        if (!seen.contains(it.key()))
            ids.insert(it.key());
    }
    return ids;
}

void Achievements::markAllSeen()
{
    if (unseenIDs().isEmpty())
        return;
    // Built from earned, not from seen, so an id that is seen but no longer earned drops out of
    // the stored list.
    QJsonArray list;
    for (auto it = earned.cbegin(); it != earned.cend(); ++it) {
        seen.insert(it.key());
        list.append(it.key());
    }
    m_defaults.setValue(sKey, list);
}
