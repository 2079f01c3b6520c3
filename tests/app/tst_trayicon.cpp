#include "app/trayicon.h"
#include "app/trayitem.h"
#include "logic/menu/menucontents.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// The titles the tray must carry: every width of number the day can reach, and
// both units.
const QStringList titles{
    QStringLiteral("0.00 km"),   QStringLiteral("1.50 km"),    QStringLiteral("12.34 km"),
    QStringLiteral("123.45 km"), QStringLiteral("1234.56 km"), QStringLiteral("12345.67 km"),
    QStringLiteral("1.50 км"),   QStringLiteral("888.88 км"),
};
const QList<int> sizes{16, 22, 24, 32, 48, 64};

/// Solid light text, not its antialiased rim; a stroke a little narrower than a
/// pixel still counts, as it does to the eye.
bool isTextPixel(QRgb pixel)
{
    return qAlpha(pixel) >= 240 && qGray(pixel) > 200;
}

/// Light and mostly opaque: text, as opposed to the dark outline round it.
bool isLightPixel(QRgb pixel)
{
    return qAlpha(pixel) >= 128 && qGray(pixel) > 128;
}

/// The image laid over a panel of one colour, as a host would show it.
QImage onPanel(const QImage& icon, const QColor& panel)
{
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter(&shown).drawImage(0, 0, icon);
    return shown;
}

int countPixels(const QImage& image, auto&& predicate)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += predicate(image.pixel(x, y)) ? 1 : 0;
    return count;
}

/// Rows holding text, as runs of [first, last]: the number's line, then the unit's.
QList<std::pair<int, int>> textLines(const QImage& image)
{
    QList<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = isLightPixel(image.pixel(x, y));
        if (any && !inLine)
            lines.append({y, y});
        if (any)
            lines.last().second = y;
        inLine = any;
    }
    return lines;
}

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendering_data();
    void rendering();
    void distinctTitlesDiffer_data();
    void distinctTitlesDiffer();
    void pressReasons_data();
    void pressReasons();
    void setTitleTouchesTheTrayOnlyOnChange();
    void pressedStandsOnATile_data();
    void pressedStandsOnATile();
    void labelGuide_data();
    void labelGuide();
    void nativeMenuItems();
};

void TestTrayIcon::rendering_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("minNumberHeight");
    for (const QString& title : titles) {
        // Under a thousand kilometres, where every real day falls, the digits keep
        // a readable height; longer numbers keep every whole digit and shrink.
        const bool everyday = title.section(u' ', 0, 0).toDouble() < 1000;
        for (const int px : sizes)
            QTest::addRow("%s @%d", qPrintable(title), px)
                << title << px << (everyday ? (px < 20 ? 5 : 6) : 3);
    }
}

// Every title at every size: the requested square, solid light text that a dark
// outline keeps readable on a light panel, no glyph cut at the edge (the outline
// has the outermost pixel), and a number line tall enough to read and no smaller
// than the unit under it.
void TestTrayIcon::rendering()
{
    QFETCH(QString, title);
    QFETCH(int, px);
    QFETCH(int, minNumberHeight);
    const QImage image = renderTrayTitle(title, px);

    QCOMPARE(image.size(), QSize(px, px));
    QVERIFY(image.hasAlphaChannel());

    const int text = countPixels(image, isTextPixel);
    QVERIFY2(text >= px / 4, qPrintable(QStringLiteral("%1 text pixels").arg(text)));

    // Text never meets the panel directly: over white, every pixel beside solid
    // text is text too or visibly darker than the panel.
    const QImage overWhite = onPanel(image, Qt::white);
    for (int y = 1; y < px - 1; ++y)
        for (int x = 1; x < px - 1; ++x) {
            if (!isTextPixel(image.pixel(x, y)))
                continue;
            for (const QPoint n :
                 {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)})
                QVERIFY2(isLightPixel(image.pixel(n)) || qGray(overWhite.pixel(n)) < 200,
                         qPrintable(QStringLiteral("no outline at %1,%2").arg(n.x()).arg(n.y())));
        }

    for (int i = 0; i < px; ++i) {
        const QPoint edge[] = {{i, 0}, {i, px - 1}, {0, i}, {px - 1, i}};
        for (const QPoint p : edge)
            QVERIFY2(!isLightPixel(image.pixel(p)),
                     qPrintable(QStringLiteral("text at the edge, %1,%2").arg(p.x()).arg(p.y())));
    }

    const auto lines = textLines(image);
    QCOMPARE(lines.size(), 2);
    const int numberHeight = lines[0].second - lines[0].first + 1;
    const int unitHeight = lines[1].second - lines[1].first + 1;
    QVERIFY2(numberHeight >= minNumberHeight,
             qPrintable(QStringLiteral("number %1 px tall").arg(numberHeight)));
    QVERIFY2(
        unitHeight <= numberHeight,
        qPrintable(QStringLiteral("unit %1 px, number %2 px").arg(unitHeight).arg(numberHeight)));
}

