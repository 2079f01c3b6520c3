#pragma once

#include <cstdint>
#include <optional>

/// How a pointer device accelerates: libinput's profile and speed (-1..1).
struct PointerAccel
{
    /// Default leaves the device's own profile, as libinput picks it.
    enum class Profile { Default, Flat, Adaptive };
    Profile profile = Profile::Default;
    /// 0 is libinput's default speed for every device.
    double speed = 0;
    bool operator==(const PointerAccel&) const = default;
};

/// What the compositor does with one pointer device beyond its acceleration,
/// as libinput's settings name it: each Default leaves libinput's own choice.
struct PointerDeviceSettings
{
    /// nullopt leaves libinput's default acceleration.
    std::optional<PointerAccel> accel;
    enum class Events { Enabled, Disabled, DisabledOnExternalMouse };
    Events events = Events::Enabled;
    enum class Scroll { Default, None, TwoFinger, Edge, OnButtonDown };
    Scroll scroll = Scroll::Default;
    /// The button (an evdev code) whose drags scroll with Scroll::OnButtonDown;
    /// 0 leaves the device's default.
    std::uint32_t scrollButton = 0;
    bool operator==(const PointerDeviceSettings&) const = default;
};
