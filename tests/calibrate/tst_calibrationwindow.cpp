/*
 * Runs the calibration window on a made-up display and sends it key and mouse events, comparing
 * what it shows and saves with widths worked out independently. open() builds a fresh model and
 * window for a case, and the model's two callbacks only record into stored and resets. The helpers
 * find items by name in the window open() made, so they need it to have run first. init() empties
 * the records and cleanup() destroys the window between cases.
 */
#include "quickitems.h"
#include "views/calibrate/calibrationmodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Statically linked QML plugins must be referenced from code, or the import in open() may find no
// module.
Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_FramePlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_CalibratePlugin)

/// The window that measures a display: what the two ways of measuring store,
/// and what it refuses.
class TestCalibrationWindow : public QObject
{
    Q_OBJECT

    QQmlEngine engine;
    // Declared after engine so that it is destroyed first: QML objects must not outlive their
    // engine.
    std::unique_ptr<QQuickWindow> window;
    // Owned by the window once open() has parented it, so it dangles after window.reset() until
    // the next open().
    CalibrationModel* model = nullptr;
    QList<double> stored;
    int resets = 0;

    QQuickItem* item(const char* name) const
    {
        // Aborts the run on a missing name, so callers can use the result without a null check.
        QQuickItem* found = findItem(window->contentItem(), QLatin1String(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    QPoint centreOf(const char* name) const
    {
        QQuickItem* it = item(name);
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    void type(const QString& keys)
    {
        // Keys go to the window, not to an item, so the entry must have focus without being
        // clicked.
        for (const QChar c : keys)
            QTest::keyClick(window.get(), c.toLatin1());
    }
    QString text(const char* name) const { return item(name)->property("text").toString(); }

    /// A display 1920 points wide shown in a window scaled by pointsPerPixel.
    void open(const QString& source, bool ru = false, double pointsPerPixel = 1)
    {
        // 422.4 mm over 1920 points is 0.22 mm a point, and the 16:9 shape gives the factor 16 /
        // hypot(16, 9) used below.
        CalibrationModel::Display display{
            "HDMI-1", "HDMI-1-1920x1080", QRectF(0, 0, 1920, 1080), 0, 422.4, source};
        model = new CalibrationModel(
            display, ru,
            [this](const QString& name, double mm) {
                // A save under another name is not recorded, so the checks on stored.size() catch
                // it.
                if (name != QLatin1String("HDMI-1"))
                    return QStringLiteral("wrong display");
                stored.append(mm);
                return QString();
            },
            [this](const QString&) {
                ++resets;
                return QString();
            });
        model->setPointsPerPixel(pointsPerPixel);
        QQmlComponent component(&engine);
        component.setData("import Roamwise.Calibrate\nCalibrationWindow {}\n", QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}})));
        QVERIFY2(window, qPrintable(component.errorString()));
        model->setParent(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private Q_SLOTS:
    // Must come before the first window is created; software rendering needs no GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void init()
    {
        stored.clear();
        resets = 0;
    }
    void cleanup() { window.reset(); }

    // Typing a diagonal shows the width it gives, and Return stores it; a comma
    // is a decimal point too.
    void diagonal_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<double>("width");
        // 27 inches is 685.8 mm across the diagonal, so about 597.73 mm wide.
        QTest::newRow("27") << QByteArray("27") << 27 * 25.4 * 16 / std::hypot(16, 9);
        QTest::newRow("23,8") << QByteArray("23,8") << 23.8 * 25.4 * 16 / std::hypot(16, 9);
    }
    void diagonal()
    {
        QFETCH(QByteArray, typed);
        QFETCH(double, width);
        open("fallback");
        type(QString::fromLatin1(typed));
        QCOMPARE(text("measured"), model->millimetres(width));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(stored.size(), 1);
        QVERIFY(std::abs(stored[0] - width) < 1e-9);
        // The status gives the width to a hundredth of a millimetre, while the stored value above
        // keeps full precision.
        QCOMPARE(text("status"), QStringLiteral("%1 wide, as you set it")
                                     .arg(model->millimetres(std::round(width * 100) / 100)));
    }

    // The bar starts where the card fits at the width used now; dragging its end
    // 40 pixels out makes it 80 longer (it stays centred), and the card's
    // 85.60 mm over that length, in the display's points, is the width.
    void card_data()
    {
        QTest::addColumn<double>("pointsPerPixel");
        QTest::newRow("unscaled") << 1.0;
        QTest::newRow("scaled twice") << 2.0;
    }
    void card()
    {
        QFETCH(double, pointsPerPixel);
        open("fallback", false, pointsPerPixel);
        QQuickItem* ruler = item("ruler");
        const double start = ruler->property("length").toDouble();
        // 85.6 mm at 0.22 mm a point is about 389.09 points, or 194.55 pixels when scaled twice.
        QVERIFY(std::abs(start - 85.6 / 422.4 * 1920 / pointsPerPixel) < 1e-6);

        const QPoint from = centreOf("rightEnd");
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Each offset counts from the press point, so the four moves must end at 80 longer, not
        // add up to 200.
        for (int dx = 10; dx <= 40; dx += 10)
            QTest::mouseMove(window.get(), from + QPoint(dx, 0));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(40, 0));
        QCOMPARE(ruler->property("length").toDouble(), start + 80);

        // A longer bar means a narrower display: unscaled, 469.09 points give about 350.36 mm;
        // scaled twice, 549.09 give about 299.32 mm.
        const double width = 85.6 * 1920 / ((start + 80) * pointsPerPixel);
        QCOMPARE(text("measured"), model->millimetres(width));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf("save"));
        QCOMPARE(stored.size(), 1);
        QVERIFY(std::abs(stored[0] - width) < 1e-9);
    }

    // A width no display has is shown as refused and cannot be saved; Reset is
    // there only once the user has set a width.
    void refusals()
    {
        open("fallback", true);
        QVERIFY(!item("reset")->isEnabled());
        // 2 inches would make the display about 44.28 mm wide.
        type(QStringLiteral("2"));
        QCOMPARE(text("error"), QStringLiteral("%1 для этого дисплея не похоже на правду")
                                    .arg(model->millimetres(2 * 25.4 * 16 / std::hypot(16, 9))));
        QVERIFY(!item("save")->isEnabled());
        // Return is a second way to save, so it has to be refused as well as the button.
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(stored.isEmpty());
        type(QStringLiteral("x"));
        QCOMPARE(text("measured"), QStringLiteral("—"));

        window.reset();
        open("user");
        QVERIFY(item("reset")->isEnabled());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf("reset"));
        QCOMPARE(resets, 1);
        // Reset takes effect in the open window: the status and the button change without a new
        // model.
        QCOMPARE(text("status"),
                 QStringLiteral("The display reports no size; 422.4 mm is a guess"));
        QVERIFY(!item("reset")->isEnabled());
    }
};

// A QQuickWindow needs a GUI application object, which the guiless main does not create.
QTEST_MAIN(TestCalibrationWindow)
#include "tst_calibrationwindow.moc"
