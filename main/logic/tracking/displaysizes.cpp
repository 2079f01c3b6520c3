/*
 * Works out how many metres one point of each display stands for, and keeps the widths a user sets
 * by hand. displaySizes() names each monitor through displayIdentity(), looks that name up among
 * the stored corrections, and takes the first believable width: the user's, then the reported one,
 * then a fallback. storeDisplayWidth() and removeDisplayWidth() edit the same stored object under
 * the same names. One range check serves both reading and storing, and the last two functions turn
 * a measurement into a width.
 */
#include "displaysizes.h"

#include "platform/defaults.h"
#include "screeninfo.h"

#include <QJsonObject>

#include <cmath>

namespace {

// Monitors exist from about 0.05 mm per point (a dense phone panel) to 2 mm (a
// wall projector); outside that a width is wrong. Some EDIDs report 1 mm or the
// aspect ratio in centimetres, and trusting them would make a day's travel a few
// millimetres or a few kilometres.
constexpr double minMmPerPoint = 0.05;
constexpr double maxMmPerPoint = 2.0;

constexpr int edidBlockSize = 128;

// The negated comparisons also turn away NaN. Both limits are inclusive: 597 mm over 1920 points
// is 0.31 mm a point and passes, 16 mm over 1920 is 0.008 and fails.
bool plausible(double widthMm, double pointWidth)
{
    if (!(widthMm > 0) || !(pointWidth > 0) || !std::isfinite(widthMm))
        return false;
    const double perPoint = widthMm / pointWidth;
    return perPoint >= minMmPerPoint && perPoint <= maxMmPerPoint;
}

/// The text of an EDID display descriptor: up to 13 bytes, ended by a line feed
/// and padded with spaces; only printable ASCII is kept.
QString descriptorText(const uchar* text)
{
    QString result;
    for (int i = 0; i < 13 && text[i] != '\n'; ++i) {
        if (text[i] >= 0x20 && text[i] < 0x7f)
            result += QLatin1Char(char(text[i]));
    }
    return result.trimmed();
}

} // namespace

std::optional<EdidIdentity> parseEdid(const QByteArray& edid)
{
    static constexpr uchar header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    if (edid.size() < edidBlockSize)
        return std::nullopt;
    const auto* b = reinterpret_cast<const uchar*>(edid.constData());
    if (!std::equal(header, header + 8, b))
        return std::nullopt;
    // The bytes of a valid block, its checksum byte included, add up to 0 modulo 256. Only this
    // first block is checked and read; extension blocks are ignored.
    uchar sum = 0;
    for (int i = 0; i < edidBlockSize; ++i)
        sum = uchar(sum + b[i]);
    if (sum != 0)
        return std::nullopt;

    // Three letters of five bits each, 1 for A, big-endian.
    const int packed = (b[8] << 8) | b[9];
    EdidIdentity id;
    for (int shift : {10, 5, 0}) {
        // For example 0x10ac splits into 4, 5 and 12, which is "DEL". Five bits can also hold 0
        // and 27 to 31, which are no letters and reject the whole EDID.
        const int letter = (packed >> shift) & 0x1f;
        if (letter < 1 || letter > 26)
            return std::nullopt;
        id.maker += QLatin1Char(char('A' + letter - 1));
    }
    // Little-endian, unlike the maker code: bytes b4 a0 give 0xa0b4.
    id.product = quint16(b[10] | (b[11] << 8));

    // A serial in text (descriptor tag 0xff) says more than the number, which
    // many makers leave 0 or fill with 1s.
    for (int offset = 54; offset <= 108; offset += 18) {
        const uchar* d = b + offset;
        // Two leading zero bytes tell a display descriptor from a timing, which has its pixel
        // clock there. The last of the four 18-byte slots ends at byte 125, inside the block.
        if (d[0] == 0 && d[1] == 0 && d[3] == 0xff) {
            id.serial = descriptorText(d + 5);
            break;
        }
    }
    if (id.serial.isEmpty()) {
        const quint32 number =
            quint32(b[12]) | quint32(b[13]) << 8 | quint32(b[14]) << 16 | quint32(b[15]) << 24;
        if (number != 0 && number != 0x01010101)
            id.serial = QString::number(number);
    }
    return id;
}

// The result is the key of the stored corrections, so changing its form would orphan widths
// already saved. Displays that yield the same identity, such as two of one model without serials,
// share one correction.
QString displayIdentity(const Monitor& monitor)
{
    if (const std::optional<EdidIdentity> edid = parseEdid(monitor.edid)) {
        QString identity =
            edid->maker + u'-' +
            QStringLiteral("%1").arg(edid->product, 4, 16, QLatin1Char('0')).toUpper();
        if (!edid->serial.isEmpty())
            identity += u'-' + edid->serial;
        return identity;
    }
    if (!monitor.manufacturer.isEmpty() || !monitor.model.isEmpty()) {
        QStringList parts{monitor.manufacturer, monitor.model, monitor.serialNumber};
        // Empty parts are dropped so that a missing model or serial leaves no doubled hyphen.
        parts.removeAll(QString());
        return parts.join(u'-');
    }
    return QStringLiteral("%1-%2x%3")
        .arg(monitor.name.isEmpty() ? QStringLiteral("display") : monitor.name)
        .arg(qRound64(monitor.frame.width()))
        .arg(qRound64(monitor.frame.height()));
}

