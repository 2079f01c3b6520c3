#include "views/chart/barsgeometry.h"

#include <QTest>

// Seven day-long bars over a 700 x 300 plot: 100 points a day.
static constexpr qint64 day = 24 * 3600 * 1000LL;
static QList<BarSpan> week(QList<double> km)
{
    QList<BarSpan> bars;
    for (int i = 0; i < km.size(); ++i)
        bars.append(BarSpan{i * day, (i + 1) * day, km[i]});
    return bars;
}
static const QRectF plot(0, 0, 700, 300);

class TestBarsGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two decimals below 10, one below 100, none from 100: the label stays short.
    void valueText_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("9.994") << 9.994 << "9.99";
        QTest::newRow("9.996 stays below 10") << 9.996 << "10.00";
        QTest::newRow("42.26") << 42.26 << "42.3";
        QTest::newRow("150.4") << 150.4 << "150";
        QTest::newRow("zero") << 0.0 << "0.00";
    }
    void valueText()
    {
        QFETCH(double, km);
        QFETCH(QString, text);
        QCOMPARE(::valueText(km), text);
    }

    void barsAreEightyPercentOfTheirSpanFromZero()
    {
        const BarsGeometry g(week({1, 2, 3, 4, 0, 2, 1}), plot);
        QCOMPARE(g.top(), 4.0);
        const QRectF r = *g.barRect(3);
        QCOMPARE(r, QRectF(310, 0, 80, 300));
        QCOMPARE(g.barRect(0)->height(), 75.0);
        QCOMPARE(g.barRect(4)->height(), 0.0);
        QCOMPARE(g.barRect(4)->bottom(), 300.0);
        QVERIFY(!g.barRect(7));
        QVERIFY(!g.barRect(-1));
    }

    // The hit area of a bar is its whole span, gaps included; 0-km bars never light up.
    void pointingAtBars_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("bar");
        QTest::newRow("middle of the first") << 50.0 << 0;
        QTest::newRow("gap before the second") << 105.0 << 1;
        QTest::newRow("gap after the second") << 195.0 << 1;
        QTest::newRow("left edge of the third") << 200.0 << 2;
        QTest::newRow("a 0-km day") << 450.0 << -1;
        QTest::newRow("left of the plot") << -3.0 << -1;
        QTest::newRow("right of the plot") << 701.0 << -1;
    }
    void pointingAtBars()
    {
        QFETCH(double, x);
        QFETCH(int, bar);
        const BarsGeometry g(week({1, 2, 3, 4, 0, 2, 1}), plot);
        QCOMPARE(g.barAt(x), bar);
    }

    void nothingToPointAtWithoutDistance()
    {
        QCOMPARE(BarsGeometry(week({0, 0, 0}), plot).barAt(150), -1);
        QCOMPARE(BarsGeometry({}, plot).barAt(150), -1);
        QVERIFY(!BarsGeometry({}, plot).barRect(0));
    }

    // The value label sits 19 above the bar, but never nearer than 9 to the top.
    void labelClamp()
    {
        QCOMPARE(BarsGeometry::labelCentreY(QRectF(0, 100, 10, 200)), 81.0);
        QCOMPARE(BarsGeometry::labelCentreY(QRectF(0, 12, 10, 288)), 9.0);
        QCOMPARE(BarsGeometry::labelCentreY(QRectF(0, 0, 10, 300)), 9.0);
    }

    // Ticks start at 0, step by 1, 2, 2.5 or 5 times a power of ten, and the top
    // tick is at or above the tallest bar.
    void ticks_data()
    {
        QTest::addColumn<double>("max");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("4 km") << 4.0 << QList<double>{0, 1, 2, 3, 4};
        QTest::newRow("3.7 km") << 3.7 << QList<double>{0, 1, 2, 3, 4};
        QTest::newRow("0.42 km") << 0.42 << QList<double>{0, 0.1, 0.2, 0.3, 0.4, 0.5};
        QTest::newRow("23 km") << 23.0 << QList<double>{0, 5, 10, 15, 20, 25};
        QTest::newRow("180 km") << 180.0 << QList<double>{0, 50, 100, 150, 200};
        QTest::newRow("nothing") << 0.0 << QList<double>{0, 0.25, 0.5, 0.75, 1};
    }
    void ticks()
    {
        QFETCH(double, max);
        QFETCH(QList<double>, ticks);
        const BarsGeometry g(week({max / 2, max}), plot);
        const QList<double> got = g.ticks();
        QCOMPARE(got.size(), ticks.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(1 + got[i], 1 + ticks[i]), qPrintable(QString::number(got[i])));
        QCOMPARE(g.yFor(0), 300.0);
        QCOMPARE(g.yFor(g.top()), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestBarsGeometry)
#include "tst_barsgeometry.moc"
