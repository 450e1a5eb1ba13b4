// The fill of the thumbnail sheet on a folder of big photos.
//   fill_bench --make FOLDER COUNT [--exif]
//                                    makes COUNT photo-like 4000 x 3000 JPEGs (about 4 MB each),
//                                    with a camera's 160 x 120 EXIF thumbnail when asked
//   fill_bench --fill FOLDER [RUNS]  times MostraCartella from its call to the last thumbnail
//                                    shown (median of RUNS, default 5) and prints the peak
//                                    resident memory of the process
#include "app/foto.h"
#include "app/globals.h"
#include "bench/sensor_noise.h"
#include "data/exif_writer.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Something like a photo: soft light, shapes, and sensor noise, so that the JPEG is as big and
// as slow to decode as a camera's.
QImage photo(int seed) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(static_cast<quint32>(seed));
    {
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, 3000);
        sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 160, 90));
        p.fillRect(img.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 60; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(256), rng.bounded(256),
                                       120 + rng.bounded(136)));
            p.drawEllipse(QPointF(rng.bounded(4000), rng.bounded(3000)), 50 + rng.bounded(600),
                          50 + rng.bounded(400));
        }
    }
    bench::addSensorNoise(img, seed, 29);
    return img;
}

int make(const QString& folder, int count, bool exif) {
    QDir().mkpath(folder);
    std::vector<QFuture<bool>> jobs;
    for (int i = 0; i < count; ++i) {
        const QString file =
            folder + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        jobs.push_back(QtConcurrent::run([file, i, exif] {
            const QImage picture = photo(i);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter w(&buffer, "jpeg");
            w.setQuality(92);
            if (!w.write(picture))
                return false;
            if (exif) {
                QByteArray small;
                QBuffer smallBuffer(&small);
                smallBuffer.open(QIODevice::WriteOnly);
                picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(&smallBuffer, "jpeg", 85);
                bytes = imagefiles::withExif(bytes, 1, small);
            }
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        }));
    }
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}

int fill(const QString& folder, int runs) {
    qputenv("VISTOLO_DRIVES", "C=" + QDir(folder).absolutePath().toUtf8());
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show();
    QCoreApplication::processEvents();
    std::vector<double> seconds;
    std::int32_t shown = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        vistolo::MostraCartella(QStringLiteral("C:\\"));
        seconds.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        shown = 0;
        for (std::int32_t k = 1; foto.Foto1.exists(k); ++k)
            shown += foto.Foto1(k).picture() ? 1 : 0;
    }
    std::sort(seconds.begin(), seconds.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "fill of %d files (%d with a picture): median %.3f s of %d runs (min %.3f, max %.3f)\n",
        foto.File1.listCount(), shown, seconds[seconds.size() / 2], runs, seconds.front(),
        seconds.back());
    std::printf("peak resident memory: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--make"))
        return make(args.at(2), args.at(3).toInt(), args.contains(QStringLiteral("--exif")));
    if (args.size() >= 3 && args.at(1) == QLatin1String("--fill"))
        return fill(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5);
    std::fprintf(stderr, "usage: fill_bench --make FOLDER COUNT [--exif] | --fill FOLDER [RUNS]\n");
    return 2;
}
