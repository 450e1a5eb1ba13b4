// The cost of accessibility to the fill of the thumbnail sheet: the same fill of a folder of small
// pictures with Qt's accessibility off and on, timed in turns and printed side by side.
//   accessibility_bench --make FOLDER [COUNT]   makes COUNT (default 5,000) small JPEGs
//   accessibility_bench --fill FOLDER [RUNS]    times MostraCartella, median of RUNS (default 5)
//                                               in each of three ways
// Off; on with a listener that hears every announcement and reads nothing (Qt's bridge while no
// assistive technology asks for the sheet's events); and on with a listener that reads every
// announced object as a screen reader following the sheet does (its role, name, states, place
// and place among its parent's children). Small pictures keep the decodes cheap, so that what
// the sheet does per thumbnail, where accessibility costs, weighs the most.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/accessibility/accessibility.h"
#include "program/foto_events.h"
#include "sheet/sheet.h"
#include "tree/tree_state.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

namespace {

int make(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString file =
            folder + QStringLiteral("/small%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
        QPainter p(&img);
        p.setBrush(QColor::fromHsv(i * 13 % 360, 220, 120));
        p.drawEllipse(20 + i % 60, 10 + i % 40, 70, 60);
        p.end();
        if (!img.save(file, "jpeg", 90))
            return 1;
    }
    return 0;
}

// A bridge that hears every announcement and reads nothing, as Qt's own does while no
// assistive technology has asked for the sheet's events.
std::uint64_t announcements = 0;
void hearAnnounced(QAccessibleEvent* event) {
    ++announcements;
    (void)event->accessibleInterface();
}

// A bridge that reads every announced object the way a screen reader following the sheet does.
volatile std::uint64_t sink = 0; // what was read, so that no reading is left out
void readAnnounced(QAccessibleEvent* event) {
    ++announcements;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface || !iface->isValid())
        return;
    const QString name = iface->text(QAccessible::Name);
    const QAccessible::State state = iface->state();
    const QRect place = iface->rect();
    QAccessibleInterface* parent = iface->parent();
    const int index = parent ? parent->indexOfChild(iface) : -1;
    sink = sink + static_cast<std::uint64_t>(name.size() + (state.invisible ? 1 : 0) + place.x() +
                                             index + iface->role());
}

struct Mode {
    const char* name;
    QAccessible::UpdateHandler listener; // nullptr: accessibility off
    std::vector<double> seconds;         ///< on the clock
    std::vector<double> guiSeconds;      ///< of the GUI thread's processor time, where all of
                                         ///< accessibility runs; a busy machine changes it less
    std::uint64_t announced = 0;
};

double guiThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void setAccessibility(QAccessible::UpdateHandler listener) {
    QPlatformAccessibility* a = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!a) {
        std::fprintf(stderr, "the platform has no accessibility\n");
        std::exit(1);
    }
    QAccessible::installUpdateHandler(listener);
    a->setActive(listener != nullptr);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The sheet's own work on its controls alone, without a fill's decodes, yields and painting: what
// accessibility adds to each thumbnail, unhidden by the rest. Returns microseconds a thumbnail.
double controlWork(vistolo::Foto& foto, QAccessible::UpdateHandler listener) {
    const std::int32_t n = foto.File1.listCount();
    setAccessibility(listener);
    QElapsedTimer t;
    t.start();
    for (std::int32_t k = 1; k <= n; ++k) {
        foto.Foto1.unload(k);
        foto.Label1.unload(k);
    }
    for (std::int32_t k = 1; k <= n; ++k) {
        foto.Foto1.load(k);
        foto.Label1.load(k);
        const float x = static_cast<float>(1410 * ((k - 1) % 3));
        const float y = static_cast<float>(1665 * ((k - 1) / 3));
        foto.Foto1(k).move(x, y, 1400, 1400);
        foto.Label1(k).move(x, y + 1410, 1395, 255);
        const QString name = QStringLiteral("small%1.jpg").arg(k);
        foto.Label1(k).setCaption(name);
        foto.Foto1(k).setAccessibleName(name);
        foto.Label1(k).setVisible(platform::True);
        foto.Foto1(k).setVisible(platform::True);
    }
    const double us = static_cast<double>(t.nsecsElapsed()) / 1e3 / n;
    setAccessibility(nullptr);
    return us;
}

