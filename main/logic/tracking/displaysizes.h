#pragma once

#include "platform/screens.h"

#include <QJsonValue>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class Defaults;

/// The defaults key of the widths the user set: an object of display identity to
/// width in millimetres.
inline const QString displaySizesKey = QStringLiteral("displaySizes");

/// The long edge of a bank card (ISO/IEC 7810 ID-1), which everybody has at hand
/// to measure a display with.
inline constexpr double cardWidthMm = 85.60;

/// What an EDID says about who made the display.
struct EdidIdentity
{
    /// The three-letter PNP maker code ("DEL").
    QString maker;
    quint16 product = 0;
    /// The serial number: the text one where the EDID has it, else the number;
    /// empty when it gives neither.
    QString serial;
};

/// The maker, product and serial of an EDID; nullopt when the blob is not one
/// (short, wrong header or checksum, a maker code that is no code).
std::optional<EdidIdentity> parseEdid(const QByteArray& edid);

/// The name a display keeps whatever port it is plugged into: its EDID's maker,
/// product code and serial ("DEL-A0B4-7MT0186L0RML"), else the maker, model and
/// serial the window system gives, else the connector and the size in pixels
/// ("Virtual-1-1280x1024").
QString displayIdentity(const Monitor& monitor);

/// Where the width used for a display comes from.
enum class WidthSource { Reported, User, Fallback };
QString widthSourceName(WidthSource source);

/// One display and the width its movements are measured with.
struct DisplaySize
{
    QString name;
    QString identity;
    /// Frame in global pointer coordinates.
    QRectF frame;
    /// What the display says; 0 when it says nothing.
    double reportedMm = 0;
    /// What is used: the user's width, the reported one, or the fallback's.
    double usedMm = 0;
    WidthSource source = WidthSource::Fallback;
    /// Metres per point.
    double mpp = 0;
};

/// The displays with the widths their movements are measured with. corrections
/// is the stored "displaySizes"; a correction that is not a believable width for
/// its display is passed over, as is a reported one.
QList<DisplaySize> displaySizes(const QList<Monitor>& monitors, const QJsonValue& corrections);

/// Why width is no width for a display pointWidth points wide, or "" when it is.
/// A display has 0.05 (a dense phone panel) to 2 mm (a wall projector) per point.
QString implausibleWidth(double widthMm, double pointWidth);

/// Stores the user's width for display; "" when stored, else why not (and
/// nothing changes).
QString storeDisplayWidth(Defaults& defaults, const DisplaySize& display, double widthMm);
/// Forgets the user's width for the display with identity, back to what it reports.
void removeDisplayWidth(Defaults& defaults, const QString& identity);

/// The width of a display diagonalInches across whose pixels have the aspect
/// ratio of pixels (square pixels, as on every display made this century).
double widthFromDiagonal(double diagonalInches, QSizeF pixels);
/// The width of a display pointWidth points wide on which spanMm measure
/// spanPoints: a card held to the screen and a bar dragged to its edge.
double widthFromSpan(double spanMm, double spanPoints, double pointWidth);
