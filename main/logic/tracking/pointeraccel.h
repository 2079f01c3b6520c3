#pragma once

#include "platform/pointeraccel.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

/// Reading how a pointer device should accelerate from what the user or the
/// desktop stored.
namespace pointeraccel {

/// The "pointerAccel" defaults entry, {"profile": "default"|"flat"|"adaptive",
/// "speed": -1..1}. Either member may be missing; speed is clamped to -1..1;
/// anything else is nullopt.
std::optional<PointerAccel> fromDefaults(const QJsonValue& value);

/// GNOME's org.gnome.desktop.peripherals.{mouse,touchpad} keys: accel-profile
/// ("default", "flat", "adaptive"; anything else is the default) and speed
/// (-1..1, clamped).
PointerAccel fromGnome(const QString& accelProfile, double speed);

/// KDE Plasma's kcminputrc text, read as KWin reads it for a libinput device: the
/// device's group [Libinput][<vendor>][<product>][<name>] (decimal ids, the name
/// in KConfig's escapes) with PointerAcceleration and PointerAccelerationProfile
/// (libinput's profile bits: 1 flat, 2 adaptive), the profile falling back to the
/// [Libinput][Defaults] group ([Touchpad] or [Pointer] beneath it when present).
/// The [Mouse] group is the X11 session's and KWin does not read it.
///
/// Several files of KDE's cascade may come joined, lowest priority first, each
/// starting with a "[<default>]" line as KConfig starts every file in its unnamed
/// group. nullopt when nothing in the text concerns the device; never throws,
/// whatever the bytes.
std::optional<PointerAccel> fromKde(const QByteArray& kcminputrc, int vendor, int product,
                                    const QString& name, bool touchpad);

/// sway's identifier of a device, as its `input <identifier>` rules and its IPC
/// name it: "vendor:product:name", decimal, the name trimmed and each space or
/// unprintable byte an underscore.
QString swayIdentifier(int vendor, int product, const QString& name);

/// What sway's GET_INPUTS answer (a JSON array of its input devices) says of the
/// pointer device vendor, product and name: the libinput settings sway gave it
/// (accel_profile, accel_speed, send_events, scroll_method, scroll_button).
/// Entries that are no pointer, touchpad or tablet tool are passed over, as are
/// members of the wrong kind; nullopt when no entry is the device's or the answer
/// is no array of objects. Never throws, whatever the bytes.
std::optional<PointerDeviceSettings> fromSway(const QByteArray& getInputs, int vendor, int product,
                                              const QString& name);

} // namespace pointeraccel
