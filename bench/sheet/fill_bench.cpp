// The fill of the thumbnail sheet on a folder of big photos.
//   fill_bench --make FOLDER COUNT [--exif] [--progressive]
//                                    makes COUNT photo-like 4000 x 3000 JPEGs (about 4 MB each),
//                                    with a camera's 160 x 120 EXIF thumbnail when asked, written
//                                    progressive when asked
//   fill_bench --fill FOLDER [RUNS]  times MostraCartella from its call to the last thumbnail
//                                    shown (median of RUNS, default 5) and prints the peak
//                                    resident memory of the process, and what it holds after
//   fill_bench --make-shared-thumbnails FOLDER CACHE
//                                    makes the desktop's shared 128-pixel thumbnails of the
//                                    folder's JPEGs in CACHE/thumbnails/normal
//   fill_bench --make-small FOLDER COUNT
//                                    makes COUNT small 640 x 480 JPEGs, each a file of its own:
//                                    copies of 64 different ones, each with its number
//   fill_bench --probe FOLDER        how long the window takes to answer during a fill and
//                                    during a fast scroll through it, and how soon the
//                                    thumbnails scrolled to are drawn
#include "app/foto.h"
#include "app/globals.h"
#include "bench/sensor_noise.h"
#include "data/exif_writer.h"
#include "data/icc_writer.h"
#include "platform/accessibility/accessibility.h"
#include "platform/core/memory.h"
#include "platform/pictures/sharedthumbnail.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "sheet/thumbnailpixels.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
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

int make(const QString& folder, int count, bool exif, bool progressive, const QByteArray& icc) {
    QDir().mkpath(folder);
    std::vector<QFuture<bool>> jobs;
    for (int i = 0; i < count; ++i) {
        const QString file =
            folder + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        jobs.push_back(QtConcurrent::run([file, i, exif, progressive, icc] {
            const QImage picture = photo(i);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter w(&buffer, "jpeg");
            w.setQuality(92);
            w.setProgressiveScanWrite(progressive);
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
            if (!icc.isEmpty())
                bytes = imagefiles::withIccProfile(bytes, icc);
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        }));
    }
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}

// The thumbnails a file manager leaves in the desktop's shared cache for the JPEGs of a folder:
// 128 pixels ("normal"), with the keys that make them current.
int makeSharedThumbnails(const QString& folder, const QString& cache) {
    const QString into = cache + QStringLiteral("/thumbnails/normal");
    QDir().mkpath(into);
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    std::vector<QFuture<bool>> jobs;
    for (const QString& name : names)
        jobs.push_back(QtConcurrent::run([folder, into, name] {
            const QString path = QDir(folder).absoluteFilePath(name);
            const QByteArray uri = platform::thumbnailUri(QFile::encodeName(path));
            QImageReader reader(path);
            const QSize size = reader.size().scaled(128, 128, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            QImage thumbnail = reader.read();
            thumbnail.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
            thumbnail.setText(QStringLiteral("Thumb::MTime"),
                              QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
            return thumbnail.save(into + QLatin1Char('/') +
                                  QString::fromLatin1(platform::thumbnailFileName(uri)));
        }));
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}

// Small pictures as a phone's screenshots or a scanned archive holds them by the ten thousand:
// 64 different pictures, each file a copy of one of them with its number in a comment, so that
// every file is a file of its own on the disk and in the page cache, as in a real folder.
int makeSmall(const QString& folder, int count) {
    QDir().mkpath(folder);
    constexpr int distinct = 64;
    std::vector<QByteArray> sources;
    for (int i = 0; i < distinct; ++i) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!photo(i)
                 .scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .save(&buffer, "jpeg", 90))
            return 1;
        sources.push_back(bytes);
    }
    for (int i = 0; i < count; ++i) {
        const QString file = folder + QStringLiteral("/pic%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        // A comment segment (FF FE, its length, the text) right after the start of the image.
        const QByteArray text = "picture " + QByteArray::number(i);
        QByteArray comment("\xFF\xFE", 2);
        comment += char((text.size() + 2) >> 8);
        comment += char((text.size() + 2) & 0xFF);
        comment += text;
        const QByteArray& source = sources[static_cast<std::size_t>(i % distinct)];
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(source.left(2) + comment + source.mid(2)) != source.size() + comment.size())
            return 1;
    }
    return 0;
}

