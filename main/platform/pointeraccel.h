#pragma once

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
