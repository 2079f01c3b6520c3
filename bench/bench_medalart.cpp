// Cost of painting one medal card's artwork (rim, bevel, face, inner shadows,
// glow, gloss, labels, at 2x pixels) against the plainest thing in its place: a
// filled circle of the same size on a picture of the same size.

#include "logic/achievements/medals.h"
#include "views/medals/medalpainter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

constexpr qreal ratio = 2;

void plainCircle(benchmark::State& state)
{
    const medalart::Layout l = medalart::layout(MedalKind::distance, 96, 27, 9, -1);
    const QRectF area = medalart::paintedRect(l);
    const QSize pixels = (area.size() * ratio).toSize();
    for (auto _ : state) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.translate(-area.topLeft());
        QPainterPath disc;
        disc.addEllipse(l.rimRect);
        p.fillPath(disc, QColor(149, 108, 255));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void medal(benchmark::State& state)
{
    const MedalDef& m = allMedals()[static_cast<std::size_t>(state.range(0))];
    const medalart::Face face{m.kind, m.valueEN, m.unitEN, m.fontSize};
    state.SetLabel(m.id.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(medalart::render(face, {}, ratio).constBits());
}

} // namespace

BENCHMARK(plainCircle)->Unit(benchmark::kMicrosecond);
// One of each family: eiffel, day1, s7, lark, ny.
BENCHMARK(medal)->Arg(0)->Arg(12)->Arg(17)->Arg(22)->Arg(26)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Glyph outlines come from the font database, which needs the GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
