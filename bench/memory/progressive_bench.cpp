// The memory of a fill on a folder of big progressive JPEGs, whose decodes go through libjpeg's
// buffer of every block's coefficients (about 150 MB for 50 megapixels).
//   progressive_bench --make FOLDER COUNT [--baseline]
//                                           makes COUNT progressive 8660 x 5774 JPEGs (50 MP), or
//                                           baseline ones of the same pictures
//   progressive_bench --fill FOLDER [--plain]
//                                           fills the sheet with the folder as the program does
//                                           and prints the peak resident memory and the resident
//                                           memory once the fill has ended; --plain leaves the C
//                                           library's heaps as they are by default
#include "app/foto.h"
#include "app/globals.h"
#include "bench/sensor_noise.h"
#include "platform/accessibility/accessibility.h"
#include "platform/core/memory.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <memory>

namespace {

int make(const QString& folder, int count, bool progressive) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage img(8660, 5774, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient light(0, 0, img.width(), img.height());
        light.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
        light.setColorAt(1, QColor::fromHsv((i * 91) % 360, 160, 80));
        p.fillRect(img.rect(), light);
        p.end();
        bench::addSensorNoise(img, i, 24);
        QImageWriter writer(
            QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        writer.setFormat("jpeg");
        writer.setQuality(85);
        writer.setProgressiveScanWrite(progressive);
        if (!writer.write(img)) {
            std::fprintf(stderr, "cannot write: %s\n", qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}

// A line of /proc/self/status in megabytes (VmHWM: the peak, VmRSS: now).
double statusMegabytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

int fill(const QString& folder) {
    qputenv("VISTOLO_DRIVES", "C=" + QDir(folder).absolutePath().toUtf8());
    vistolo::resetSharedState();
    auto foto = std::make_unique<vistolo::Foto>();
    program::connectFoto(*foto);
    foto->show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    vistolo::MostraCartella(QStringLiteral("C:\\"));
    const double seconds = t.nsecsElapsed() / 1e9;
    // What runs after the fill (the last paints, the workers going idle) settles first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("fill of %d files: %.2f s\n", foto->File1.listCount(), seconds);
    std::printf("peak resident memory: %.0f MB\n", statusMegabytes("VmHWM:"));
    std::printf("resident memory after the fill: %.0f MB\n", statusMegabytes("VmRSS:"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool plain = false;
    for (int i = 1; i < argc; ++i)
        plain = plain || qstrcmp(argv[i], "--plain") == 0;
    if (!plain)
        platform::giveBigBlocksBack();
    QApplication app(argc, argv);
    platform::accessibility::install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--make"))
        return make(args.at(2), args.at(3).toInt(), !args.contains(QStringLiteral("--baseline")));
    if (args.size() >= 3 && args.at(1) == QLatin1String("--fill"))
        return fill(args.at(2));
    std::fprintf(stderr,
                 "usage: progressive_bench --make FOLDER COUNT [--baseline] | --fill FOLDER\n");
    return 2;
}
