// The folder tree and the sheet on a slow file system (bench/tree/share.sh mounts one): how soon
// a drive click's tree is filled, the longest the window does not answer meanwhile, how soon the
// first screen of a folder of photos is shown, and how many file-system calls the GUI thread
// makes during those clicks (read from the file system's own log of calls by thread).
//
//   share_bench --make FOLDER     makes the fixture: FOLDER/drive, 200 folders each with one of
//                                 its own; FOLDER/album, 300 photos
//   share_bench --run FOLDER LOG  one run on FOLDER (the mounted fixture); LOG is the log of the
//                                 file system's calls; prints one line of figures
#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/controls/dialogs.h"
#include "program/foto_events.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {

constexpr int Folders = 200;
constexpr int Photos = 300;
constexpr int DistinctPhotos = 30;

class NoBoxes final : public platform::DialogService {
public:
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    int messageBox(const QString&, int, const QString&) override { return platform::mb::Cancel; }
};

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int make(const QString& root) {
    for (int i = 0; i < Folders; ++i)
        QDir().mkpath(root + QStringLiteral("/drive/d%1/x").arg(i, 3, 10, QLatin1Char('0')));
    QDir().mkpath(root + QStringLiteral("/album"));
    for (int i = 0; i < DistinctPhotos; ++i) {
        const QString file =
            root + QStringLiteral("/album/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (QFile::exists(file))
            continue;
        // Something like a photo: soft light and shapes, 3 megapixels.
        QImage img(2000, 1500, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, 1500);
        sky.setColorAt(0, QColor::fromHsv(i * 12 % 360, 120, 230));
        sky.setColorAt(1, QColor::fromHsv((i * 12 + 90) % 360, 180, 90));
        p.fillRect(img.rect(), sky);
        for (int k = 0; k < 40; ++k) {
            p.setBrush(QColor::fromHsv((i * 37 + k * 53) % 360, 160, 60 + k * 4));
            p.drawEllipse(QPoint((k * 389 + i * 71) % 2000, (k * 211 + i * 53) % 1500), 40 + k * 5,
                          30 + k * 3);
        }
        p.end();
        img.save(file, "JPEG", 88);
    }
    for (int i = DistinctPhotos; i < Photos; ++i) {
        const QString link =
            root + QStringLiteral("/album/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        const QString source =
            root +
            QStringLiteral("/album/p%1.jpg").arg(i % DistinctPhotos, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(link) &&
            ::link(QFile::encodeName(source).constData(), QFile::encodeName(link).constData()) != 0)
            return 1;
    }
    return 0;
}

// The calls the log holds of a thread between two moments.
int callsOf(const QString& log, int thread, qint64 fromNs, qint64 toNs, int* all) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int mine = 0;
    *all = 0;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().split(' ');
        if (parts.size() < 3)
            continue;
        const qint64 at = parts[1].toLongLong();
        if (at < fromNs || at > toNs)
            continue;
        ++*all;
        mine += parts[0].toInt() == thread ? 1 : 0;
    }
    return mine;
}

int run(const QString& root, const QString& log) {
    // A: holds the 200 folders, which the start does not load; C: the photos.
    qputenv("VISTOLO_DRIVES", (QStringLiteral("A=") + root + QStringLiteral("/drive;C=") + root +
                               QStringLiteral("/album|FOTO"))
                                  .toUtf8());
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    QElapsedTimer clock;
    clock.start();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show();
    const double startMs = clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();

    // The window's answer: the longest time between two turns of a timer due every millisecond.
    qint64 last = clock.nsecsElapsed();
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });

    // The drive click: its load and its (empty) sheet.
    const int before = foto.TreeView1.nodeCount();
    tick.start();
    last = clock.nsecsElapsed();
    const qint64 driveFrom = monotonicNs();
    qint64 t0 = clock.nsecsElapsed();
    foto.TreeView1.node(3).setSelected(platform::True);
    foto.TreeView1.raiseNodeClick(3);
    const double driveMs = (clock.nsecsElapsed() - t0) / 1e6;
    const qint64 driveTo = monotonicNs();
    const int added = foto.TreeView1.nodeCount() - before;

    // The photos' click: until the first thumbnail below the first screen is placed, or the
    // fill ends.
    double screenMs = -1;
    QTimer watch;
    const float screen = foto.Frame1.scaleHeight();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (std::int32_t k = 1; screenMs < 0 && foto.Foto1.exists(k); ++k)
            if (foto.Foto1(k).visible() == platform::True && foto.Foto1(k).top() >= screen)
                screenMs = (clock.nsecsElapsed() - t0) / 1e6;
    });
    const qint64 photosFrom = monotonicNs();
    t0 = clock.nsecsElapsed();
    watch.start(0);
    foto.TreeView1.node(4).setSelected(platform::True);
    foto.TreeView1.raiseNodeClick(4);
    if (screenMs < 0)
        screenMs = (clock.nsecsElapsed() - t0) / 1e6;
    const qint64 photosTo = monotonicNs();
    tick.stop();
    const qint64 end = clock.nsecsElapsed();
    longestGap = std::max(longestGap, end - last);

    int allDrive = 0;
    int allPhotos = 0;
    const int guiDrive = callsOf(log, ::getpid(), driveFrom, driveTo, &allDrive);
    const int guiPhotos = callsOf(log, ::getpid(), photosFrom, photosTo, &allPhotos);
    std::printf("start=%.0f drive=%.0f added=%d gap=%.1f screen=%.0f shown=%d gui_drive=%d "
                "all_drive=%d gui_photos=%d all_photos=%d\n",
                startMs, driveMs, added, longestGap / 1e6, screenMs, foto.File1.listCount(),
                guiDrive, allDrive, guiPhotos, allPhotos);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && QByteArray(argv[1]) == "--make") {
        QGuiApplication app(argc, argv);
        return make(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 4 || QByteArray(argv[1]) != "--run") {
        std::fprintf(stderr, "usage: %s --make FOLDER | --run FOLDER LOG\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    NoBoxes boxes;
    platform::setDialogService(&boxes);
    return run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
}
