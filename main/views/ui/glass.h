#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// What the desktop offers for glass-like surfaces, for QML as the singleton
/// `Glass`. Linux has no system glass material to host, so every surface draws
/// its fallback (GlassBackground knows how).
class Glass : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Whether a system glass material can be shown behind our surfaces; never here.
    Q_PROPERTY(bool hasLiquidGlass READ hasLiquidGlass CONSTANT)

public:
    /// The surfaces that have a material of their own.
    enum Material {
        Menu, ///< the menu panel
        Hud,  ///< floating heads-up panels, a shade darker
    };
    Q_ENUM(Material)

    using QObject::QObject;

    bool hasLiquidGlass() const { return false; }
};
