#pragma once

#include <QByteArray>

// EDID blocks as monitors send them, for the tests of whatever reads them.

/// Sets the checksum byte so that the first block's bytes add up to 0 mod 256.
inline QByteArray sealed(QByteArray b)
{
    uchar sum = 0;
    for (int i = 0; i < 127; ++i)
        sum = uchar(sum + uchar(b[i]));
    b[127] = char(uchar(0x100 - sum));
    return b;
}

/// An EDID block as monitors send it: header, maker and product, the numeric
/// serial, the size in centimetres and four 18-byte descriptors (a text serial
/// and a name where given, else dummy ones), with a correct checksum.
inline QByteArray edid(const char maker[3], quint16 product, quint32 serial,
                       const QByteArray& textSerial, int extensions = 0)
{
    QByteArray b(128, '\0');
    const char header[8] = {0,          char(0xff), char(0xff), char(0xff),
                            char(0xff), char(0xff), char(0xff), 0};
    b.replace(0, 8, QByteArray(header, 8));
    const int packed =
        ((maker[0] - 'A' + 1) << 10) | ((maker[1] - 'A' + 1) << 5) | (maker[2] - 'A' + 1);
    b[8] = char(packed >> 8);
    b[9] = char(packed & 0xff);
    b[10] = char(product & 0xff);
    b[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = char((serial >> (8 * i)) & 0xff);
    b[18] = 1;
    b[19] = 4;
    b[21] = 53; // 53 × 30 cm
    b[22] = 30;
    // The first descriptor is the preferred timing; the rest are display
    // descriptors: a name (0xfc), then the serial (0xff) if there is one.
    b[54] = char(0x02);
    b[55] = char(0x3a);
    const auto descriptor = [&b](int offset, uchar tag, const QByteArray& text) {
        b[offset + 3] = char(tag);
        QByteArray padded = text.left(13);
        if (padded.size() < 13)
            padded += '\n';
        padded = padded.leftJustified(13, ' ');
        b.replace(offset + 5, 13, padded);
    };
    descriptor(72, 0xfc, "DELL U2415");
    if (!textSerial.isEmpty())
        descriptor(90, 0xff, textSerial);
    else
        descriptor(90, 0xfd, QByteArray("\x38\x4c\x1e\x53\x11\x00\x0a", 7));
    descriptor(108, 0x10, {});
    b[126] = char(extensions);
    b = sealed(b);
    if (extensions > 0)
        b += QByteArray(128 * extensions, '\x02');
    return b;
}
