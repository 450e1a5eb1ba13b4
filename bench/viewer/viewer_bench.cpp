// The viewer stepping through a folder of big photos.
//   viewer_bench --make FOLDER   makes 50 photo-like JPEGs of 4000 x 3000 (a00.jpg ... a49.jpg)
//                                and 10 of 8000 x 6000 (b00.jpg ... b09.jpg); the middle of each
//                                is a square of its own colour, so that a screen grab tells
//                                which picture is shown
//   viewer_bench --run FOLDER    fills the sheet with the folder, then prints:
//     - the first opening: from the click on a thumbnail to the picture painted in the viewer;
//     - the time from a click in the viewer to the new picture painted, median and 95th
//       percentile over 40 steps at two steps a second, for the 12 MP and the 48 MP photos;
//     - stepping at ten clicks a second: how many steps showed a wrong picture on the screen
//       just before the next click, and how many showed the picture's own pixels by then;
//     - the peak resident memory up to there;
//     - side by side, a plain full decode of the same photos with QImageReader, which is what
//       each step would cost a viewer that neither decodes ahead nor decodes only the part
//       the window shows.
#include "app/foto.h"
#include "app/globals.h"
#include "bench/sensor_noise.h"
#include "platform/accessibility/accessibility.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/decodelimits.h"
#include "platform/pictures/naturalview.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "tree/tree_state.h"
#include "viewer/zoom.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Small = 50;
constexpr int Big = 10;

// The colour of the middle square of picture i (0-based over the folder): hues 97 degrees
// apart from one picture to the next, so that a neighbour never looks alike.
QColor markOf(int i) {
    return QColor::fromHsv(i * 97 % 360, 255, 230);
}

// Something like a photo (soft light, shapes, sensor noise) with a square of its own colour in
// its middle, a fifth of its height.
QImage photo(int i, QSize size) {
    QImage img(size, QImage::Format_RGB32);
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
    return img;
}

QString fileOf(const QString& folder, int i) {
    return i < Small ? folder + QStringLiteral("/a%1.jpg").arg(i, 2, 10, QLatin1Char('0'))
                     : folder + QStringLiteral("/b%1.jpg").arg(i - Small, 2, 10, QLatin1Char('0'));
}