void TestTrayIcon::distinctTitlesDiffer_data()
{
    QTest::addColumn<int>("px");
    for (const int px : sizes)
        QTest::addRow("@%d", px) << px;
}

// Different titles draw differently at every size; from 22 px up the hundredths
// are kept for numbers under a hundred, so one more dekametre shows.
void TestTrayIcon::distinctTitlesDiffer()
{
    QFETCH(int, px);
    QStringList shown = titles;
    if (px >= 22)
        shown << QStringLiteral("12.35 km") << QStringLiteral("0.01 km");
    QList<QImage> images;
    for (const QString& title : shown)
        images.append(renderTrayTitle(title, px));
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j],
                     qPrintable(shown[i] + QStringLiteral(" draws as ") + shown[j]));
}

void TestTrayIcon::pressReasons_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<int>("presses");
    QTest::newRow("left") << QSystemTrayIcon::Trigger << 1;
    QTest::newRow("right") << QSystemTrayIcon::Context << 1;
    // The second press of a quick pair comes as DoubleClick only.
    QTest::newRow("second of a quick pair") << QSystemTrayIcon::DoubleClick << 1;
    QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << 0;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << 0;
}

void TestTrayIcon::pressReasons()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(int, presses);
    TrayIcon tray;
    auto* item = tray.findChild<QSystemTrayIcon*>();
    QVERIFY(item);
    QSignalSpy spy(&tray, &TrayIcon::pressed);
    Q_EMIT item->activated(reason);
    QCOMPARE(spy.count(), presses);
}

void TestTrayIcon::setTitleTouchesTheTrayOnlyOnChange()
{
    TrayIcon tray;
    auto* item = tray.findChild<QSystemTrayIcon*>();
    QVERIFY(item);
    QVERIFY(item->icon().isNull());

    tray.setTitle(QStringLiteral("1234.56 km"));
    QCOMPARE(item->toolTip(), QStringLiteral("1234.56 km"));
    QCOMPARE(tray.title(), QStringLiteral("1234.56 km"));
    const QList<QSize> offered = item->icon().availableSizes();
    for (const int px : sizes)
        QVERIFY2(offered.contains(QSize(px, px)), qPrintable(QString::number(px)));
    const qint64 first = item->icon().cacheKey();

    tray.setTitle(QStringLiteral("1234.56 km"));
    QCOMPARE(item->icon().cacheKey(), first);
    // An empty title (the program between languages) keeps what is shown.
    tray.setTitle(QString());
    QCOMPARE(item->icon().cacheKey(), first);
    QCOMPARE(item->toolTip(), QStringLiteral("1234.56 km"));

    tray.setTitle(QStringLiteral("1234.57 km"));
    QVERIFY(item->icon().cacheKey() != first);
    QCOMPARE(item->toolTip(), QStringLiteral("1234.57 km"));
}

void TestTrayIcon::labelGuide_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("guide");
    QTest::newRow("start of a day") << QStringLiteral("0.00 km") << QStringLiteral("00.00 km");
    QTest::newRow("ones") << QStringLiteral("7.39 км") << QStringLiteral("00.00 км");
    QTest::newRow("tens") << QStringLiteral("12.05 km") << QStringLiteral("00.00 km");
    QTest::newRow("hundreds") << QStringLiteral("123.47 km") << QStringLiteral("000.00 km");
}

void TestTrayIcon::labelGuide()
{
    QFETCH(QString, title);
    QFETCH(QString, guide);
    QCOMPARE(TrayItem::labelGuide(title), guide);
}

