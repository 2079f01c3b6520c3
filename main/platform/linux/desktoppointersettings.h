#pragma once

#include "platform/pointeraccel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KdeConfig;
class SwayInputs;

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
    /// sway's GET_INPUTS answer.
    std::function<std::optional<PointerDeviceSettings>(const QByteArray& getInputs, int vendor,
                                                       int product, const QString& name)>
        sway;
};

/// What the desktop sets for its pointer devices, followed as the user changes it:
/// KDE Plasma's kcminputrc, GNOME's org.gnome.desktop.peripherals settings, or
/// sway's own per device (its IPC at SWAYSOCK), whichever desktop runs (source()).
class DesktopPointerSettings final : public QObject
{
    Q_OBJECT
public:
    enum class Source { None, Gnome, Kde, Sway };
    /// Who owns the session, asked only where XDG_CURRENT_DESKTOP is unset.
    enum class Owner {
        /// SWAYSOCK is a socket someone listens on.
        Sway,
        /// org.kde.KWin on the session bus.
        KWin,
        /// org.gnome.Shell on the session bus.
        GnomeShell,
    };

    explicit DesktopPointerSettings(PointerAccelRules rules, QObject* parent = nullptr);
    ~DesktopPointerSettings() override;

    /// Whose settings are read: the desktop XDG_CURRENT_DESKTOP names (its parts,
    /// as split at ':'), else the compositor that runs.
    static Source source(const QStringList& desktops, const std::function<bool(Owner)>& runs);

    /// What the desktop sets for one device; accel nullopt: the desktop says
    /// nothing of its speed, keep libinput's default.
    PointerDeviceSettings forDevice(int vendor, int product, const QString& name,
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
    void startSway();

    PointerAccelRules m_rules;
    std::unique_ptr<Gnome> m_gnome;
    /// Set only on KDE.
    KdeConfig* m_kde = nullptr;
    QByteArray m_kdeText;
    /// Set only on sway.
    SwayInputs* m_sway = nullptr;
};