int make(const QString& folder) {
    QDir().mkpath(folder);
    QImageReader::setAllocationLimit(1024);
    std::vector<QFuture<bool>> jobs;
    for (int i = 0; i < Small + Big; ++i) {
        const QString file = fileOf(folder, i);
        if (QFileInfo::exists(file))
            continue;
        const QSize size = i < Small ? QSize(4000, 3000) : QSize(8000, 6000);
        jobs.push_back(QtConcurrent::run([file, i, size] {
            QImageWriter w(file, "jpeg");
            w.setQuality(90);
            return w.write(photo(i, size));
        }));
    }
    for (auto& j : jobs)
        if (!j.result())
            return 1;
    return 0;
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1,
                           static_cast<std::size_t>(q * double(ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95)};
}

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class Bench {
public:
    explicit Bench(const QString& folder)
        : folder_(folder) {}

    int run() {
        qputenv("VISTOLO_DRIVES", "C=" + QDir(folder_).absolutePath().toUtf8());
        vistolo::resetSharedState();
        vistolo::resetTreeState();
        vistolo::Foto foto;
        foto_ = &foto;
        program::connectFoto(foto);
        foto.show();
        QCoreApplication::processEvents();
        vistolo::PercorsoCorrente = QStringLiteral("C:\\");
        QElapsedTimer fill;
        fill.start();
        vistolo::MostraCartella(vistolo::PercorsoCorrente);
        const int n = foto.File1.listCount();
        std::printf("folder: %d files; sheet filled in %.2f s; screen %dx%d\n", n,
                    double(fill.elapsed()) / 1000.0, foto.widget()->screen()->geometry().width(),
                    foto.widget()->screen()->geometry().height());
        if (n != Small + Big) {
            std::fprintf(stderr, "expected %d pictures (run --make first)\n", Small + Big);
            return 1;
        }

        // The first opening, nothing decoded before: from the click on a thumbnail.
        for (const int k : {1, Small + 1}) {
            platform::DecodeCache::instance().clear();
            vistolo::FotoCorrente = 0;
            QElapsedTimer t;
            t.start();
            clickThumbnail(k);
            const double ms = untilPainted(t);
            std::printf("first opening on a %s photo: %.1f ms (target under 150 ms)\n",
                        k == 1 ? "12 MP" : "48 MP", ms);
            vistolo::ZOOM().unload();
            settle();
        }

        // Two steps a second.
        std::vector<double> small;
        std::vector<double> big;
        std::vector<int> smallShown;
        std::vector<int> bigShown;
        openOn(1);
        for (int s = 0; s < 40; ++s) {
            wait(500);
            smallShown.push_back(vistolo::FotoCorrente + 1);
            small.push_back(clickAndTime(Qt::LeftButton));
        }
        vistolo::ZOOM().unload();
        settle();
        openOn(Small + 1);
        for (int s = 0; s < 40; ++s) {
            wait(500);
            // Back and forth over the ten big ones.
            const bool forward = (s / (Big - 1)) % 2 == 0;
            bigShown.push_back(vistolo::FotoCorrente + (forward ? 1 : -1));
            big.push_back(clickAndTime(forward ? Qt::LeftButton : Qt::RightButton));
        }
        vistolo::ZOOM().unload();
        settle();
        // Ten clicks a second, over the whole folder.
        openOn(1);
        int wrong = 0;
        int own = 0;
        int steps = 0;
        for (int s = 0; s < Small + Big - 1; ++s) {
            QTest::mouseClick(layer(), Qt::LeftButton, Qt::NoModifier, centre());
            ++steps;
            wait(100);
            const int k = vistolo::FotoCorrente;
            if (!looksLike(k - 1))
                ++wrong;
            own += vistolo::ZOOM().Image1.naturalPartReady() ? 1 : 0;
        }
        vistolo::ZOOM().unload();
        settle();
        std::printf("ten clicks a second: %d steps, %d showing a wrong picture, %d with the "
                    "picture's own pixels before the next click\n",
                    steps, wrong, own);
        std::printf("peak resident memory: %.0f MB (target under 600 MB)\n", peakResidentMb());

        // Side by side, a plain full decode of the same photos.
        const auto report = [this](const char* what, const std::vector<double>& times,
                                   const std::vector<int>& shown, int target) {
            std::vector<double> plain;
            for (const int k : shown)
                plain.push_back(plainDecode(k - 1));
            const Figures v = figures(times);
            const Figures p = figures(plain);
            std::printf("%s, 40 steps at 2 a second: click to painted median %.1f ms, 95th "
                        "percentile %.1f ms (target median under %d ms); a plain full "
                        "QImageReader decode of the same photos: median %.1f ms, 95th "
                        "percentile %.1f ms\n",
                        what, v.median, v.p95, target, p.median, p.p95);
        };
        report("12 MP", small, smallShown, 20);
        report("48 MP", big, bigShown, 30);
        return 0;
    }

private:
    static QWidget* layer() { return vistolo::ZOOM().Image1.layer(); }
    static QPoint centre() { return vistolo::ZOOM().widget()->rect().center(); }

    static void wait(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    static void settle() {
        platform::waitForNaturalViews();
        QCoreApplication::processEvents();
    }

    // Runs events until the viewer has painted its picture's own pixels.
    static double untilPainted(const QElapsedTimer& since) {
        vistolo::Zoom& z = vistolo::ZOOM();
        while (!z.Image1.naturalPartReady() || !z.widget()->isVisible()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
            if (since.elapsed() > 20000)
                break;
        }
        return double(since.nsecsElapsed()) / 1e6;
    }

    static double clickAndTime(Qt::MouseButton button) {
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(layer(), button, Qt::NoModifier, centre());
        return untilPainted(t);
    }

    // A click on thumbnail k of the sheet (sent to the sheet's layer, seen or scrolled away).
    void clickThumbnail(int k) const {
        platform::Image& t = foto_->Foto1(k);
        QTest::mouseClick(t.layer(), Qt::LeftButton, Qt::NoModifier, t.pixelRect().center());
    }

    void openOn(int k) const {
        clickThumbnail(k);
        QElapsedTimer t;
        t.start();
        (void)untilPainted(t);
    }

    // Whether the middle of the viewer, as on the screen, shows the colour of picture i.
    static bool looksLike(int i) {
        vistolo::Zoom& z = vistolo::ZOOM();
        const QPoint c = centre();
        const QImage shot = z.widget()
                                ->screen()
                                ->grabWindow(z.widget()->winId(), c.x() - 8, c.y() - 8, 16, 16)
                                .toImage();
        if (shot.isNull())
            return false;
        const QColor seen = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        const int d = std::abs(seen.hsvHue() - markOf(i).hsvHue());
        return std::min(d, 360 - d) < 30 && seen.hsvSaturation() > 150;
    }

    double plainDecode(int i) const {
        platform::decodelimits::install();
        QElapsedTimer t;
        t.start();
        QImageReader reader(fileOf(folder_, i));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        return image.isNull() ? -1 : ms;
    }

    QString folder_;
    vistolo::Foto* foto_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::accessibility::install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--make"))
        return make(args.at(2));
    if (args.size() >= 3 && args.at(1) == QLatin1String("--run"))
        return Bench(args.at(2)).run();
    std::fprintf(stderr, "usage: viewer_bench --make FOLDER | --run FOLDER\n");
    return 2;
}
