#pragma once

#include "platform/pointeraccel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KdeConfig;

/// The rules that turn what each desktop stores into a PointerAccel. They are the
/// program's logic (logic/tracking/pointeraccel.h), which this layer may not
/// include, so whoever makes the reader hands them in.
struct PointerAccelRules
{
    /// GNOME's accel-profile nick and speed.
    std::function<PointerAccel(const QString& accelProfile, double speed)> gnome;
    /// kcminputrc texts of KDE's cascade, joined, lowest priority first, each
    /// starting with a "[<default>]" line.
    std::function<std::optional<PointerAccel>(const QByteArray& kcminputrc, int vendor, int product,
                                              const QString& name, bool touchpad)>
        kde;
};

/// The pointer speed the desktop sets, followed as the user changes it: KDE
/// Plasma's kcminputrc when XDG_CURRENT_DESKTOP names KDE, otherwise GNOME's
/// org.gnome.desktop.peripherals settings wherever their schemas are installed.
class DesktopPointerSettings final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopPointerSettings(PointerAccelRules rules, QObject* parent = nullptr);
    ~DesktopPointerSettings() override;

    /// What the desktop sets for one device; nullopt: the desktop says nothing,
    /// keep libinput's default.
    std::optional<PointerAccel> forDevice(int vendor, int product, const QString& name,
                                          bool touchpad) const;

Q_SIGNALS:
    /// What forDevice answers may have changed.
    void changed();

private:
    struct Gnome;

    void startGnome();
    void reloadGnome();
    void startKde();
    void reloadKde();

    PointerAccelRules m_rules;
    std::unique_ptr<Gnome> m_gnome;
    /// Set only on KDE.
    KdeConfig* m_kde = nullptr;
    QByteArray m_kdeText;
};
