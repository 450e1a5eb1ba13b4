// The time of the viewer's part of a progressive JPEG (a window of 1920 x 1080 in the middle of
// the photo, and at its bottom), decoded from a stream of the part's own blocks, against libjpeg
// decoding the part from the file itself (which holds every block's coefficients), and of the
// thumbnail at 94 pixels from the DC scans against the whole scaled decode. Medians of several
// runs, in the process.
//   bench_progressive_part PHOTO.jpg
#include "platform/files/hostfile.h"
#include "platform/pictures/jpegprogressive.h"
#include "platform/pictures/jpegregion.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/rasterpicture.h"
#include "platform/pictures/regiondecode.h"

#include "bench/median.h"
#include <QBuffer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_progressive_part PHOTO.jpg\n");
        return 2;
    }
    const QByteArray path(argv[1]);
    const platform::HostFile file(path);
    const platform::PictureHeader header = platform::readPictureHeader(file);
    const platform::RasterSource source = platform::rasterSource(path, file, header);
    const QSize natural = header.size;
    std::printf("%s: %d x %d, %.1f MB\n", argv[1], natural.width(), natural.height(),
                file.size() / 1e6);
    const QRect parts[] = {
        QRect((natural.width() - 1920) / 2, (natural.height() - 1080) / 2, 1920, 1080),
        QRect(0, natural.height() - 1080, 1920, 1080)};
    const char* names[] = {"middle", "bottom"};
    for (int i = 0; i < 2; ++i) {
        const QRect part = parts[i];
        const double ours = bench::medianMs(5, [&] {
            QByteArray stream;
            QPoint origin;
            QSize size;
            {
                platform::jpeg::ProgressiveStream scans(file, part);
                stream = scans.stream();
                origin = scans.origin();
                size = scans.size();
            }
            QBuffer buffer(&stream);
            buffer.open(QIODevice::ReadOnly);
            (void)platform::decodeJpegRegion(buffer, size, part.translated(-origin), 0);
        });
        const double streamOnly = bench::medianMs(5, [&] {
            platform::jpeg::ProgressiveStream scans(file, part);
            (void)scans.stream();
        });
        const double libjpeg = bench::medianMs(3, [&] {
            QFile f(QString::fromLocal8Bit(path));
            f.open(QIODevice::ReadOnly);
            (void)platform::decodeJpegRegion(f, natural, part, 0);
        });
        std::printf("part at the %s: %.1f ms from its own blocks (%.1f ms of it reading the "
                    "scans), %.1f ms by libjpeg from the file\n",
                    names[i], ours, streamOnly, libjpeg);
    }
    const QSize thumb = platform::fitWithin(natural, QSize(94, 94));
    const double first =
        bench::medianMs(5, [&] { (void)platform::decodeFromFirstScans(file, source, thumb); });
    const double whole = bench::medianMs(3, [&] {
        QImageReader reader(QString::fromLocal8Bit(path), "jpeg");
        reader.setScaledSize(thumb);
        (void)reader.read();
    });
    std::printf("thumbnail at %d x %d: %.1f ms from the DC scans, %.1f ms from the whole file\n",
                thumb.width(), thumb.height(), first, whole);
    return 0;
}
