#include "pointeraccel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// What KConfig puts between the parts of a nested group's name.
constexpr char separator = '\x1d';

double clampSpeed(double speed)
{
    return std::isnan(speed) ? 0.0 : std::clamp(speed, -1.0, 1.0);
}

std::optional<PointerAccel::Profile> profileNamed(const QString& name)
{
    if (name == u"default")
        return PointerAccel::Profile::Default;
    if (name == u"flat")
        return PointerAccel::Profile::Flat;
    if (name == u"adaptive")
        return PointerAccel::Profile::Adaptive;
    return std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// KConfig's escapes undone as KConfig undoes them in group names, keys and values;
// it trims only text that has escapes.
QByteArray unescaped(QByteArray text)
{
    if (!text.contains('\\'))
        return text;
    text = text.trimmed();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            out += '\\';
            break;
        }
        switch (text[i]) {
        case 's':
            out += ' ';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            if (i + 2 < text.size()) {
                const int high = hexDigit(text[i + 1]);
                const int low = hexDigit(text[i + 2]);
                out += high < 0 || low < 0 ? 'x' : char(high * 16 + low);
                i += 2;
            } else {
                out += 'x';
                i = text.size();
            }
            break;
        default:
            out += '\\';
            out += text[i];
            break;
        }
    }
    return out;
}

/// The full name of the group a header line opens, its parts joined by KConfig's
/// separator; nullopt for a header KConfig rejects, which leaves the group as it was.
std::optional<QByteArray> headerGroup(const QByteArray& line)
{
    QByteArray name;
    qsizetype start = 1;
    for (;;) {
        const qsizetype end = line.indexOf(']', start);
        if (end < 0)
            return std::nullopt;
        const QByteArray piece = line.mid(start, end - start);
        // A trailing [$i] locks the group (for KDE's Kiosk); it names nothing.
        if (end + 1 != line.size() || piece != "$i") {
            if (!name.isEmpty())
                name += separator;
            name += unescaped(piece);
        }
        start = end + 2;
        if (start > line.size() || line[end + 1] != '[')
            return name;
    }
}

/// The entries of one group: key to value, nullopt for an entry deleted with [$d].
struct Group
{
    QByteArray name;
    QHash<QByteArray, std::optional<QByteArray>> entries;

    std::optional<QByteArray> value(const char* key) const { return entries.value(key); }
    /// KConfig's test of whether a group is there at all.
    bool exists() const
    {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [](const std::optional<QByteArray>& v) { return v.has_value(); });
    }
};

/// An entry line read into group: options such as [$d] and [$i] taken off the key,
/// localized entries (key[de]) skipped, since neither key read here has any.
void readEntry(const QByteArray& line, Group& group)
{
    const qsizetype eq = line.indexOf('=');
    QByteArray key = (eq < 0 ? line : line.left(eq)).trimmed();
    bool deleted = false;
    bool localized = false;
    for (qsizetype open; (open = key.lastIndexOf('[')) >= 0;) {
        const qsizetype close = key.indexOf(']', open);
        if (close < 0)
            return;
        if (close > open + 1 && key[open + 1] == '$')
            deleted = deleted || key.mid(open + 2, close - open - 2).contains('d');
        else
            localized = true;
        key.truncate(open);
    }
    key = unescaped(key);
    if (key.isEmpty() || localized || (eq < 0 && !deleted))
        return;
    if (deleted)
        group.entries.insert(key, std::nullopt);
    else
        group.entries.insert(key, unescaped(line.mid(eq + 1).trimmed()));
}

/// A PointerAccelerationProfile entry as a number; KConfig falls back to the
/// default for one that is not.
std::optional<uint> profileBits(const Group& group)
{
    const std::optional<QByteArray> text = group.value("PointerAccelerationProfile");
    bool ok = false;
    const uint bits = text ? text->toUInt(&ok) : 0;
    return ok ? std::optional<uint>(bits) : std::nullopt;
}

} // namespace

std::optional<PointerAccel> pointeraccel::fromDefaults(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    PointerAccel accel;
    const QJsonValue profile = entry.value(QLatin1String("profile"));
    if (!profile.isUndefined()) {
        const std::optional<PointerAccel::Profile> named =
            profile.isString() ? profileNamed(profile.toString()) : std::nullopt;
        if (!named)
            return std::nullopt;
        accel.profile = *named;
    }
    const QJsonValue speed = entry.value(QLatin1String("speed"));
    if (!speed.isUndefined()) {
        if (!speed.isDouble())
            return std::nullopt;
        accel.speed = clampSpeed(speed.toDouble());
    }
    return accel;
}

PointerAccel pointeraccel::fromGnome(const QString& accelProfile, double speed)
{
    return PointerAccel{profileNamed(accelProfile).value_or(PointerAccel::Profile::Default),
                        clampSpeed(speed)};
}

