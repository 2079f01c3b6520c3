// kcminputrc is a text any program of the session may rewrite. Reading it for a
// device ends, whatever the bytes, with a speed libinput accepts, and a text that
// never names a Libinput group says nothing about any device.
#include "logic/tracking/pointeraccel.h"
#include "require.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // Escapes may spell the group's name without its letters.
    const bool namesLibinput = text.contains("Libinput") || text.contains("\\x");
    for (const bool touchpad : {false, true}) {
        const std::optional<PointerAccel> accel =
            pointeraccel::fromKde(text, 1133, 16505, QStringLiteral("Logitech G Pro"), touchpad);
        if (accel)
            require(accel->speed >= -1 && accel->speed <= 1, "a speed outside -1..1");
        require(namesLibinput || !accel, "settings without a Libinput group");
    }
    return 0;
}
