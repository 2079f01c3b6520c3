#pragma once

#include "platform/motion.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class KdeConfig;

/// Whether the desktop wants less motion, followed as the user changes it: on
/// KDE Plasma (XDG_CURRENT_DESKTOP names KDE) the AnimationDurationFactor of
/// kdeglobals, 0 meaning "instant"; elsewhere GNOME's
/// org.gnome.desktop.interface enable-animations, wherever its schema is
/// installed. Neither there: full motion.
class DesktopMotionSettings final : public MotionPreference
{
    Q_OBJECT
public:
    explicit DesktopMotionSettings(QObject* parent = nullptr);
    ~DesktopMotionSettings() override;

    bool reduced() const override { return m_reduced; }

    /// What kdeglobals texts say, joined lowest priority first, each starting
    /// with a "[<default>]" line: the last AnimationDurationFactor of the [KDE]
    /// group, or nothing where none is set or it is not a number.
    static std::optional<double> kdeAnimationFactor(const QByteArray& kdeglobals);

private:
    struct Gnome;

    void startGnome();
    void startKde();
    void reloadKde();
    void set(bool reduced);

    bool m_reduced = false;
    std::unique_ptr<Gnome> m_gnome;
    /// Set only on KDE.
    KdeConfig* m_kde = nullptr;
};
