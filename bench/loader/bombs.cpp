// bench_bombs [FOLDER] [COUNT]: makes a folder of COUNT (default 15) small files of every format
// that each claim a picture of 14,000 x 14,000 (the hostile-folder suite's bombs), loads them
// all as thumbnails at once on one worker per core, as the sheet's fill does, and prints the
// peak resident memory of the process and the most the decode budget held.
#include "tests/platform/pictures/bombs.h"

#include "platform/core/error.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/pictureloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThreadPool>

#include <atomic>
#include <cstdio>

namespace {

// Writes the bombs to disk, loads them through a thread pool, and compares the process's memory
// before and after with what the decode budget recorded. statusKb supplies the memory figures by
// finding one field's line in /proc/self/status. The starting figure is read once the files are
// written, and the peaks only after waitForDone, when no worker is still decoding. Workers share
// just two atomic counters.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   20480 kB" loses its field name, is trimmed and split at the space,
    // which leaves 20480. The colon belongs in the field passed in, or it would stay in front of
    // the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    // A missing field gives -1, which main's division by 1024 prints as 0 MB.
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/vistolo-bombs");
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    QDir().mkpath(folder);
    QList<QByteArray> paths;
    qint64 bytes = 0;
    for (const picture_fixtures::Bomb& bomb : picture_fixtures::bombs())
        for (int i = 0; i < count; ++i) {
            // The two-digit prefix keeps the copies of one format apart, as in 00- and 01- before
            // the same file name.
            const QString path = folder + QStringLiteral("/%1-%2")
                                              .arg(i, 2, 10, QLatin1Char('0'))
                                              .arg(QLatin1String(bomb.fileName));
            QFile f(path);
            // A short write also ends the run, since a truncated bomb would no longer test the
            // same claim.
            if (!f.open(QIODevice::WriteOnly) || f.write(bomb.bytes) != bomb.bytes.size())
                return 1;
            paths << QFile::encodeName(path);
            bytes += bomb.bytes.size();
        }
    std::printf("folder: %s (%lld files, %lld bytes in all)\n", qPrintable(folder),
                static_cast<long long>(paths.size()), static_cast<long long>(bytes));
    const qint64 startKb = statusKb("VmRSS:");

    std::atomic<int> shown{0};
    std::atomic<int> refused{0};
    QElapsedTimer timer;
    timer.start();
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    // Each task has its own copy of the path and reaches the counters by reference; they outlive
    // the tasks because main waits for the pool.
    for (const QByteArray& path : paths)
        pool.start([&, path] {
            // The error must be caught inside the task, as an exception leaving a pool thread
            // would end the process. A null picture without an error adds to neither counter, so
            // the two need not sum to the number of files.
            try {
                const platform::PictureRef picture = platform::loadPictureFromHost(path, 3);
                if (picture)
                    ++shown;
            } catch (const platform::Error&) {
                ++refused;
            }
        });
    pool.waitForDone();
    std::printf("loaded as thumbnails on %d workers in %.3f s: %d shown, %d refused\n",
                pool.maxThreadCount(), timer.nsecsElapsed() / 1e9, shown.load(), refused.load());
    std::printf("resident memory before the loads: %lld MB\n",
                static_cast<long long>(startKb / 1024));
    std::printf("decode budget: %lld MB, most held at once: %.1f MB\n",
                static_cast<long long>(platform::decodebudget::BudgetBytes >> 20),
                platform::decodebudget::peakBytesHeld() / 1048576.0);
    // VmHWM is the highest resident size since the process started, so it also covers start-up and
    // the writing of the folder.
    std::printf("peak resident memory: %lld MB (target under 300)\n",
                static_cast<long long>(statusKb("VmHWM:") / 1024));
    return 0;
}