// Posts a stamped event to the GUI thread every few milliseconds from a thread of its own; the
// GUI thread notes how long each waited to be handled: how long the window takes to answer.
class AnswerProbe final : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    struct Stamp final : QEvent {
        explicit Stamp(Clock::time_point t)
            : QEvent(QEvent::User)
            , sent(t) {}
        Clock::time_point sent;
    };

    AnswerProbe() {
        thread_ = QThread::create([this] {
            while (!stop_.load()) {
                QCoreApplication::postEvent(this, new Stamp(Clock::now()));
                QThread::msleep(5);
            }
        });
        thread_->start();
    }
    ~AnswerProbe() override {
        stop_ = true;
        thread_->wait();
        delete thread_;
        QCoreApplication::removePostedEvents(this);
    }
    struct Wait {
        double sentMs; ///< from the start of the series
        double waitedMs;
    };
    // Starts a new series of measures; returns the one before.
    std::vector<Wait> restart() {
        start_ = Clock::now();
        return std::exchange(waits_, {});
    }

    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        const Clock::time_point sent = static_cast<Stamp*>(e)->sent;
        const auto ms = [](Clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        waits_.push_back({ms(sent - start_), ms(Clock::now() - sent)});
        return true;
    }

private:
    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    Clock::time_point start_ = Clock::now();
    std::vector<Wait> waits_;
};

void printWaits(const char* what, std::vector<AnswerProbe::Wait> waits, double fromMs = 0) {
    std::erase_if(waits, [fromMs](const AnswerProbe::Wait& w) { return w.sentMs < fromMs; });
    if (waits.empty()) {
        std::printf("%s: no answer measured\n", what);
        return;
    }
    const auto worst = std::max_element(waits.begin(), waits.end(),
                                        [](const AnswerProbe::Wait& a, const AnswerProbe::Wait& b) {
                                            return a.waitedMs < b.waitedMs;
                                        });
    std::vector<double> sorted;
    for (const AnswerProbe::Wait& w : waits)
        sorted.push_back(w.waitedMs);
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s: window answers within %.1f ms at worst (asked %.0f ms in), %.1f ms for 99 %%"
                " (%zu probes)\n",
                what, worst->waitedMs, worst->sentMs, sorted[sorted.size() * 99 / 100],
                waits.size());
}

// The thumbnails that can be seen whose pixels were given back and are not drawn yet.
int undrawnInSight(vistolo::Foto& foto) {
    const float top = -foto.Picture1.top();
    const float bottom = top + foto.Frame1.scaleHeight();
    // The rows follow the thumbnails' order: the first in sight is found by halving.
    std::int32_t lo = 1;
    std::int32_t hi = foto.File1.listCount();
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const platform::Image& t = foto.Foto1(mid);
        if (t.top() + t.height() <= top)
            lo = mid + 1;
        else
            hi = mid;
    }
    int undrawn = 0;
    for (std::int32_t k = lo; foto.Foto1.exists(k); ++k) {
        const platform::Image& t = foto.Foto1(k);
        if (t.top() + t.height() <= top)
            continue;
        if (t.top() >= bottom)
            break;
        if (t.picture() && t.picture()->displayReleased())
            ++undrawn;
    }
    return undrawn;
}

// The resident memory of the process now, from the kernel's account of it.
double residentMB() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20)
                             : -1;
}

// The main window, shown, on a drive C: that is the folder.
std::unique_ptr<vistolo::Foto> windowOn(const QString& folder) {
    qputenv("VISTOLO_DRIVES", "C=" + QDir(folder).absolutePath().toUtf8());
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    auto foto = std::make_unique<vistolo::Foto>();
    program::connectFoto(*foto);
    foto->show();
    QCoreApplication::processEvents();
    return foto;
}

