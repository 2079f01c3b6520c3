/*
 * Checks the functions that turn a desktop's pointer configuration into acceleration values: a
 * JSON defaults entry, GNOME's two settings, KDE's input configuration text and sway's list of
 * inputs. Each test is a pair of slots, where the one ending in _data fills a table and the other
 * runs once per row, feeds the row to the function and compares the result. The tables keep two
 * outcomes apart throughout: an empty optional means the source says nothing of the device, while
 * a default-valued result means it was read and leaves the defaults standing. The toString
 * overloads at the top put readable values into the messages of failed comparisons. Input texts
 * used by many rows are shared constants that nothing modifies, so the rows do not depend on their
 * order.
 */
#include "logic/tracking/pointeraccel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using Profile = PointerAccel::Profile;
using MaybeAccel = std::optional<PointerAccel>;

// QCOMPARE looks this overload up through the type of its argument and frees the returned text
// with delete[], so each path has to return memory from new[], as QTest::toString and qstrdup do.
char* toString(const PointerAccel& a)
{
    // Indexed by the enumerator's integer value, so the names must stand in the order of Profile,
    // and a new profile needs its name here too, or the lookup runs past the end of the array.
    static const char* const names[] = {"default", "flat", "adaptive"};
    return QTest::toString(
        QStringLiteral("{%1, %2}").arg(QLatin1String(names[int(a.profile)])).arg(a.speed));
}

// The optional gets its own overload so that a missing result prints as "nothing" and cannot be
// mistaken for {default, 0}, which many rows below treat as a different answer.
char* toString(const MaybeAccel& a)
{
    return a ? toString(*a) : qstrdup("nothing");
}

using Settings = PointerDeviceSettings;
using MaybeSettings = std::optional<PointerDeviceSettings>;

// The acceleration inside the settings is itself optional and goes through the overload above, so
// "accel nothing" within the braces differs from a bare "nothing", which stands for no settings at
// all.
char* toString(const MaybeSettings& s)
{
    if (!s)
        return qstrdup("nothing");
    // The enumerations print as plain integers, so a failed row has to be read against their
    // declaration order.
    return QTest::toString(QStringLiteral("{accel %1, events %2, scroll %3, button %4}")
                               .arg(QLatin1String(QByteArray(toString(s->accel))))
                               .arg(int(s->events))
                               .arg(int(s->scroll))
                               .arg(s->scrollButton));
}

namespace {

// Typed as MaybeAccel because a row's stream operator records the static type of each value, which
// must be that of the column; a bare std::nullopt would not fit.
const MaybeAccel nothing;

// sway's GET_INPUTS entries as its IPC writes them: a mouse through libinput
// (every member sway gives a mouse), a keyboard, a touchpad, and the headless
// backend's pointer, which no libinput describes.
const QByteArray swayMouse =
    R"json({"identifier": "1133:16505:Logitech_G_Pro", "name": "Logitech G Pro",
  "type": "pointer", "scroll_factor": 1.0, "libinput": {"send_events": "enabled",
  "accel_speed": 0.5, "accel_profile": "flat", "natural_scroll": "disabled",
  "left_handed": "disabled", "middle_emulation": "disabled", "scroll_method": "on_button_down",
  "scroll_button": 273, "scroll_button_lock": "disabled"}, "vendor": 1133, "product": 16505})json";
// Identifier, vendor and product equal the mouse's, so the type alone tells the two apart. Its
// events are disabled while the mouse's are enabled, which makes a mix-up visible in the result.
// The raw string needs its own delimiter, since the layout name contains a closing parenthesis
// followed by a quote, which would end a plain one.
const QByteArray swayKeyboard =
    R"json({"identifier": "1133:16505:Logitech_G_Pro", "name": "Logitech G Pro",
  "type": "keyboard", "repeat_delay": 600, "repeat_rate": 25, "xkb_layout_names": ["English (US)"],
  "xkb_active_layout_index": 0, "xkb_active_layout_name": "English (US)",
  "libinput": {"send_events": "disabled"}, "vendor": 1133, "product": 16505})json";
