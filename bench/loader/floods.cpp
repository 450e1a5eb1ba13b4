// bench_floods [COUNT] [RUNS] [NAME]: writes the floods (files repeating a segment, an extension, a
// directory entry or a record COUNT times, by default a million, around a small picture) into a
// temporary folder, loads each as a thumbnail RUNS times (default 3) as the sheet's fill does,
// and prints a table: the file's size, the median time of its load, that time for each MB of
// the file (the target: under 100 ms), and what the loader made of it. NAME keeps only the floods
// whose names hold it.
#include "tests/platform/pictures/floods.h"

#include "platform/core/error.h"
#include "platform/pictures/pictureloader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--write") {
        const QString into = QString::fromLocal8Bit(argv[2]);
        for (const picture_fixtures::Flood& flood :
             picture_fixtures::floods(argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000000)) {
            QFile f(into + QLatin1Char('/') + QLatin1String(flood.fileName));
            if (!f.open(QIODevice::WriteOnly) || f.write(flood.bytes) != flood.bytes.size())
                return 1;
        }
        return 0;
    }
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("%-38s %10s %10s %10s  %s\n", "file", "bytes", "ms", "ms a MB", "outcome");
    for (const picture_fixtures::Flood& flood : picture_fixtures::floods(count)) {
        if (!QByteArray(flood.name).contains(only))
            continue;
        const QString path = folder.filePath(QLatin1String(flood.fileName));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(flood.bytes) != flood.bytes.size())
            return 1;
        f.close();
        std::vector<double> times;
        QByteArray outcome;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            try {
                const platform::PictureRef picture =
                    platform::loadPictureFromHost(QFile::encodeName(path));
                const QSize size = picture ? picture->naturalPixels() : QSize();
                outcome = "shown " + QByteArray::number(size.width()) + " x " +
                          QByteArray::number(size.height());
            } catch (const platform::Error& e) {
                outcome = "refused (" + QByteArray::number(e.number()) + ")";
            }
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        const double ms = times[times.size() / 2];
        const double mb = flood.bytes.size() / 1048576.0;
        std::printf("%-38s %10lld %10.2f %10.2f  %s\n", flood.name,
                    static_cast<long long>(flood.bytes.size()), ms, ms / mb, outcome.constData());
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