QString widthSourceName(WidthSource source)
{
    switch (source) {
    case WidthSource::Reported:
        return QStringLiteral("reported");
    case WidthSource::User:
        return QStringLiteral("user");
    case WidthSource::Fallback:
        break;
    }
    return QStringLiteral("fallback");
}

QList<DisplaySize> displaySizes(const QList<Monitor>& monitors, const QJsonValue& corrections)
{
    // Anything but an object becomes an empty one here, which means no corrections.
    const QJsonObject set = corrections.toObject();
    QList<DisplaySize> result;
    result.reserve(monitors.size());
    for (const Monitor& m : monitors) {
        DisplaySize d;
        d.name = m.name;
        d.identity = displayIdentity(m);
        d.frame = m.frame;
        d.reportedMm = m.widthMm;
        const double width = m.frame.width();
        const QJsonValue user = set.value(d.identity);
        // A stored width is checked again against the present frame, because the same millimetres
        // may not be believable at another point width. Passing also proves width is above 0, so
        // the division below is sound.
        if (user.isDouble() && plausible(user.toDouble(), width)) {
            d.usedMm = user.toDouble();
            d.source = WidthSource::User;
            d.mpp = d.usedMm / width / 1000;
        } else if (plausible(m.widthMm, width)) {
            d.usedMm = m.widthMm;
            d.source = WidthSource::Reported;
            d.mpp = d.usedMm / width / 1000;
        } else {
            // Derived from the fallback scale so that usedMm and mpp agree; mpp is set directly,
            // which avoids dividing by a frame width of 0.
            d.usedMm = std::max(0.0, width) * fallbackMpp * 1000;
            d.source = WidthSource::Fallback;
            d.mpp = fallbackMpp;
        }
        result.append(d);
    }
    return result;
}

QString implausibleWidth(double widthMm, double pointWidth)
{
    if (plausible(widthMm, pointWidth))
        return {};
    if (!(widthMm > 0) || !std::isfinite(widthMm))
        return QStringLiteral("a width must be a number of millimetres above 0");
    return QStringLiteral("%1 mm across %2 pixels makes %3 mm a pixel; displays have %4 to %5 mm "
                          "a pixel")
        .arg(widthMm)
        .arg(pointWidth)
        .arg(widthMm / pointWidth, 0, 'g', 3)
        .arg(minMmPerPoint)
        .arg(maxMmPerPoint);
}

QString storeDisplayWidth(Defaults& defaults, const DisplaySize& display, double widthMm)
{
    const QString why = implausibleWidth(widthMm, display.frame.width());
    if (!why.isEmpty())
        return why;
    // Kept to a hundredth of a millimetre: nobody measures finer, and the file
    // stays readable.
    QJsonObject set = defaults.value(displaySizesKey).toObject();
    // Inserting into the object read back keeps the other displays' widths; 597.128 is stored as
    // 597.13.
    set.insert(display.identity, std::round(widthMm * 100) / 100);
    defaults.setValue(displaySizesKey, set);
    return {};
}

void removeDisplayWidth(Defaults& defaults, const QString& identity)
{
    const QJsonValue stored = defaults.value(displaySizesKey);
    if (!stored.isObject())
        return;
    QJsonObject set = stored.toObject();
    if (!set.contains(identity))
        return;
    set.remove(identity);
    // Removing the last width removes the key too, instead of leaving an empty object behind.
    if (set.isEmpty())
        defaults.remove(displaySizesKey);
    else
        defaults.setValue(displaySizesKey, set);
}

// The width is the diagonal in millimetres times the width's share of the pixel diagonal: 27
// inches at 2560x1440 is 685.8 * 2560 / 2937.2, about 597.7 mm. Without pixels the result is 0,
// which implausibleWidth() refuses.
double widthFromDiagonal(double diagonalInches, QSizeF pixels)
{
    const double diagonalPixels = std::hypot(pixels.width(), pixels.height());
    if (!(diagonalPixels > 0))
        return 0;
    return diagonalInches * 25.4 * pixels.width() / diagonalPixels;
}

// Scales the measured span up to the full width: an 85.6 mm card covering 275 of 1920 points gives
// about 597.6 mm. An empty span gives 0.
double widthFromSpan(double spanMm, double spanPoints, double pointWidth)
{
    if (!(spanPoints > 0))
        return 0;
    return spanMm * pointWidth / spanPoints;
}
