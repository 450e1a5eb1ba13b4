// Makes the viewer benchmark's photos: viewer_photos ROOT makes, where they are missing,
// ROOT/s12, ROOT/s48, ROOT/s100 and ROOT/p48 (or those named after ROOT), each of 13 photo-like
// JPEGs (p00.jpg ... p12.jpg) of 12, 48 and 100 megapixels, and of 48 written progressive, marked
// as bench/viewer/marks.h says.
// viewer_photos --launch ROOT makes instead two photos in each: baseline.jpg (photo 0) and
// progressive.jpg (photo 1), a progressive JPEG.
// ROOT/a48 is made only with --icc FILE (first): its photos carry that colour profile, their
// numbers as they stand (the profile's colours, which a colour-managed viewer converts).
#include "bench/sensor_noise.h"
#include "bench/viewer/marks.h"
#include "data/icc_writer.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <cstdio>
#include <vector>

namespace {

using namespace viewer_bench;

// Something like a photo (soft light, shapes, sensor noise) with its mark: a square of its own
// colour, a fifth of its height, and the checked patch in the middle of it.
QImage photo(int i, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    if (img.isNull())
        return img;
    QRandomGenerator rng(static_cast<quint32>(i + 1));
    {
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 60, 200));
        sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 80, 90));
        p.fillRect(img.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 60; ++k) {
            // Pale enough (saturation under 120) never to be taken for a mark.
            p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(120), rng.bounded(256),
                                       120 + rng.bounded(136)));
            p.drawEllipse(QPointF(rng.bounded(size.width()), rng.bounded(size.height())),
                          size.width() / 80 + rng.bounded(size.width() / 7),
                          size.height() / 80 + rng.bounded(size.height() / 7));
        }
        const int side = size.height() / 5;
        p.fillRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side),
                   markOf(i));
    }
    bench::addSensorNoise(img, i, 17);
    const int x0 = (size.width() - DetailSide) / 2;
    const int y0 = (size.height() - DetailSide) / 2;
    for (int y = 0; y < DetailSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y0 + y));
        for (int x = 0; x < DetailSide; ++x)
            line[x0 + x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QByteArray icc;
    int first = 1;
    if (argc >= 3 && QByteArray(argv[1]) == "--icc") {
        QFile profile(QString::fromLocal8Bit(argv[2]));
        if (!profile.open(QIODevice::ReadOnly))
            return 2;
        icc = profile.readAll();
        first = 3;
    }
    const bool launch = argc > first && QByteArray(argv[first]) == "--launch";
    if (launch)
        ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: viewer_photos [--icc FILE] [--launch] ROOT [FOLDER...]\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[first]);
    // The folders named (s12, s48, s100, p48), or all of them.
    QStringList only;
    for (int i = first + 1; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    QImageReader::setAllocationLimit(2048);
    // A 100 MP photo is 400 MB while it is made: a few at a time.
    QThreadPool::globalInstance()->setMaxThreadCount(4);
    struct Made {
        QString file;
        int photo;
        QSize size;
        bool progressive;
        bool profiled;
    };
    std::vector<Made> wanted;
    for (const SizeOfPhotos& s : Sizes) {
        if ((!only.isEmpty() && !only.contains(QLatin1String(s.folder))) ||
            (s.profiled && icc.isEmpty()))
            continue;
        const QString folder = root + '/' + s.folder;
        QDir().mkpath(folder);
        if (launch) {
            if (s.progressive || s.profiled)
                continue; // the launch has a progressive photo of each size already
            wanted.push_back({folder + QStringLiteral("/baseline.jpg"), 0, s.size, false, false});
            wanted.push_back({folder + QStringLiteral("/progressive.jpg"), 1, s.size, true, false});
            continue;
        }
        for (int i = 0; i < PhotosPerSize; ++i)
            wanted.push_back({folder + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                              i, s.size, s.progressive, s.profiled});
    }
    std::vector<QFuture<bool>> jobs;
    for (const Made& m : wanted) {
        if (QFileInfo::exists(m.file))
            continue;
        jobs.push_back(QtConcurrent::run([m, icc] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter w(&buffer, "jpeg");
            w.setQuality(90);
            w.setProgressiveScanWrite(m.progressive);
            if (!w.write(photo(m.photo, m.size)))
                return false;
            if (m.profiled)
                bytes = imagefiles::withIccProfile(bytes, icc);
            // Written under a temporary name: an interrupted run leaves no half photo.
            QFile out(m.file + QStringLiteral(".part"));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
            out.close();
            return QFile::rename(out.fileName(), m.file);
        }));
    }
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}
