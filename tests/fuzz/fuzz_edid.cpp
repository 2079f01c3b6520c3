// An EDID comes from the display itself (through the X server or a driver) and
// may be anything: cut short, garbled, or made up by a cheap adapter. It gives
// an identity of printable text made of the maker code, the product in hex and
// at most a serial, or none, and then the display is known by its connector.
#include "logic/tracking/displaysizes.h"
#include "require.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray blob(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<EdidIdentity> id = parseEdid(blob);
    if (id) {
        require(size >= 128, "an identity from less than one block");
        require(id->maker.size() == 3, "a maker code not of three letters");
        for (const QChar c : id->maker)
            require(c >= u'A' && c <= u'Z', "a maker code not of capitals");
        for (const QChar c : id->serial)
            require(c.unicode() >= 0x20 && c.unicode() < 0x7f, "a serial not of printable ASCII");
        require(id->serial == id->serial.trimmed(), "a serial with blanks around it");
    }
    Monitor monitor(QRectF(0, 0, 1920, 1080), 0, QStringLiteral("DP-1"));
    monitor.edid = blob;
    const QString identity = displayIdentity(monitor);
    require(!identity.isEmpty(), "no identity");
    require(id || identity == QLatin1String("DP-1-1920x1080"),
            "an identity from an EDID that is not one");
    return 0;
}