// The native menu carries the panel's rows: a subtitle becomes an item of its own
// under its row and runs the same action, a trailing count goes in brackets, the
// Notifications row is a checkmark item whether on or off, inert rows are greyed.
void TestTrayIcon::nativeMenuItems()
{
    int chart = 0, update = 0, fix = 0, live = 0;
    MenuActions actions;
    actions.chart = [&] { ++chart; };
    actions.achievements = [] {};
    actions.update = [&] { ++update; };
    actions.setLive = [&](bool) { ++live; };
    actions.language = [] {};
    actions.quit = [] {};
    actions.fix = [&] { ++fix; };
    MenuFigures figures;
    figures.trouble = PointerTrouble::NoAccess;
    figures.fix = QStringLiteral("sudo true");
    figures.metres = 1500;
    figures.medalsToday = 2;
    figures.seen = 1;
    figures.latest = QStringLiteral("9.9");
    figures.note = QStringLiteral("Faster");
    figures.live = false;
    const QList<RWRow> rows = menuRows(figures, false, actions);

    QList<int> rowOf;
    const QList<DBusMenuItem> items = TrayItem::menuItems(rows, &rowOf);
    QStringList labels;
    for (const DBusMenuItem& item : items)
        labels.append(item.separator ? QStringLiteral("-") : item.label);
    QCOMPARE(labels, (QStringList{"Not counting: no access to the mouse",
                                  "Copy the command that fixes it", "-", "Today · 1.50 km (1500 m)",
                                  "Burned · 14.25 kcal", "-", "Chart", "Achievements (+2)",
                                  "Update to 9.9", "Faster", "Notifications", "Рус", "-", "Quit"}));
    QCOMPARE(rowOf.size(), items.size());
    const auto item = [&](const QString& label) { return items.at(labels.indexOf(label)); };
    QVERIFY(!item(QStringLiteral("Today · 1.50 km (1500 m)")).enabled);
    QVERIFY(item(QStringLiteral("Chart")).enabled && !item(QStringLiteral("Chart")).checkable);
    QVERIFY(item(QStringLiteral("Notifications")).checkable);
    QVERIFY(!item(QStringLiteral("Notifications")).checked);

    // Each item runs its own row's action, subtitles included.
    for (const QString& label :
         {QStringLiteral("Copy the command that fixes it"),
          QStringLiteral("Not counting: no access to the mouse"), QStringLiteral("Chart"),
          QStringLiteral("Faster"), QStringLiteral("Notifications")})
        rows.at(rowOf.at(labels.indexOf(label))).action();
    QCOMPARE(fix, 2);
    QCOMPARE(chart, 1);
    QCOMPARE(update, 1);
    QCOMPARE(live, 1);
}

void TestTrayIcon::pressedStandsOnATile_data()
{
    QTest::addColumn<int>("px");
    for (const int px : sizes)
        QTest::addRow("%d", px) << px;
}

// While the menu is open the item is drawn pressed: its text on a tile that
// shows on a dark panel and on a light one; and it goes back when the menu closes.
void TestTrayIcon::pressedStandsOnATile()
{
    QFETCH(int, px);
    const QString title = QStringLiteral("1.50 km");
    const QImage plain = renderTrayTitle(title, px);
    const QImage pressed = renderTrayTitle(title, px, true);
    // Every pixel of solid text stays (the tile makes some of its rim solid too).
    for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x)
            if (isTextPixel(plain.pixel(x, y)))
                QVERIFY(isTextPixel(pressed.pixel(x, y)));
    // Where there is no text (the middle of the top edge), the panel shows through
    // the plain icon and the tile covers it.
    const QPoint edge(px / 2, 0);
    QCOMPARE(qAlpha(plain.pixel(edge)), 0);
    for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)}) {
        const QRgb shown = onPanel(pressed, panel).pixel(edge);
        QVERIFY2(std::abs(qGray(shown) - qGray(panel.rgb())) > 40,
                 qPrintable(QString::number(qGray(shown))));
    }

    TrayIcon tray;
    auto* item = tray.findChild<QSystemTrayIcon*>();
    tray.setTitle(title);
    const qint64 before = item->icon().cacheKey();
    tray.setPressed(true);
    const QImage shown = item->icon().pixmap(QSize(px, px)).toImage();
    QVERIFY(qAlpha(shown.pixel(edge)) > 100);
    tray.setPressed(false);
    QVERIFY(item->icon().cacheKey() != before);
    QCOMPARE(qAlpha(item->icon().pixmap(QSize(px, px)).toImage().pixel(edge)), 0);
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