std::optional<PointerAccel> pointeraccel::fromKde(const QByteArray& kcminputrc, int vendor,
                                                  int product, const QString& name, bool touchpad)
{
    enum { Device, Defaults, DefaultsPointer, DefaultsTouchpad };
    std::array<Group, 4> groups;
    const QByteArray libinput = QByteArrayLiteral("Libinput");
    groups[Device].name = libinput + separator + QByteArray::number(vendor) + separator +
                          QByteArray::number(product) + separator + name.toUtf8();
    groups[Defaults].name = libinput + separator + "Defaults";
    groups[DefaultsPointer].name = groups[Defaults].name + separator + "Pointer";
    groups[DefaultsTouchpad].name = groups[Defaults].name + separator + "Touchpad";

    Group* current = nullptr;
    for (const QByteArray& raw : kcminputrc.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (const std::optional<QByteArray> group = headerGroup(line)) {
                const auto it = std::find_if(groups.begin(), groups.end(),
                                             [&](const Group& g) { return g.name == *group; });
                current = it == groups.end() ? nullptr : &*it;
            }
        } else if (current) {
            readEntry(line, *current);
        }
    }

    // KWin takes only the profile's default from [Libinput][Defaults]; a device
    // without its own speed keeps libinput's.
    const Group& device = groups[Device];
    const Group& defaults = touchpad && groups[DefaultsTouchpad].exists() ? groups[DefaultsTouchpad]
                            : groups[DefaultsPointer].exists()            ? groups[DefaultsPointer]
                                                                          : groups[Defaults];
    const std::optional<QByteArray> speed = device.value("PointerAcceleration");
    if (!speed && !device.value("PointerAccelerationProfile") &&
        !defaults.value("PointerAccelerationProfile"))
        return std::nullopt;

    PointerAccel accel;
    // Like KWin, a speed that is not a number is 0.
    if (speed)
        accel.speed = clampSpeed(QString::fromUtf8(*speed).toDouble());
    // libinput's profile bits; anything but one of the two leaves libinput's choice.
    switch (profileBits(device).value_or(profileBits(defaults).value_or(0))) {
    case 1:
        accel.profile = PointerAccel::Profile::Flat;
        break;
    case 2:
        accel.profile = PointerAccel::Profile::Adaptive;
        break;
    default:
        break;
    }
    return accel;
}

QString pointeraccel::swayIdentifier(int vendor, int product, const QString& name)
{
    // sway works on the name's bytes in the C locale: a byte of a UTF-8 sequence
    // is unprintable there, so each becomes an underscore of its own.
    QByteArray bytes = name.toUtf8().trimmed();
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7f)
            c = '_';
    }
    return QStringLiteral("%1:%2:%3").arg(vendor).arg(product).arg(QLatin1String(bytes));
}

std::optional<PointerDeviceSettings> pointeraccel::fromSway(const QByteArray& getInputs, int vendor,
                                                            int product, const QString& name)
{
    const QJsonDocument document = QJsonDocument::fromJson(getInputs);
    if (!document.isArray())
        return std::nullopt;
    const QString identifier = swayIdentifier(vendor, product, name);
    const auto same = [](const QJsonValue& id, int expected) {
        return id.isUndefined() || (id.isDouble() && id.toDouble() == expected);
    };
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject input = entry.toObject();
        const QString type = input.value(QLatin1String("type")).toString();
        if (input.value(QLatin1String("identifier")).toString() != identifier ||
            (type != u"pointer" && type != u"touchpad" && type != u"tablet_tool") ||
            !same(input.value(QLatin1String("vendor")), vendor) ||
            !same(input.value(QLatin1String("product")), product))
            continue;
        // Only a device sway reads through libinput has these settings.
        const QJsonValue libinput = input.value(QLatin1String("libinput"));
        if (!libinput.isObject())
            continue;
        const QJsonObject config = libinput.toObject();
        PointerDeviceSettings settings;

        const QJsonValue profile = config.value(QLatin1String("accel_profile"));
        const QJsonValue speed = config.value(QLatin1String("accel_speed"));
        if (profile.isString() || speed.isDouble()) {
            // "none", "custom" or a name to come: libinput's own choice.
            settings.accel = PointerAccel{
                profileNamed(profile.toString()).value_or(PointerAccel::Profile::Default),
                clampSpeed(speed.toDouble(0))};
        }

        const QString events = config.value(QLatin1String("send_events")).toString();
        if (events == u"disabled")
            settings.events = PointerDeviceSettings::Events::Disabled;
        else if (events == u"disabled_on_external_mouse")
            settings.events = PointerDeviceSettings::Events::DisabledOnExternalMouse;

        using Scroll = PointerDeviceSettings::Scroll;
        const QString method = config.value(QLatin1String("scroll_method")).toString();
        settings.scroll = method == u"none"             ? Scroll::None
                          : method == u"two_finger"     ? Scroll::TwoFinger
                          : method == u"edge"           ? Scroll::Edge
                          : method == u"on_button_down" ? Scroll::OnButtonDown
                                                        : Scroll::Default;
        // evdev's codes end at KEY_MAX; anything else names no button.
        const double button = config.value(QLatin1String("scroll_button")).toDouble(0);
        if (button >= 1 && button <= 0x2ff && button == std::floor(button))
            settings.scrollButton = std::uint32_t(button);
        return settings;
    }
    return std::nullopt;
}