// Here the speed is negative, the events depend on an external mouse and there is no
// scroll_button, so it covers values the mouse entry does not.
const QByteArray swayTouchpad = R"json({"identifier": "1267:12377:ELAN1300:00_04F3:3059_Touchpad",
  "name": "ELAN1300:00 04F3:3059 Touchpad", "type": "touchpad", "scroll_factor": 1.0,
  "libinput": {"send_events": "disabled_on_external_mouse", "tap": "enabled",
  "tap_button_map": "lrm", "tap_drag": "enabled", "tap_drag_lock": "disabled",
  "accel_speed": -0.25, "accel_profile": "adaptive", "natural_scroll": "disabled",
  "left_handed": "disabled", "click_method": "button_areas", "middle_emulation": "disabled",
  "scroll_method": "two_finger", "dwt": "enabled", "calibration_matrix": [1, 0, 0, 0, 1, 0]},
  "vendor": 1267, "product": 12377})json";
// Has neither ids nor a libinput object, although its identifier begins with 0:0.
const QByteArray swayHeadless =
    R"json({"identifier": "0:0:headless-pointer", "name": "headless-pointer",
  "type": "pointer"})json";

// Several devices as KWin writes them, with what other programs keep beside them.
const QByteArray severalDevices = R"([$Version]
update_info=kcminputrc_fix_botched_5_21_0.upd:kcminputrc_migrate_key_repeat_rate

[Keyboard]
NumLock=0

[Libinput][1133][16505][Logitech G Pro ]
PointerAcceleration=-0.400
PointerAccelerationProfile=1

[Libinput][1133][16505][Logitech G Pro Wireless]
PointerAcceleration=0.200

[Libinput][1133][16500][Logitech G304]
NaturalScroll=true
PointerAcceleration=0.600
PointerAccelerationProfile=2

[Libinput][1739][52781][MSFT0004:00 06CB:CE2D Touchpad]
ClickMethod=2
PointerAcceleration=0.300
TapToClick=true

[Libinput][2][10][TPPS/2 Elan TrackPoint]
PointerAccelerationProfile=2

[Libinput][4660][22136][Pad \x5bv2\x5d \\ spare]
PointerAcceleration=-1.000

