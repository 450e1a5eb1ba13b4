// The slideshow's punctuality on big photos.
//   slideshow_bench FOLDER   shows the first 30 JPEGs of the folder (run.sh makes them: 4000 x
//                            3000) in a slideshow at 200 ms, then prints, for each picture, how
//                            late its own pixels were painted in the viewer against the moment
//                            its wait ended (when the show displays it), with the median and the
//                            worst; and the same for the title.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/accessibility/accessibility.h"
#include "platform/pictures/naturalview.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "tree/tree_state.h"
#include "viewer/slideshow.h"
#include "viewer/zoom.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Pictures = 30;
constexpr int IntervalMs = 200;

// Watches the viewer: when its title changes (the show displays) and when its picture's own
// pixels are first painted after that.
class Watch final : public QObject {
public:
    QElapsedTimer clock;
    std::vector<qint64> displayed;
    std::vector<qint64> painted;
    bool waiting = false;

    bool eventFilter(QObject* watched, QEvent* e) override {
        vistolo::Zoom& z = vistolo::ZOOM();
        if (watched == z.widget() && e->type() == QEvent::WindowTitleChange) {
            displayed.push_back(clock.nsecsElapsed() / 1000);
            waiting = true;
        }
        if (watched == z.Image1.layer() && e->type() == QEvent::Paint && waiting) {
            // Painted here and now, to see whether the picture's own part was ready.
            watched->removeEventFilter(this);
            watched->event(e); // QObject::event is public; the widget's own runs
            watched->installEventFilter(this);
            if (z.Image1.naturalPartReady()) {
                painted.push_back(clock.nsecsElapsed() / 1000);
                waiting = false;
            }
            return true;
        }
        return false;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: slideshow_bench FOLDER-OF-JPEGS\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The drive C: is the folder's parent; the show runs in the folder.
    const QString parent = QDir(folder).absoluteFilePath(QStringLiteral(".."));
    qputenv("VISTOLO_DRIVES", (QStringLiteral("C=") + QDir::cleanPath(parent)).toLocal8Bit());
    QApplication app(argc, argv);
    platform::accessibility::install();

    vistolo::resetSharedState();
    vistolo::resetTreeState();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show();
    vistolo::PercorsoCorrente = QStringLiteral("C:\\") + QDir(folder).dirName();
    vistolo::MostraCartella(vistolo::PercorsoCorrente);
    const std::int32_t n = std::min(foto.File1.listCount(), Pictures);
    if (n < 2) {
        std::fprintf(stderr, "the folder holds fewer than 2 pictures\n");
        return 1;
    }

    // The viewer open on the first picture, its pixels painted, before the show starts.
    vistolo::FotoCorrente = 1;
    vistolo::ZOOM().show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    Watch watch;
    vistolo::ZOOM().widget()->installEventFilter(&watch);
    vistolo::ZOOM().Image1.layer()->installEventFilter(&watch);
    foto.Intervallo = IntervalMs;
    // The show runs until it has displayed every picture once; then Esc ends it.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (watch.displayed.size() >= std::size_t(n) && !watch.waiting)
            vistolo::ZOOM().unload();
    });
    stop.start(5);
    watch.clock.start();
    vistolo::FotoCorrente = 1;
    foto.Ripetizione.click();
    stop.stop();

    std::vector<double> late;
    for (std::size_t i = 0; i < watch.painted.size() && i < watch.displayed.size(); ++i)
        late.push_back(double(watch.painted[i] - watch.displayed[i]) / 1000.0);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < watch.displayed.size(); ++i)
        gaps.push_back(double(watch.displayed[i] - watch.displayed[i - 1]) / 1000.0);
    std::printf("%d JPEGs of %s at %d ms; %zu displayed, %zu painted\n", n, qPrintable(folder),
                IntervalMs, watch.displayed.size(), late.size());
    std::printf("picture painted after its display: median %.1f ms, worst %.1f ms "
                "(target under 15 ms worst)\n",
                median(late), late.empty() ? 0 : *std::max_element(late.begin(), late.end()));
    std::printf("time between two displays: median %.1f ms, worst %.1f ms (interval %d ms)\n",
                median(gaps), gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()),
                IntervalMs);
    vistolo::releaseZoom();
    platform::waitForNaturalViews();
    return 0;
}
