/*
 * Checks how a display gets its identity and its physical width, and how a width set by the user
 * is kept. The identity ties the parts together: the corrections are a JSON object from identity
 * to millimetres, displaySizes() looks each monitor up in it, and loadScreens() turns the outcome
 * into metres per point. The storing test writes that same object to in-memory defaults under
 * displaySizesKey and reads it back through displaySizes(). Test monitors are built at 16:9, so
 * the expected identities and fallback widths follow from the width in pixels.
 */
#include "edid.h"
#include "fakes.h"
#include "logic/tracking/displaysizes.h"
#include "logic/tracking/screeninfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Flips the lowest bit of the byte at the given index, which must lie inside the blob. The array
// is taken by value, so the caller's blob stays intact for later rows.
QByteArray corrupt(QByteArray blob, int at)
{
    blob[at] = char(blob[at] ^ 0x01);
    return blob;
}

// The height is derived as 9/16 of the width: 1920 gives 1080 and 2000 gives 1125, the sizes seen
// in the expected identities. Without a blob the monitor has no EDID.
Monitor monitor(const QString& name, double widthPx, double widthMm, const QByteArray& blob = {})
{
    Monitor m(QRectF(0, 0, widthPx, widthPx * 9 / 16), widthMm, name);
    m.edid = blob;
    return m;
}

} // namespace