int fill(const QString& folder, int runs) {
    qputenv("VISTOLO_DRIVES", "C=" + QDir(folder).absolutePath().toUtf8());
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show();
    QCoreApplication::processEvents();
    Mode modes[] = {{"accessibility off", nullptr, {}, {}, 0},
                    {"on, events heard", &hearAnnounced, {}, {}, 0},
                    {"on, events read", &readAnnounced, {}, {}, 0}};
    // The modes take turns, each once first untimed, so that all meet a warm disk cache and a
    // grown process; each run starts with the next mode, so that none always follows another.
    constexpr int modeCount = static_cast<int>(std::size(modes));
    for (int run = -1; run < runs; ++run) {
        for (int turn = 0; turn < modeCount; ++turn) {
            Mode& mode = modes[(turn + std::max(run, 0)) % modeCount];
            setAccessibility(mode.listener);
            // A listener that has read the sheet once has every interface: the fill then
            // announces the end of each old thumbnail and caption.
            if (mode.listener) {
                QAccessibleInterface* sheet =
                    QAccessible::queryAccessibleInterface(foto.Foto1(0).layer());
                for (int i = 0; i < sheet->childCount(); ++i)
                    (void)sheet->child(i)->text(QAccessible::Name);
            }
            announcements = 0;
            QElapsedTimer t;
            t.start();
            const double gui = guiThreadSeconds();
            vistolo::MostraCartella(QStringLiteral("C:\\"));
            const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
            const double guiSeconds = guiThreadSeconds() - gui;
            setAccessibility(nullptr);
            mode.announced = announcements;
            if (run >= 0) {
                mode.seconds.push_back(seconds);
                mode.guiSeconds.push_back(guiSeconds);
            }
        }
    }
    std::vector<double> bare[modeCount];
    for (int run = -1; run < runs; ++run)
        for (int m = 0; m < modeCount; ++m) {
            const double us = controlWork(foto, modes[m].listener);
            if (run >= 0)
                bare[m].push_back(us);
        }
    std::printf("fill of %d pictures, median of %d runs each (target: on at most +10 %%):\n",
                foto.File1.listCount(), runs);
    std::printf("  %-18s %10s %7s %14s %7s %14s\n", "", "clock", "", "GUI thread", "",
                "announcements");
    const double off = median(modes[0].seconds);
    const double guiOff = median(modes[0].guiSeconds);
    for (const Mode& mode : modes) {
        const double m = median(mode.seconds);
        const double g = median(mode.guiSeconds);
        std::printf("  %-18s %8.3f s %+6.1f%% %12.3f s %+6.1f%% %14llu\n", mode.name, m,
                    100.0 * (m - off) / off, g, 100.0 * (g - guiOff) / guiOff,
                    static_cast<unsigned long long>(mode.announced));
    }
    std::printf("the same %d thumbnails unloaded, loaded, placed, captioned and shown without a "
                "fill's decodes, yields and painting, median of %d runs:\n",
                foto.File1.listCount(), runs);
    for (int m = 0; m < modeCount; ++m)
        std::printf("  %-18s %8.2f us a thumbnail\n", modes[m].name, median(bare[m]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::accessibility::install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--make"))
        return make(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5000);
    if (args.size() >= 3 && args.at(1) == QLatin1String("--fill"))
        return fill(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5);
    std::fprintf(stderr,
                 "usage: accessibility_bench --make FOLDER [COUNT] | --fill FOLDER [RUNS]\n");
    return 2;
}
