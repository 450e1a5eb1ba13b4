// The time of a thumbnail from a 4000 x 3000 photo: the loader's scaled decode at 94 pixels,
// against the reference of a full decode shrunk afterwards, and the viewer's full decode.
// Prints medians of several runs. The photo is made in a temporary folder: a gradient with
// noise, so that its JPEG holds as much data as a camera's (about 3 MB).
#include "platform/pictures/decodecache.h"
#include "platform/pictures/pictureloader.h"

#include "bench/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QImage photo(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27); // 0..31
            line[x] = qRgb(x * 200 / 3999 + noise, y * 200 / 2999 + noise, 120 + noise);
        }
    }
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/photo.jpg");
    QImageWriter writer(file, "jpeg");
    writer.setQuality(90);
    if (!writer.write(photo)) {
        std::fprintf(stderr, "cannot write the photo\n");
        return 1;
    }
    photo = QImage();
    const QByteArray host = QFile::encodeName(file);
    std::printf("photo: 4000 x 3000 JPEG of %lld bytes, %d runs each\n",
                static_cast<long long>(QFile(file).size()), runs);

    const double scaled = bench::medianMs(runs, [&] {
        const platform::PictureRef p = platform::loadPictureFromHost(host, 0, 0, QSize(94, 94));
        if (p->imageAt(QSize(94, 71)).isNull())
            std::fprintf(stderr, "no thumbnail\n");
    });
    const double shrunk = bench::medianMs(runs, [&] {
        QImageReader reader(file, "jpeg");
        const QImage full = reader.read();
        if (full.scaled(94, 71, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull())
            std::fprintf(stderr, "no reference thumbnail\n");
    });
    const platform::PictureRef picture = platform::loadPictureFromHost(host);
    const double full = bench::medianMs(runs, [&] {
        platform::DecodeCache::instance().clear();
        if (picture->imageAt(QSize(4000, 3000)).isNull())
            std::fprintf(stderr, "no full decode\n");
    });
    std::printf("thumbnail at 94 px, loader (scaled decode): median %.1f ms\n", scaled);
    std::printf("thumbnail at 94 px, full decode then shrink (reference): median %.1f ms\n",
                shrunk);
    std::printf("full decode for the viewer (4000 x 3000): median %.1f ms\n", full);
    return 0;
}
