// Makes the viewer benchmark's photos: viewer_photos ROOT makes, where they are missing,
// ROOT/s12, ROOT/s48 and ROOT/s100 (or those named after ROOT), each of 13 photo-like JPEGs
// (p00.jpg ... p12.jpg) of 12, 48 and 100 megapixels, marked as bench/viewer/marks.h says.
#include "bench/sensor_noise.h"
#include "bench/viewer/marks.h"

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
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_photos ROOT [FOLDER...]\n");
        return 2;
    }
    // The folders named (s12, s48, s100), or all of them.
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    QImageReader::setAllocationLimit(2048);
    // A 100 MP photo is 400 MB while it is made: a few at a time.
    QThreadPool::globalInstance()->setMaxThreadCount(4);
    std::vector<QFuture<bool>> jobs;
    for (const SizeOfPhotos& s : Sizes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(s.folder)))
            continue;
        const QString folder = QString::fromLocal8Bit(argv[1]) + '/' + s.folder;
        QDir().mkpath(folder);
        for (int i = 0; i < PhotosPerSize; ++i) {
            const QString file =
                folder + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            if (QFileInfo::exists(file))
                continue;
            const QSize size = s.size;
            jobs.push_back(QtConcurrent::run([file, i, size] {
                // Written under a temporary name: an interrupted run leaves no half photo.
                QImageWriter w(file + QStringLiteral(".part"), "jpeg");
                w.setQuality(90);
                return w.write(photo(i, size)) &&
                       QFile::rename(file + QStringLiteral(".part"), file);
            }));
        }
    }
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}