[Mouse]
X11LibInputXAccelProfileFlat=true
XLbInptPointerAcceleration=0.8
cursorTheme=breeze_cursors
)";

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with its _data slot
// by name, so renaming one of a pair without the other leaves the test without its rows.
class TestPointerAccel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The defaults entry is taken only in its documented shape, speed clamped.
    void fromDefaults_data()
    {
        // Column names and types must match the QFETCH lines of the test, which look values up by
        // variable name.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<MaybeAccel>("expected");

        QTest::newRow("flat, slower") << QByteArray(R"({"profile": "flat", "speed": -0.5})")
                                      << MaybeAccel({Profile::Flat, -0.5});
        // A member left out takes its default and does not reject the entry: the profile alone
        // gives speed 0, and the speed alone gives Profile::Default.
        QTest::newRow("adaptive alone")
            << QByteArray(R"({"profile": "adaptive"})") << MaybeAccel({Profile::Adaptive, 0});
        QTest::newRow("speed alone")
            << QByteArray(R"({"speed": 0.25})") << MaybeAccel({Profile::Default, 0.25});
        QTest::newRow("default profile by name")
            << QByteArray(R"({"profile": "default", "speed": 1})")
            << MaybeAccel({Profile::Default, 1});
        // An empty object is a valid entry, so the result holds a PointerAccel with default values
        // and is not empty.
        QTest::newRow("nothing set") << QByteArray("{}") << MaybeAccel(PointerAccel{});
        QTest::newRow("other members ignored")
            << QByteArray(R"({"profile": "flat", "scroll": 2})") << MaybeAccel({Profile::Flat, 0});
        // A number outside -1 to 1 is brought to the nearest limit, 3 to 1 and -7.5 to -1, while a
        // member of the wrong kind in the rows further down rejects the whole entry.
        QTest::newRow("too fast") << QByteArray(R"({"speed": 3})")
                                  << MaybeAccel({Profile::Default, 1});
        QTest::newRow("too slow") << QByteArray(R"({"profile": "flat", "speed": -7.5})")
                                  << MaybeAccel({Profile::Flat, -1});
        QTest::newRow("unknown profile") << QByteArray(R"({"profile": "custom"})") << nothing;
        QTest::newRow("profile in capitals") << QByteArray(R"({"profile": "Flat"})") << nothing;
        QTest::newRow("profile as a number") << QByteArray(R"({"profile": 1})") << nothing;
        QTest::newRow("speed as text") << QByteArray(R"({"speed": "0.5"})") << nothing;
        // The valid "flat" does not survive the bad speed beside it: null counts as a wrong kind
        // and not as a member left out, which would have given {Flat, 0}.
        QTest::newRow("speed null")
            << QByteArray(R"({"profile": "flat", "speed": null})") << nothing;
        QTest::newRow("a text, not an object") << QByteArray(R"("flat")") << nothing;
        QTest::newRow("an array") << QByteArray("[0.5]") << nothing;
        // Empty text makes the wrapped document "[]", whose element 0 is an undefined QJsonValue,
        // the same value a lookup of a missing key gives.
        QTest::newRow("no entry") << QByteArray() << nothing;
    }
    void fromDefaults()
    {
        QFETCH(QByteArray, json);
        QFETCH(MaybeAccel, expected);

        // QJsonDocument takes an object or an array at its root, so the brackets let rows hold a
        // bare string or nothing at all. Reading past the end of a QJsonArray yields Undefined and
        // does not fail.
        const QJsonValue entry = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(pointeraccel::fromDefaults(entry), expected);
    }

    // GNOME's nicks map to libinput's profiles, anything else to the device's own;
    // speed is clamped, and a speed that is not a number is the default one.
    void fromGnome_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<double>("speed");
        // Not an optional, unlike the other tables: both settings are passed in as values, so
        // there is an answer for each input.
        QTest::addColumn<PointerAccel>("expected");

        QTest::newRow("flat") << "flat" << -0.3 << PointerAccel{Profile::Flat, -0.3};
        QTest::newRow("adaptive") << "adaptive" << 0.8 << PointerAccel{Profile::Adaptive, 0.8};
        QTest::newRow("default") << "default" << 0.0 << PointerAccel{Profile::Default, 0};
        // An unknown nick costs only the profile and the speed of 0.2 is kept, where fromDefaults
        // above rejects the entry for the same word.
        QTest::newRow("a nick this program does not know")
            << "custom" << 0.2 << PointerAccel{Profile::Default, 0.2};
        QTest::newRow("past the range") << "flat" << 1.5 << PointerAccel{Profile::Flat, 1};
        // NaN compares false with both limits, so a clamp by comparison would let it through; the
        // row expects 0 with the profile kept.
        QTest::newRow("not a number") << "flat" << qQNaN() << PointerAccel{Profile::Flat, 0};
    }
    void fromGnome()
    {
        QFETCH(QString, profile);
        QFETCH(double, speed);
        QFETCH(PointerAccel, expected);

        QCOMPARE(pointeraccel::fromGnome(profile, speed), expected);
    }

    // A device's settings are those of the group with its vendor, product and
    // name, all three exact; [Mouse] is X11's and never a device's.
    void kdeGroupOfTheDevice_data()
    {
        // All rows read the same severalDevices text, so each lookup also has to pass over the
        // groups of the other devices. In that text, profile 1 is expected as flat and 2 as
        // adaptive.
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("touchpad");
        QTest::addColumn<MaybeAccel>("expected");

        // The trailing space belongs to the name, as it does in the group header. The row near the
        // end without that space finds nothing, so a caller that trims names would lose the
        // device's settings.
        QTest::newRow("profile and speed")
            << 1133 << 16505 << "Logitech G Pro " << false << MaybeAccel({Profile::Flat, -0.4});
        // This group has a speed and no profile. Taking the profile of the similarly named device
        // before it would give Flat in place of Default.
        QTest::newRow("same ids, another name") << 1133 << 16505 << "Logitech G Pro Wireless"
                                                << false << MaybeAccel({Profile::Default, 0.2});
        QTest::newRow("same vendor, another product")
            << 1133 << 16500 << "Logitech G304" << false << MaybeAccel({Profile::Adaptive, 0.6});
        // The touchpad flag matters for the defaults groups, and this text has none, so the
        // device's own group decides alone.
        QTest::newRow("a touchpad") << 1739 << 52781 << "MSFT0004:00 06CB:CE2D Touchpad" << true
                                    << MaybeAccel({Profile::Default, 0.3});
        QTest::newRow("profile alone, a slash in the name")
            << 2 << 10 << "TPPS/2 Elan TrackPoint" << false << MaybeAccel({Profile::Adaptive, 0});
        QTest::newRow("brackets and a backslash escaped in the name")
            << 4660 << 22136 << "Pad [v2] \\ spare" << false << MaybeAccel({Profile::Default, -1});
        QTest::newRow("name without its trailing space")
            << 1133 << 16505 << "Logitech G Pro" << false << nothing;
        // Both the product and the name occur in the text, but in different groups, so matching
        // them separately would wrongly give a result.
        QTest::newRow("a name under another product")
            << 1133 << 16500 << "Logitech G Pro " << false << nothing;
        // The [Mouse] group's 0.8 and flat flag must not stand in for a missing device group.
        QTest::newRow("no group of its own") << 1 << 2 << "Generic Mouse" << false << nothing;
    }
    void kdeGroupOfTheDevice()
    {
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, name);
        QFETCH(bool, touchpad);
        QFETCH(MaybeAccel, expected);

        QCOMPARE(pointeraccel::fromKde(severalDevices, vendor, product, name, touchpad), expected);
    }

    // KWin's defaults: the profile (never the speed) from [Libinput][Defaults], or
    // [Touchpad] or [Pointer] beneath it when that group holds anything, touchpads
    // trying [Touchpad] first; the device's own entries win.
    void kdeDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("touchpad");
        QTest::addColumn<MaybeAccel>("expected");

        // These two pieces are joined with other groups below. The device asked for is always
        // vendor 1, product 2, name Dev, so a group [Libinput][1][2][Dev] is its own and a row
        // without one leaves the defaults to decide.
        const QByteArray pointerFlat = "[Libinput][Defaults][Pointer]\n"
                                       "PointerAccelerationProfile=1\n";
        const QByteArray touchpadAdaptive = "[Libinput][Defaults][Touchpad]\n"
                                            "PointerAccelerationProfile=2\n";
        QTest::newRow("a device without a group")
            << pointerFlat << false << MaybeAccel({Profile::Flat, 0});
        QTest::newRow("its own profile wins")
            << pointerFlat + "[Libinput][1][2][Dev]\nPointerAccelerationProfile=2\n"
            << false << MaybeAccel({Profile::Adaptive, 0});
        // The fallback works entry by entry: the device's group gives 0.5 and, having no profile,
        // takes 1 from [Pointer], which makes {Flat, 0.5}.
        QTest::newRow("its own speed, the defaults' profile")
            << pointerFlat + "[Libinput][1][2][Dev]\nPointerAcceleration=0.500\n"
            << false << MaybeAccel({Profile::Flat, 0.5});
        // The two groups hold different profiles, so this row and the next, which differ only in
        // the flag, show which one was read.
        QTest::newRow("a touchpad takes [Touchpad]")
            << pointerFlat + touchpadAdaptive << true << MaybeAccel({Profile::Adaptive, 0});
        QTest::newRow("a mouse skips [Touchpad]")
            << pointerFlat + touchpadAdaptive << false << MaybeAccel({Profile::Flat, 0});
        QTest::newRow("a touchpad falls back to [Pointer]")
            << pointerFlat << true << MaybeAccel({Profile::Flat, 0});
        // The choice of group comes before the search for the profile: [Touchpad] holds
        // TapToClick, so it is chosen, and its lack of a profile is final. The result is empty,
        // not {Default, 0}, because no acceleration entry applied.
        QTest::newRow("a [Touchpad] without a profile hides [Pointer]'s")
            << pointerFlat + "[Libinput][Defaults][Touchpad]\nTapToClick=true\n"
            << true << nothing;
        QTest::newRow("[Libinput][Defaults] itself")
            << QByteArray("[Libinput][Defaults]\nPointerAccelerationProfile=2\n") << false
            << MaybeAccel({Profile::Adaptive, 0});
        // With its speed ignored, the group has nothing to offer, so the expected answer is empty
        // and not {Default, 0.7}.
        QTest::newRow("the defaults' speed is not read")
            << QByteArray("[Libinput][Defaults][Pointer]\nPointerAcceleration=0.7\n") << false
            << nothing;
    }
    void kdeDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, touchpad);
        QFETCH(MaybeAccel, expected);

        QCOMPARE(pointeraccel::fromKde(file, 1, 2, QStringLiteral("Dev"), touchpad), expected);
    }

    // Entries read as KConfig reads them, values taken as KWin takes them.
    void kdeEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<MaybeAccel>("expected");

        // Two groups with the same header act as one, and a later entry replaces an earlier one
        // with the same key: 0.1, then 0.2, gives 0.2.
        QTest::newRow("a group given twice: the later entry")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration=0.1\n"
                          "[Libinput][1][2][Dev]\nPointerAcceleration=0.2\n")
            << MaybeAccel({Profile::Default, 0.2});
        // In these rows a [<default>] line marks where the text of one file ends and the next
        // begins, so one string can carry a whole cascade from lowest to highest priority.
        QTest::newRow("cascade: the later file wins")
            << QByteArray("[<default>]\n[Libinput][1][2][Dev]\nPointerAcceleration=0.1\n"
                          "[<default>]\n[Libinput][1][2][Dev]\nPointerAcceleration=0.2\n")
            << MaybeAccel({Profile::Default, 0.2});
        // The marker also has to end the current group. If [Dev] stayed open across it, the 0.9
        // would count as the device's speed and the result would be {Flat, 0.9}.
        QTest::newRow("cascade: a file's first entries are in no group")
            << QByteArray("[<default>]\n[Libinput][1][2][Dev]\nPointerAccelerationProfile=1\n"
                          "[<default>]\nPointerAcceleration=0.9\n")
            << MaybeAccel({Profile::Flat, 0});
        // The suffix removes the 0.5 set two lines before and leaves the other key alone, so
        // profile 2 remains with the default speed.
        QTest::newRow("deleted with [$d]")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration=0.5\n"
                          "PointerAccelerationProfile=2\nPointerAcceleration[$d]\n")
            << MaybeAccel({Profile::Adaptive, 0});
        // The [$i] after the name is a flag and not a further group level, and on the key it is
        // not part of the key; treating either as text would miss the device.
        QTest::newRow("a locked group")
            << QByteArray("[Libinput][1][2][Dev][$i]\nPointerAcceleration[$i]=0.5\n")
            << MaybeAccel({Profile::Default, 0.5});
        // Spaces around key and value and the carriage return before each newline are dropped. If
        // the line starting with # were read, the profile would be Flat.
        QTest::newRow("spaces, CRLF and comments")
            << QByteArray("# by hand\r\n[Libinput][1][2][Dev]\r\n  PointerAcceleration = 0.250 "
                          "\r\n#PointerAccelerationProfile=1\r\n")
            << MaybeAccel({Profile::Default, 0.25});
        // The entry is present though unreadable, so it becomes speed 0 and leaves the profile
        // beside it untouched.
        QTest::newRow("a speed that is not a number is 0")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration=fast\n"
                          "PointerAccelerationProfile=1\n")
            << MaybeAccel({Profile::Flat, 0});
        QTest::newRow("a speed past the range")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration=2.5\n")
            << MaybeAccel({Profile::Default, 1});
        // Profiles differ from speeds here: text that is no number counts as no entry, so the 2 of
        // the defaults applies. The word flat is not understood as a name in this format.
        QTest::newRow("a profile that is not a number falls back to the defaults")
            << QByteArray("[Libinput][Defaults]\nPointerAccelerationProfile=2\n"
                          "[Libinput][1][2][Dev]\nPointerAccelerationProfile=flat\n")
            << MaybeAccel({Profile::Adaptive, 0});
        // 3 is a readable number with the bits of both 1 and 2 set, so the entry counts as given
        // but names no single profile. The answer is a default PointerAccel, not an empty
        // optional.
        QTest::newRow("profile bits libinput refuses")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAccelerationProfile=3\n")
            << MaybeAccel(PointerAccel{});
        // The [de] suffix is neither a flag nor ignorable: dropping it would give the device a
        // speed of 0.5.
        QTest::newRow("a localized key is another key")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration[de]=0.5\n") << nothing;
        // The broken header opens no group, so the 0.3 below it still falls to [Dev] and, being
        // later, replaces the 0.1.
        QTest::newRow("an unclosed header leaves the group before it")
            << QByteArray("[Libinput][1][2][Dev]\nPointerAcceleration=0.1\n"
                          "[Libinput][9][9][Other\nPointerAcceleration=0.3\n")
            << MaybeAccel({Profile::Default, 0.3});
    }
    void kdeEntries()
    {
        QFETCH(QByteArray, file);
        QFETCH(MaybeAccel, expected);

        QCOMPARE(pointeraccel::fromKde(file, 1, 2, QStringLiteral("Dev"), false), expected);
    }

    // Whatever the bytes, reading ends, and only a well-formed group of the device
    // says anything about it.
    void kdeGarbageSaysNothing_data()
    {
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("empty") << QByteArray();
        // The length is passed explicitly because the data starts with a zero byte, where a
        // QByteArray built from the bare pointer would stop; the minus one leaves out the
        // terminator added by the compiler.
        static const char binary[] = "\x00\xff[\x01]\n=\xfe\x00[Libinput]\x00[1][2][Dev]\x00";
        QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1);
        QTest::newRow("brackets and equals") << QByteArray("[[[[]]]]\n]\n[\n=\n===\n[]=[\n");
        // One header ends in a hex escape with a single digit, the other in a backslash right
        // before the closing bracket. Neither may decode to Dev, or the 0.5 would be taken.
        QTest::newRow("escapes cut short")
            << QByteArray("[Libinput][1][2][Dev\\x4]\nPointerAcceleration=0.5\n"
                          "[Libinput][1][2][Dev\\]\nPointerAcceleration=0.5\n");
        // The same kind of broken header as in kdeEntries, but with no group before it, so the
        // speed belongs to none.
        QTest::newRow("the device's header unclosed")
            << QByteArray("[Libinput][1][2][Dev\nPointerAcceleration=0.5\n");
        // A single line without a newline or a closing bracket, long enough to show deep recursion
        // or a scan that restarts at each bracket.
        QTest::newRow("a long line of brackets") << QByteArray(100000, '[');
    }
    void kdeGarbageSaysNothing()
    {
        QFETCH(QByteArray, file);

        QCOMPARE(pointeraccel::fromKde(file, 1, 2, QStringLiteral("Dev"), false), nothing);
    }

    // sway's identifier is how its IPC names a device: decimal ids, and the name
    // trimmed with each space and unprintable byte an underscore.
    void swayIdentifier_data()
    {
        // The ids are fixed in the test, so rows vary the name alone. In the last row the three
        // closing underscores are one for the space and two for the bytes of the accented letter.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces") << "Logitech G Pro"
                                << "1133:16505:Logitech_G_Pro";
        // Trimming has to come before the replacement, or the leading space and the tab would turn
        // into underscores at both ends.
        QTest::newRow("trimmed") << " Logitech G Pro\t"
                                 << "1133:16505:Logitech_G_Pro";
        QTest::newRow("colons kept") << "ELAN1300:00 04F3:3059"
                                     << "1133:16505:ELAN1300:00_04F3:3059";
        // Two bytes of UTF-8, two underscores.
        QTest::newRow("not ASCII")
            << QStringLiteral("Souris sans fil \u00e9") << "1133:16505:Souris_sans_fil___";
    }
    void swayIdentifier()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(pointeraccel::swayIdentifier(1133, 16505, name), expected);
    }

    // A device takes sway's settings from its own entry alone, matched by vendor,
    // product and name, and never from a keyboard's of the same identifier;
    // members sway leaves out or gives another kind leave libinput's default.
    void fromSway_data()
    {
        QTest::addColumn<QByteArray>("inputs");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("name");
        QTest::addColumn<MaybeSettings>("expected");

        using Events = Settings::Events;
        using Scroll = Settings::Scroll;
        // The keyboard stands before the mouse of the same identifier, so a search that stops at
        // the first matching identifier would pick the wrong entry.
        const QByteArray all =
            "[" + swayKeyboard + "," + swayHeadless + "," + swayTouchpad + "," + swayMouse + "]";
        // Wraps a libinput value in an otherwise matching entry, so a row can vary just that part.
        // The entry has no "name" member, which means the name has to be matched through the
        // identifier. The explicit return type makes a QByteArray of the concatenation before it
        // returns; with Qt's string builder in use, a deduced type would keep references to
        // temporaries that are gone.
        const auto mouse = [](const QByteArray& libinput) -> QByteArray {
            return "[{\"identifier\": \"1133:16505:Logitech_G_Pro\", \"type\": \"pointer\", "
                   "\"vendor\": 1133, \"product\": 16505, \"libinput\": " +
                   libinput + "}]";
        };
        // No trailing space here, as the identifier is built from the trimmed name.
        const QString pro = QStringLiteral("Logitech G Pro");

        QTest::newRow("the mouse, past the keyboard of its identifier")
            << all << 1133 << 16505 << pro
            << MaybeSettings(Settings{PointerAccel{Profile::Flat, 0.5}, Events::Enabled,
                                      Scroll::OnButtonDown, 273});
        // A missing scroll_button is reported as 0, which stands for no button throughout this
        // table.
        QTest::newRow("the touchpad")
            << all << 1267 << 12377 << QStringLiteral("ELAN1300:00 04F3:3059 Touchpad")
            << MaybeSettings(Settings{PointerAccel{Profile::Adaptive, -0.25},
                                      Events::DisabledOnExternalMouse, Scroll::TwoFinger, 0});
        QTest::newRow("another product") << all << 1133 << 16500 << pro << MaybeSettings();
        QTest::newRow("another name")
            << all << 1133 << 16505 << QStringLiteral("Logitech G Pro X") << MaybeSettings();
        QTest::newRow("only a keyboard of that identifier")
            << "[" + swayKeyboard + "]" << 1133 << 16505 << pro << MaybeSettings();
        // The ids 0 and 0 fit the identifier, yet without a libinput object the answer is empty
        // and not a set of defaults.
        QTest::newRow("no libinput of its own")
            << "[" + swayHeadless + "]" << 0 << 0 << QStringLiteral("headless-pointer")
            << MaybeSettings();
        // The identifier alone is not enough: its text says 1133, but the vendor member says 1, so
        // the entry is passed over.
        QTest::newRow("ids that disagree with the identifier")
            << QByteArray(R"([{"identifier": "1133:16505:Logitech_G_Pro", "type": "pointer",
                 "vendor": 1, "product": 16505, "libinput": {"accel_speed": 0.5}}])")
            << 1133 << 16505 << pro << MaybeSettings();
        // Switched-off events do not hide the rest; the acceleration is still reported beside
        // them.
        QTest::newRow("switched off")
            << mouse(
                   R"({"send_events": "disabled", "accel_speed": 0.0, "accel_profile": "adaptive"})")
            << 1133 << 16505 << pro
            << MaybeSettings(Settings{PointerAccel{Profile::Adaptive, 0}, Events::Disabled,
                                      Scroll::Default, 0});
        // With neither a speed nor a profile given, the acceleration inside the settings is empty.
        // The next row gives both in unusable form and still gets a value: -2 becomes -1 and
        // "custom" becomes Default.
        QTest::newRow("no acceleration to set")
            << mouse(R"({"send_events": "enabled", "scroll_method": "none"})") << 1133 << 16505
            << pro << MaybeSettings(Settings{std::nullopt, Events::Enabled, Scroll::None, 0});
        QTest::newRow("profiles libinput has beyond this program's")
            << mouse(R"({"accel_speed": -2, "accel_profile": "custom"})") << 1133 << 16505 << pro
            << MaybeSettings(Settings{PointerAccel{Profile::Default, -1}, Events::Enabled,
                                      Scroll::Default, 0});
        // The device was found and has a libinput object, so the result holds default settings and
        // is not empty, though no member could be used. One bad member does not reject the entry,
        // unlike in fromDefaults.
        QTest::newRow("members of the wrong kind")
            << mouse(R"({"accel_speed": "fast", "accel_profile": 2, "send_events": false,
                 "scroll_method": ["on_button_down"], "scroll_button": "BTN_MIDDLE"})")
            << 1133 << 16505 << pro << MaybeSettings(Settings{});
        // The fraction is not rounded or cut to 274; the button becomes 0 while the scroll method
        // is kept.
        QTest::newRow("buttons no evdev code names")
            << mouse(R"({"scroll_method": "on_button_down", "scroll_button": 274.5})") << 1133
            << 16505 << pro
            << MaybeSettings(Settings{std::nullopt, Events::Enabled, Scroll::OnButtonDown, 0});
        // 4294967570 is 2 to the power of 32 plus 274, so a conversion that keeps the low 32 bits
        // would yield a plausible 274. The range has to be checked before narrowing.
        QTest::newRow("a button past evdev's codes")
            << mouse(R"({"scroll_method": "on_button_down", "scroll_button": 4294967570})") << 1133
            << 16505 << pro
            << MaybeSettings(Settings{std::nullopt, Events::Enabled, Scroll::OnButtonDown, 0});
        QTest::newRow("libinput not an object")
            << mouse(R"("flat")") << 1133 << 16505 << pro << MaybeSettings();
        QTest::newRow("an object, not the array")
            << swayMouse << 1133 << 16505 << pro << MaybeSettings();
        // The third element is the device's identifier as a bare string, which must not count as
        // its entry.
        QTest::newRow("entries that are no objects")
            << QByteArray(R"([null, 1, "1133:16505:Logitech_G_Pro", []])") << 1133 << 16505 << pro
            << MaybeSettings();
        // Half the bytes ends inside the touchpad's entry, so the text is no valid JSON and yields
        // nothing.
        QTest::newRow("cut off") << all.left(all.size() / 2) << 1133 << 16505 << pro
                                 << MaybeSettings();
        QTest::newRow("nothing") << QByteArray() << 1133 << 16505 << pro << MaybeSettings();
    }
    void fromSway()
    {
        QFETCH(QByteArray, inputs);
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, name);
        QFETCH(MaybeSettings, expected);
        QCOMPARE(pointeraccel::fromSway(inputs, vendor, product, name), expected);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The generated moc source is
// included after it because it needs the complete class, which is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestPointerAccel)
#include "tst_pointeraccel.moc"
