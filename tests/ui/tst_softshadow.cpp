#include "views/ui/softshadow.h"

#include <QTest>

#include <cmath>

namespace {

/// The share of a unit Gaussian beyond k standard deviations on one side.
double tail(double k)
{
    return 0.5 * std::erfc(k / std::sqrt(2.0));
}

/// Alpha of image at a point given in the shadow's own coordinates (relative to
/// the shape's top left), interpolated between pixel centres along y.
double alphaAt(const softshadow::Shadow& shadow, double x, double y)
{
    const double dpr = shadow.image.devicePixelRatio();
    const double px = (x - shadow.rect.x()) * dpr - 0.5;
    const double py = (y - shadow.rect.y()) * dpr - 0.5;
    const int ix = static_cast<int>(std::lround(px));
    const int iy = static_cast<int>(std::floor(py));
    const double f = py - iy;
    const double a = qAlpha(shadow.image.pixel(ix, iy));
    const double b = qAlpha(shadow.image.pixel(ix, iy + 1));
    return ((1 - f) * a + f * b) / 255;
}

} // namespace

class TestSoftShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A straight edge blurred with standard deviation σ is the Gaussian's
    // cumulative curve: half way at the edge, 15.9% one σ outside and 84.1% one
    // σ inside, and the blur neither adds nor loses coverage.
    void edgeFollowsGaussian_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::newRow("1.5 px") << 1.5;
        QTest::newRow("3 px") << 3.0;
        QTest::newRow("5 px") << 5.0;
        QTest::newRow("8 px") << 8.0;
        QTest::newRow("20 px") << 20.0;
    }
    void edgeFollowsGaussian()
    {
        QFETCH(double, sigma);
        const int edge = 100;
        // Tall enough that the blur across rows leaves the middle row a pure edge.
        QImage image(2 * edge, 2 * edge, QImage::Format_Alpha8);
        image.fill(0);
        for (int y = 0; y < image.height(); ++y)
            std::fill_n(image.scanLine(y) + edge / 2, edge, uchar(255));
        long before = 0;
        for (int x = 0; x < image.width(); ++x)
            before += image.constScanLine(edge)[x];

        softshadow::blurAlpha(image, sigma);

        // The right edge lies between pixels 149 and 150; pixel i's centre is at i + 0.5.
        auto coverage = [&](double distance) {
            const double position = 1.5 * edge + distance - 0.5;
            const int i = static_cast<int>(std::floor(position));
            const double f = position - i;
            const uchar* row = image.constScanLine(edge);
            return ((1 - f) * row[i] + f * row[i + 1]) / 255;
        };
        QVERIFY(std::abs(coverage(0) - 0.5) < 0.02);
        QVERIFY(std::abs(coverage(sigma) - tail(1)) < 0.02);
        QVERIFY(std::abs(coverage(-sigma) - (1 - tail(1))) < 0.02);
        QVERIFY(std::abs(coverage(2 * sigma) - tail(2)) < 0.02);

        long after = 0;
        for (int x = 0; x < image.width(); ++x)
            after += image.constScanLine(edge)[x];
        QVERIFY(std::abs(after - before) <= image.width() / 2);
    }

    // A shadow's blur radius is the Gaussian's standard deviation σ: under a
    // wide box, the shadow's edge (moved by the offset) is at half strength and
    // one radius beyond it at 15.9% (2.3% were the radius 2σ), on screens of any
    // pixel ratio, and the image holds all of it.
    void radiusIsSigma_data()
    {
        QTest::addColumn<double>("blurRadius");
        QTest::addColumn<double>("dpr");
        QTest::newRow("4 at 1x") << 4.0 << 1.0;
        QTest::newRow("10 at 1x") << 10.0 << 1.0;
        QTest::newRow("10 at 2x") << 10.0 << 2.0;
        QTest::newRow("24 at 1.5x") << 24.0 << 1.5;
    }
    void radiusIsSigma()
    {
        QFETCH(double, blurRadius);
        QFETCH(double, dpr);
        softshadow::Parameters p;
        p.size = QSizeF(400, 300);
        p.cornerRadius = 8;
        p.blurRadius = blurRadius;
        p.offset = QPointF(0, 4);
        p.knockout = false;
        p.devicePixelRatio = dpr;
        softshadow::Cache cache;
        const softshadow::Shadow& shadow = cache.shadow(p);

        QCOMPARE(shadow.image.devicePixelRatio(), dpr);
        const double bottom = 300 + 4;
        QVERIFY(std::abs(alphaAt(shadow, 200, bottom) - 0.5) < 0.03);
        QVERIFY(std::abs(alphaAt(shadow, 200, bottom + blurRadius) - tail(1)) < 0.03);
        QVERIFY(std::abs(alphaAt(shadow, 200, bottom - blurRadius) - (1 - tail(1))) < 0.03);
        QVERIFY(std::abs(alphaAt(shadow, 200, 150) - 1) < 0.01);
        // The image holds the whole blur: its border is clear.
        QCOMPARE(qAlpha(shadow.image.pixel(shadow.image.width() / 2, 0)), 0);
        QCOMPARE(qAlpha(shadow.image.pixel(shadow.image.width() / 2, shadow.image.height() - 1)),
                 0);
    }

    // With knockout the shape's own area stays clear while the shadow still
    // shows where the offset moves it out from under the shape.
    void knockoutClearsTheShape()
    {
        softshadow::Parameters p;
        p.size = QSizeF(60, 28);
        p.cornerRadius = 14;
        p.blurRadius = 10;
        p.offset = QPointF(0, 4);
        p.color = QColor(0, 0, 0, 90);
        softshadow::Cache cache;
        const softshadow::Shadow& shadow = cache.shadow(p);

        QCOMPARE(alphaAt(shadow, 30, 14), 0.0);
        QCOMPARE(alphaAt(shadow, 30, 2), 0.0);
        const double below = alphaAt(shadow, 30, 30);
        QVERIFY(below > 0.1 * 90 / 255);
        QVERIFY(below < 90.0 / 255);
    }

    // Blurring is the costly step, so it happens only for a new shape, blur
    // or pixel ratio; a new colour or offset (every frame of a lift) re-tints.
    void cacheBlursOnlyForNewShape()
    {
        softshadow::Parameters p;
        p.size = QSizeF(60, 28);
        p.cornerRadius = 14;
        p.blurRadius = 4;
        softshadow::Cache cache;

        const qint64 first = cache.shadow(p).image.cacheKey();
        QCOMPARE(cache.shadow(p).image.cacheKey(), first);
        QCOMPARE(cache.blurCount(), 1);

        p.color = QColor(0, 0, 0, 40);
        p.offset = QPointF(0, 3);
        QVERIFY(cache.shadow(p).image.cacheKey() != first);
        QCOMPARE(cache.blurCount(), 1);

        p.blurRadius = 10;
        cache.shadow(p);
        p.size = QSizeF(70, 28);
        cache.shadow(p);
        p.devicePixelRatio = 2;
        cache.shadow(p);
        QCOMPARE(cache.blurCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSoftShadow)
#include "tst_softshadow.moc"
