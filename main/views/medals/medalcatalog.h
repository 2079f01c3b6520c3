#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// The medals as the views read them: one medal's texts in the language asked
/// for, the catalogue's order, a family's colour, and a fresh ring of sparks.
class MedalCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MedalCatalog(QObject* parent = nullptr);

    /// {id, kind, value, unit, title, fontSize} of the medal id, in Russian when ru;
    /// an empty map for an id not in the catalogue. kind counts distance 0, daily 1,
    /// streak 2, time 3, special 4.
    Q_INVOKABLE QVariantMap def(const QString& id, bool ru) const;
    /// Every medal id, in the catalogue's order.
    Q_INVOKABLE QStringList ids() const;
    /// The family's signature colour (the "New" badge's).
    Q_INVOKABLE QColor accent(int kind) const;
    /// Eighteen sparks for one burst, each {id, dx, dy, size, delay, dur, inner, outer}
    /// (the last two its glows' blur radii), from the system's random numbers.
    Q_INVOKABLE QVariantList sparks() const;
};