// Qt Test runs a slot that has a _data partner once for each row. Columns are fetched by name and
// type, so renaming one means changing both methods.
class TestDisplaySizes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The identity a display keeps on any port: the EDID's maker, product and
    // serial where the EDID is sound, the window system's names where there is no
    // EDID (Wayland), the connector and size in pixels where neither says.
    void identity_data()
    {
        QTest::addColumn<Monitor>("display");
        QTest::addColumn<QString>("identity");

        const QByteArray dell = edid("DEL", 0xa0b4, 0x4c4b4a42, "7MT0186L0RML");
        QTest::newRow("text serial wins over the number")
            << monitor("DP-1", 1920, 518, dell) << "DEL-A0B4-7MT0186L0RML";
        QTest::newRow("same monitor, other port")
            << monitor("HDMI-2", 1920, 518, dell) << "DEL-A0B4-7MT0186L0RML";
        // The product is written as four upper-case hex digits, the numeric serial in decimal.
        QTest::newRow("numeric serial only")
            << monitor("DP-1", 2560, 597, edid("SAM", 0x0f35, 1129468482, {}))
            << "SAM-0F35-1129468482";
        // A serial of 0 counts as none, so the identity ends after the product instead of gaining
        // "-0".
        QTest::newRow("serial 0: a laptop panel")
            << monitor("eDP-1", 1920, 309, edid("LEN", 0x40b0, 0, {})) << "LEN-40B0";
        QTest::newRow("serial of 1s: a TV")
            << monitor("HDMI-1", 3840, 1210, edid("GSM", 0x5b09, 0x01010101, {})) << "GSM-5B09";
        QTest::newRow("with an extension block")
            << monitor("DP-1", 3840, 600, edid("AUS", 0x28b1, 0, "L3LMQS012345", 1))
            << "AUS-28B1-L3LMQS012345";
        QTest::newRow("bad checksum")
            << monitor("DP-1", 1920, 518, corrupt(dell, 40)) << "DP-1-1920x1080";
        QTest::newRow("bad header")
            << monitor("DP-1", 1920, 518, corrupt(dell, 3)) << "DP-1-1920x1080";
        // An EDID base block is 128 bytes, so this one lacks its last byte, the checksum.
        QTest::newRow("cut short")
            << monitor("DP-1", 1920, 518, dell.left(127)) << "DP-1-1920x1080";
        // EDID packs three five-bit letters into bytes 8 and 9, with A as 1, so zeros there spell
        // no letter. The whole EDID is then passed over, although its product number is still
        // readable.
        QByteArray noMaker = edid("AAA", 1, 0, {});
        noMaker[8] = 0;
        noMaker[9] = 0;
        QTest::newRow("maker bits not letters")
            << monitor("DP-1", 1920, 518, sealed(noMaker)) << "DP-1-1920x1080";
        QTest::newRow("no EDID: a virtual display")
            << monitor("Virtual-1", 1280, 0) << "Virtual-1-1280x720";

        // No blob is given, so the names set below decide. Each row stores a copy of the monitor,
        // which is why the serial can be added afterwards without changing the row before.
        Monitor wayland = monitor("HDMI-A-1", 2560, 597);
        wayland.manufacturer = "Dell Inc.";
        wayland.model = "DELL U2723QE";
        QTest::newRow("Wayland: maker and model") << wayland << "Dell Inc.-DELL U2723QE";
        wayland.serialNumber = "8NV4J34";
        QTest::newRow("Wayland: with serial") << wayland << "Dell Inc.-DELL U2723QE-8NV4J34";
    }
    void identity()
    {
        QFETCH(Monitor, display);
        QFETCH(QString, identity);
        QCOMPARE(displayIdentity(display), identity);
    }

    void edidFields()
    {
        // The text has padding on both sides and a space inside. The numeric serial 7 must not
        // show up, since there is a text.
        const std::optional<EdidIdentity> id = parseEdid(edid("DEL", 0xa0b4, 7, "  AB 12\n"));
        // Ends the test here when parsing failed; the lines below dereference the optional.
        QVERIFY(id);
        QCOMPARE(id->maker, QStringLiteral("DEL"));
        QCOMPARE(id->product, quint16(0xa0b4));
        // Padding around the text goes, spaces inside stay.
        QCOMPARE(id->serial, QStringLiteral("AB 12"));
    }

    // The width each display is measured with and where it comes from: the user's
    // for that display only, else what it reports, else 0.22 mm per point; a
    // width nobody could believe (1 mm, centimetres, a typo) counts as none.
    void widths_data()
    {
        QTest::addColumn<double>("reportedMm");
        QTest::addColumn<QJsonValue>("corrections");
        QTest::addColumn<double>("usedMm");
        QTest::addColumn<QString>("source");

        // Must equal the identity of the monitor that widths() builds, 2000 points wide and so
        // 1125 high; otherwise the user's rows would find no entry.
        const QString id = QStringLiteral("Left-2000x1125");
        const QJsonValue none;
        QTest::newRow("reported") << 600.0 << none << 600.0 << "reported";
        // The fallback is 2000 points × 0.22 mm = 440 mm, in this and the other fallback rows.
        QTest::newRow("0 mm") << 0.0 << none << 440.0 << "fallback";
        QTest::newRow("1 mm") << 1.0 << none << 440.0 << "fallback";
        // 60 mm over 2000 points would be 0.03 mm per point, too dense; 5000 mm in the next row
        // would be 2.5, too coarse.
        QTest::newRow("the size in centimetres") << 60.0 << none << 440.0 << "fallback";
        QTest::newRow("a wall") << 5000.0 << none << 440.0 << "fallback";
        QTest::newRow("user over reported")
            << 600.0 << QJsonValue(QJsonObject{{id, 527.5}}) << 527.5 << "user";
        QTest::newRow("user over 0 mm")
            << 0.0 << QJsonValue(QJsonObject{{id, 344.0}}) << 344.0 << "user";
        QTest::newRow("another display's width")
            << 600.0 << QJsonValue(QJsonObject{{"DEL-A0B4", 300.0}}) << 600.0 << "reported";
        // 5 mm is dropped when read as well, not just when stored, and the reported 600 mm takes
        // over.
        QTest::newRow("an unbelievable stored width")
            << 600.0 << QJsonValue(QJsonObject{{id, 5.0}}) << 600.0 << "reported";
        // The text is not converted to a number. As the display reports 0 mm too, the fallback is
        // what remains.
        QTest::newRow("a stored width as text")
            << 0.0 << QJsonValue(QJsonObject{{id, "344"}}) << 440.0 << "fallback";
        QTest::newRow("corrections not an object")
            << 600.0 << QJsonValue(QJsonArray{344.0}) << 600.0 << "reported";
    }
    void widths()
    {
        QFETCH(double, reportedMm);
        QFETCH(QJsonValue, corrections);
        QFETCH(double, usedMm);
        QFETCH(QString, source);
        FakeScreens screens;
        screens.list = {monitor("Left", 2000, reportedMm)};
        const QList<DisplaySize> sizes = displaySizes(screens.list, corrections);
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes[0].usedMm, usedMm);
        QCOMPARE(widthSourceName(sizes[0].source), source);
        // The reported width is kept as it came, even when it was not believed or the user's
        // replaced it.
        QCOMPARE(sizes[0].reportedMm, reportedMm);
        // The tracker measures with exactly that.
        const QList<ScreenInfo> info = loadScreens(screens, corrections);
        // Millimetres over points over 1000 gives metres per point: 600 / 2000 / 1000 = 0.0003.
        QCOMPARE(info[0].mpp,
                 source == QLatin1String("fallback") ? fallbackMpp : usedMm / 2000 / 1000);
    }

    // Storing and forgetting a user's width: a width nobody could believe is
    // refused and changes nothing; forgetting the last one leaves no empty entry.
    void storing()
    {
        MemoryDefaults defaults;
        // An entry for a display that is not connected, to show that storing and removing another
        // one leaves it alone.
        defaults.values.insert(displaySizesKey, QJsonObject{{"Other-800x600", 200.0}});
        const DisplaySize left = displaySizes({monitor("Left", 2000, 0)}, {})[0];

        // A non-empty result is the reason for refusing, an empty one means stored. 50 mm over
        // 2000 points is 0.025 mm per point.
        QVERIFY(!storeDisplayWidth(defaults, left, 50).isEmpty());
        QVERIFY(!storeDisplayWidth(defaults, left, 0).isEmpty());
        QVERIFY(!storeDisplayWidth(defaults, left, -400).isEmpty());
        QVERIFY(!storeDisplayWidth(defaults, left, qInf()).isEmpty());
        QVERIFY(!storeDisplayWidth(defaults, left, qQNaN()).isEmpty());
        QCOMPARE(defaults.values.value(displaySizesKey).toObject().size(), 1);

        // The width is rounded to two decimals on storing, 344.444 to 344.44.
        QCOMPARE(storeDisplayWidth(defaults, left, 344.444), QString());
        QCOMPARE(defaults.values.value(displaySizesKey).toObject(),
                 (QJsonObject{{"Other-800x600", 200.0}, {"Left-2000x1125", 344.44}}));
        QCOMPARE(displaySizes({monitor("Left", 2000, 0)}, defaults.values.value(displaySizesKey))[0]
                     .usedMm,
                 344.44);

        removeDisplayWidth(defaults, left.identity);
        QCOMPARE(defaults.values.value(displaySizesKey).toObject(),
                 (QJsonObject{{"Other-800x600", 200.0}}));
        // Removal goes by identity alone, so the display need not be connected. With its last
        // entry gone, the key itself must go too.
        removeDisplayWidth(defaults, QStringLiteral("Other-800x600"));
        QVERIFY(!defaults.values.contains(displaySizesKey));
    }

    void refusalSaysWhy()
    {
        const QString why = implausibleWidth(5, 1920);
        QVERIFY2(why.contains("5 mm") && why.contains("1920") && why.contains("0.05") &&
                     why.contains("2 mm"),
                 qPrintable(why));
        QCOMPARE(implausibleWidth(527, 1920), QString());
    }

    // The width from a diagonal in inches and the pixels' aspect ratio, and from a
    // card's known length measured in points on the display.
    void arithmetic_data()
    {
        // The functions under test are called while the table is built; arithmetic() merely
        // compares the two numbers.
        QTest::addColumn<double>("computed");
        QTest::addColumn<double>("expected");
        // The aspect ratio stands in for the pixels: 27 in is 685.8 mm, times 16 / hypot(16, 9) is
        // about 597.7 mm.
        QTest::newRow("27 in, 2560×1440")
            << widthFromDiagonal(27, {2560, 1440}) << 27 * 25.4 * 16 / std::hypot(16, 9);
        QTest::newRow("24 in, 1920×1200")
            << widthFromDiagonal(24, {1920, 1200}) << 24 * 25.4 * 8 / std::hypot(8, 5);
        QTest::newRow("13.3 in, 1920×1080") << widthFromDiagonal(13.3, {1920, 1080}) << 294.4;
        // Both sides 0 would make the ratio 0 / 0, so the answer has to be 0 and not NaN.
        QTest::newRow("no pixels") << widthFromDiagonal(27, {0, 0}) << 0.0;
        // The card's length over 342.4 points gives millimetres per point; times 1920 points that
        // is 480 mm, or 0.25 mm each.
        QTest::newRow("card over 342.4 of 1920 points")
            << widthFromSpan(cardWidthMm, 342.4, 1920) << 480.0;
        QTest::newRow("card over no points") << widthFromSpan(cardWidthMm, 0, 1920) << 0.0;
    }
    void arithmetic()
    {
        QFETCH(double, computed);
        QFETCH(double, expected);
        // The tolerance of 0.05 mm leaves room for expected values rounded to one decimal, such as
        // 294.4.
        QVERIFY2(std::abs(computed - expected) < 0.05,
                 qPrintable(QStringLiteral("%1 vs %2").arg(computed).arg(expected)));
    }
};

// Runs on a QCoreApplication, so no window system is needed. The moc include below is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDisplaySizes)
#include "tst_displaysizes.moc"
