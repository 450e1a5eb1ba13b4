// Renders a metafile to a PNG with our player, for comparisons with other renderers.
//   metafile_render IN OUT.png [WIDTH HEIGHT]   (default: the natural size at 96 dpi)
//   metafile_render --size IN                   prints the natural size in pixels, "W H"
// The picture is drawn over white, as a page shows it. Exit status 2: not a metafile.
#include "metafile/metafile.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QSize naturalPixels(const platform::metafile::Metafile& m) {
    const QSizeF hm = m.sizeHiMetric();
    return QSize(std::max(1, int(std::lround(hm.width() * 96 / 2540))),
                 std::max(1, int(std::lround(hm.height() * 96 / 2540))));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool sizeOnly = argc == 3 && QByteArray(argv[1]) == "--size";
    if (!sizeOnly && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: metafile_render IN OUT.png [WIDTH HEIGHT] | --size IN\n");
        return 1;
    }
    QFile in(QString::fromLocal8Bit(argv[sizeOnly ? 2 : 1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[sizeOnly ? 2 : 1]);
        return 1;
    }
    const auto metafile = platform::metafile::Metafile::parse(in.readAll());
    if (!metafile) {
        std::fprintf(stderr, "not a metafile: %s\n", argv[sizeOnly ? 2 : 1]);
        return 2;
    }
    QSize size = naturalPixels(*metafile);
    if (sizeOnly) {
        std::printf("%d %d\n", size.width(), size.height());
        return 0;
    }
    if (argc == 5)
        size = QSize(std::atoi(argv[3]), std::atoi(argv[4]));
    const QImage picture = metafile->render(size);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot render at %dx%d\n", size.width(), size.height());
        return 1;
    }
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.drawImage(0, 0, picture);
    }
    return page.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
