// The entry point of the devices module, which the program loads only when it
// reads the pointer devices itself: libinput, udev and GIO are mapped in no
// session that does not.

#include "devicessetup.h"
#include "logic/tracking/pointeraccel.h"
#include "platform/defaults.h"
#include "platform/libinput/pointerdevices.h"
#include "platform/linux/desktoppointersettings.h"

/// The pointer devices as setup names them, accelerated as the desktop says
/// unless "pointerAccel" says otherwise; the caller owns what it returns.
extern "C" Q_DECL_EXPORT QObject* roamwise_devices(const DevicesSetup* setup)
{
    auto* devices = new PointerDevices(setup->nodes);
    auto* desktop = new DesktopPointerSettings(
        PointerAccelRules{pointeraccel::fromGnome, pointeraccel::fromKde, pointeraccel::fromSway},
        devices);
    devices->settingsFor = [&defaults = setup->defaults, desktop](const PointerDeviceInfo& device) {
        PointerDeviceSettings settings =
            desktop->forDevice(device.vendor, device.product, device.name, device.touchpad);
        // The user's own speed; what the compositor switches off or scrolls with
        // stays the compositor's.
        if (const auto own =
                pointeraccel::fromDefaults(defaults.value(QStringLiteral("pointerAccel"))))
            settings.accel = own;
        return settings;
    };
    QObject::connect(desktop, &DesktopPointerSettings::changed, devices,
                     &PointerDevices::reconfigure);
    return devices;
}