int probe(const QString& folder) {
    const std::unique_ptr<vistolo::Foto> window = windowOn(folder);
    vistolo::Foto& foto = *window;
    AnswerProbe answers;
    QElapsedTimer t;
    // When the first thumbnail is shown: before it, the folder is listed (and the thumbnails of
    // a fill before are removed) in one step.
    double firstShownMs = -1;
    const platform::Picture* before = nullptr; // the first thumbnail's picture of a fill before
    QTimer firstShown;
    QObject::connect(&firstShown, &QTimer::timeout, [&] {
        if (firstShownMs < 0 && foto.Foto1.exists(1) && foto.Foto1(1).visible() == platform::True &&
            foto.Foto1(1).picture().get() != before)
            firstShownMs = t.nsecsElapsed() / 1e6;
    });
    firstShown.start(0);
    for (const char* fill : {"the fill", "the fill again"}) {
        before = foto.Foto1.exists(1) ? foto.Foto1(1).picture().get() : nullptr;
        firstShownMs = -1;
        answers.restart();
        t.start();
        vistolo::MostraCartella(QStringLiteral("C:\\"));
        std::printf("%s of %d files: %.3f s, the first thumbnail shown after %.1f ms\n", fill,
                    foto.File1.listCount(), t.nsecsElapsed() / 1e9, firstShownMs);
        const std::vector<AnswerProbe::Wait> waits = answers.restart();
        printWaits(qPrintable(QStringLiteral("during %1").arg(QLatin1String(fill))), waits);
        printWaits(qPrintable(QStringLiteral("  from the first thumbnail on")), waits,
                   firstShownMs);
    }
    firstShown.stop();

    // A fast scroll: the thumb dragged from the top to the bottom in 300 steps, one a frame
    // (16 ms), as a hand throws it, and back up in 60. A watch every millisecond notes how soon
    // after each step what can be seen is drawn with its pixels.
    const std::int32_t max = foto.VScroll1.max();
    std::vector<double> toDrawn;
    const auto scroll = [&](int count, std::int32_t from, std::int32_t to) {
        QEventLoop loop;
        QTimer frames;
        QTimer watch;
        QElapsedTimer sinceStep;
        bool drawn = true;
        int step = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!drawn && undrawnInSight(foto) == 0) {
                drawn = true;
                toDrawn.push_back(sinceStep.nsecsElapsed() / 1e6);
            }
        });
        QObject::connect(&frames, &QTimer::timeout, [&] {
            if (!drawn && undrawnInSight(foto) > 0)
                toDrawn.push_back(1e9); // not drawn before the next step
            if (step == count) {
                loop.quit();
                return;
            }
            ++step;
            foto.VScroll1.setValue(
                from + static_cast<std::int32_t>(static_cast<qint64>(to - from) * step / count));
            sinceStep.start();
            drawn = undrawnInSight(foto) == 0;
            if (drawn)
                toDrawn.push_back(0);
        });
        frames.start(16);
        watch.start(1);
        loop.exec();
    };
    scroll(300, 0, max);
    scroll(60, max, 0);
    printWaits("during a fast scroll", answers.restart());
    std::sort(toDrawn.begin(), toDrawn.end());
    const auto drawnWithin = [&](double ms) {
        return std::count_if(toDrawn.begin(), toDrawn.end(), [ms](double d) { return d <= ms; });
    };
    std::printf("after a step of the scroll, what can be seen is drawn: at once at %td, within"
                " 16 ms at %td, within 33 ms at %td, before the next step at %td of %zu steps;"
                " median %.1f ms\n",
                drawnWithin(0), drawnWithin(16), drawnWithin(33), drawnWithin(1e8), toDrawn.size(),
                toDrawn[toDrawn.size() / 2]);
    // Stops in the middle: how long until what can be seen is drawn.
    foto.VScroll1.setValue(max / 2);
    QElapsedTimer drawn;
    drawn.start();
    while (undrawnInSight(foto) > 0 && drawn.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("a jump to the middle is drawn within %.1f ms\n", drawn.nsecsElapsed() / 1e6);
    std::printf("display images held: %.0f MB (budget %.0f MB)\n",
                static_cast<double>(vistolo::thumbnailpixels::held()) / (1 << 20),
                static_cast<double>(vistolo::DisplayImageBudget) / (1 << 20));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

// The processor time the calling thread has used, user and system.
double guiThreadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int fill(const QString& folder, int runs) {
    const std::unique_ptr<vistolo::Foto> window = windowOn(folder);
    vistolo::Foto& foto = *window;
    std::vector<double> seconds;
    std::int32_t shown = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        const double cpuBefore = guiThreadSeconds();
        t.start();
        vistolo::MostraCartella(QStringLiteral("C:\\"));
        seconds.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        // The GUI thread's own work, which the other processes of a shared machine change less
        // than the wall clock: the first run places the thumbnails, each later one also removes
        // those of the run before.
        std::printf("run %d: %.3f s, of which the GUI thread worked %.3f s\n", run + 1,
                    seconds.back(), guiThreadSeconds() - cpuBefore);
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
    std::printf("resident memory after the fill: %.0f MB\n", residentMB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does at its start.
    platform::giveBigBlocksBack();
    QApplication app(argc, argv);
    platform::accessibility::install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--make")) {
        // --icc FILE embeds that profile in every photo.
        QByteArray icc;
        if (const qsizetype at = args.indexOf(QStringLiteral("--icc"));
            at > 0 && at + 1 < args.size()) {
            QFile profile(args.at(at + 1));
            if (!profile.open(QIODevice::ReadOnly))
                return 2;
            icc = profile.readAll();
        }
        return make(args.at(2), args.at(3).toInt(), args.contains(QStringLiteral("--exif")),
                    args.contains(QStringLiteral("--progressive")), icc);
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("--fill"))
        return fill(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5);
    if (args.size() >= 4 && args.at(1) == QLatin1String("--make-shared-thumbnails"))
        return makeSharedThumbnails(args.at(2), args.at(3));
    if (args.size() >= 4 && args.at(1) == QLatin1String("--make-small"))
        return makeSmall(args.at(2), args.at(3).toInt());
    if (args.size() >= 3 && args.at(1) == QLatin1String("--probe"))
        return probe(args.at(2));
    std::fprintf(stderr,
                 "usage: fill_bench --make FOLDER COUNT [--exif] [--progressive] [--icc FILE] |"
                 " --fill FOLDER [RUNS] |"
                 " --make-small FOLDER COUNT | --probe FOLDER\n");
    return 2;
}
