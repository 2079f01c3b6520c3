#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Roamwise_ChartPlugin)

// The chart's figure keeps its width while its value changes, even in a font
// whose digits are of different widths.
class TestFigureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsItsWidth()
    {
        // Comfortaa (the medals' face, installed with the program) has proportional
        // digits: a plain text of "1.11" is narrower than one of "8.88".
        QFont font(QStringLiteral("Comfortaa"));
        font.setPixelSize(44);
        const QFontMetricsF plain(font);
        QVERIFY2(plain.horizontalAdvance(QStringLiteral("1.11")) <
                     plain.horizontalAdvance(QStringLiteral("8.88")) - 10,
                 "Comfortaa (Debian: fonts-comfortaa) is needed");

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Roamwise.Chart\n"
                          "FigureText { font.family: \"Comfortaa\"; font.pixelSize: 44 }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* figure = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(figure);

        QList<qreal> widths;
        for (const char* value : {"1.11", "8.88", "0.47", "4.01"}) {
            figure->setProperty("text", QString::fromLatin1(value));
            figure->polish();
            QCoreApplication::processEvents();
            // The Row lays out on its own: its width is the sum of its cells.
            qreal width = 0;
            for (QQuickItem* cell : figure->childItems())
                width += cell->width();
            widths.append(width);
        }
        QVERIFY(widths.first() > 0);
        for (const qreal width : widths)
            QCOMPARE(width, widths.first());
    }
};

QTEST_MAIN(TestFigureText)
#include "tst_figuretext.moc"
