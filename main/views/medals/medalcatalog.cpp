/*
 * Hands the medal catalogue to QML as plain maps, lists and colours. A kind travels as a number:
 * def writes it, and accent and MedalArt::faceOf use it as an index into allMedalKinds. The object
 * keeps no state of its own, so its calls need no order.
 */
#include "medalcatalog.h"

#include "logic/achievements/medals.h"
#include "medalgeometry.h"
#include "sparks.h"

MedalCatalog::MedalCatalog(QObject* parent) : QObject(parent) {}

QVariantMap MedalCatalog::def(const QString& id, bool ru) const
{
    const MedalDef* m = findMedal(id);
    if (!m)
        return {};
    // kind is the enum's numeric value, so the order of the enum and of allMedalKinds must agree,
    // or a medal would get another family's look.
    return {{QStringLiteral("id"), m->id},
            {QStringLiteral("kind"), static_cast<int>(m->kind)},
            {QStringLiteral("value"), ru ? m->valueRU : m->valueEN},
            {QStringLiteral("unit"), ru ? m->unitRU : m->unitEN},
            {QStringLiteral("title"), ru ? m->titleRU : m->titleEN},
            {QStringLiteral("fontSize"), m->fontSize}};
}

QStringList MedalCatalog::ids() const
{
    QStringList out;
    for (const MedalDef& m : allMedals())
        out.append(m.id);
    return out;
}

QColor MedalCatalog::accent(int kind) const
{
    // An unknown kind gives an invalid QColor instead of reading outside the list.
    if (kind < 0 || kind >= static_cast<int>(allMedalKinds.size()))
        return {};
    return medalart::palette(allMedalKinds[static_cast<std::size_t>(kind)]).accent;
}

QVariantList MedalCatalog::sparks() const
{
    QVariantList out;
    // Each call generates a new set, so a view should keep the list for as long as its burst runs.
    // The glow radii are worked out from each spark's size.
    for (const sparks::Spark& p : sparks::generate(sparks::systemUniform())) {
        const sparks::Glow g = sparks::glow(p.size);
        out.append(QVariantMap{{QStringLiteral("id"), p.id},
                               {QStringLiteral("dx"), p.dx},
                               {QStringLiteral("dy"), p.dy},
                               {QStringLiteral("size"), p.size},
                               {QStringLiteral("delay"), p.delay},
                               {QStringLiteral("dur"), p.dur},
                               {QStringLiteral("inner"), g.inner},
                               {QStringLiteral("outer"), g.outer}});
    }
    return out;
}
