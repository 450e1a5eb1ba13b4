// Renders clip-art metafiles at thumbnail size (94 x 94) and prints the median time of each.
//   metafile_bench [FILE.wmf|FILE.emf ...] [benchmark flags]
// Without files it renders a clip-art drawing made here: a few hundred filled and outlined
// polygons, ellipses and some text, as drawing programs write them. Target: under 5 ms.
#include "metafile/metafile.h"
#include "tests/metafile/record_builder.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// Measures how long already parsed metafiles take to render at thumbnail size. clipArt assembles a
// WMF in memory, main pairs it or the files' bytes with names, and renderThumbnail runs once
// registered for each pair. Parsing and the choice of size happen ahead of the measured loop, so
// the times hold rendering alone.
QByteArray clipArt() {
    using metafile_test::WmfBuilder;
    WmfBuilder w;
    w.setMapMode(8).setWindowOrg(0, 0).setWindowExt(4000, 4000).setPolyFillMode(2);
    int objects = 0;
    for (int shape = 0; shape < 240; ++shape) {
        // The multipliers are odd, so each channel takes a different value for each of the 240
        // shapes; shape 10 gets (114, 142, 18).
        const QRgb fill = qRgb((shape * 37) % 256, (shape * 91) % 256, (shape * 53) % 256);
        w.createBrush(0, fill).selectObject(objects % 2 == 0 ? 0 : 1);
        w.createPen(0, shape % 3 == 0 ? 12 : 0, qRgb(0, 0, 0))
            .selectObject(objects % 2 == 0 ? 1 : 0);
        // Centres stay within 200 to 3799 and radii within 80 to 379, so some shapes cross the
        // window's edge while their coordinates still fit 16 bits.
        const double cx = 200 + (shape * 397) % 3600, cy = 200 + (shape * 211) % 3600;
        const double radius = 80 + (shape * 13) % 300;
        QByteArray p;
        const int n = 24;
        // The point count comes before the coordinate pairs in the polygon's record.
        metafile_test::put16(p, n);
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * 3.14159265 / n;
            // Odd points are drawn in to 0.6 of the radius, which turns the 24 points into a star
            // with 12 tips.
            const double r = radius * (i % 2 ? 0.6 : 1.0);
            metafile_test::put16(p, int(cx + r * std::cos(a)));
            metafile_test::put16(p, int(cy + r * std::sin(a)));
        }
        w.raw(0x0324, p);
        if (shape % 8 == 0)
            w.ellipse(int(cx - radius), int(cy - radius / 2), int(cx + radius),
                      int(cy + radius / 2));
        // Freeing both slots lets the next shape's brush take slot 0 and its pen slot 1 again, and
        // leaves slot 0 for the font after the loop.
        w.deleteObject(0).deleteObject(1);
    }
    w.createFont(-220, "Arial").selectObject(0).setBkMode(1);
    for (int line = 0; line < 4; ++line)
        w.textOut(300, 600 + 800 * line, "Clip art");
    return w.build(true, QRect(0, 0, 4000, 4000), 1440, 8);
}

void renderThumbnail(benchmark::State& state, QByteArray bytes) {
    const auto metafile = platform::metafile::Metafile::parse(bytes);
    if (!metafile) {
        state.SkipWithError("not a metafile");
        return;
    }
    const QSizeF hm = metafile->sizeHiMetric();
    // The smaller ratio keeps the proportions inside 94 x 94: a drawing of 2540 x 1270 becomes 94
    // x 47. The lower bound of 1 stops a very thin drawing from rounding to an empty image.
    const double scale = std::min(94 / hm.width(), 94 / hm.height());
    const QSize size(std::max(1, int(std::lround(hm.width() * scale))),
                     std::max(1, int(std::lround(hm.height() * scale))));
    for (auto _ : state) {
        QImage image = metafile->render(size);
        // Using the pixels keeps the compiler from dropping the render as unused work.
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Initialize takes the benchmark flags out of argv, so it must run before the loop that treats
    // what remains as file names.
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, QByteArray>> inputs;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (f.open(QIODevice::ReadOnly))
            inputs.emplace_back(argv[i], f.readAll());
        else
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
    }
    // The built-in drawing also stands in when none of the named files could be read.
    if (inputs.empty())
        inputs.emplace_back("built-in clip art", clipArt());
    // Nine repetitions supply the values for the median, and only the aggregates are reported.
    for (const auto& [name, bytes] : inputs)
        benchmark::RegisterBenchmark(("thumbnail 94x94: " + name).c_str(), renderThumbnail, bytes)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
