// Re-flow of a full sheet: the time the layout takes to move 5,000 thumbnails and their captions
// to a new viewport width, as a resize of the window does. Prints the median of 21 layouts.
#include "app/foto.h"
#include "platform/accessibility/accessibility.h"
#include "platform/files/paths.h"
#include "program/foto_events.h"
#include "program/layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Fills a temporary folder with empty files, presents it to the program as drive C through
// VISTOLO_DRIVES, gives each file a Foto1 and a Label1 control, then times Disponi on the whole
// set. The controls are loaded, captioned and shown before the first layout is measured, so those
// costs are printed apart from it. Pending events are run outside the layout's clock, which keeps
// painting out of the median. Three single-thumbnail repaints follow as a separate figure.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    QApplication app(argc, argv);
    platform::accessibility::install();

    // A folder of empty picture files: the layout walks the file list's entries.
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        // The number is padded to five digits, so sorting by name keeps numeric order up to 99999:
        // i = 42 gives p00042.bmp.
        QFile f(dir.path() + QStringLiteral("/p%1.bmp").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    qputenv("VISTOLO_DRIVES", "C=" + dir.path().toUtf8());

    vistolo::Foto foto;

    program::connectFoto(foto);
    foto.show();
    foto.setWidth(24000);
    foto.setHeight(15000);
    QCoreApplication::processEvents();
    foto.File1.setPath(QStringLiteral("C:\\"));
    QElapsedTimer setup;
    setup.start();
    for (int k = 1; k <= foto.File1.listCount(); ++k) {
        foto.Foto1.load(k);
        foto.Label1.load(k);
    }
    const double loaded = static_cast<double>(setup.nsecsElapsed()) / 1e6;
    for (int k = 1; k <= foto.File1.listCount(); ++k) {
        // Controls count from 1 and the list from 0, so control k takes entry k - 1.
        foto.Label1(k).setCaption(foto.File1.list(k - 1));
        foto.Foto1(k).setVisible(platform::True);
        foto.Label1(k).setVisible(platform::True);
    }
    // The setup clock runs on from the loading, so this value includes loaded; the later
    // subtractions separate the stages.
    const double shown = static_cast<double>(setup.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    std::printf("first paint %.0f ms\n", static_cast<double>(setup.nsecsElapsed()) / 1e6 - shown);
    std::vector<double> ms;
    for (int run = 0; run < 21; ++run) {
        // Even runs use 9000 and odd runs 5000, so no layout is asked for the width it has just
        // had.
        const float p = run % 2 ? 5000.0f : 9000.0f; // alternate widths, as a drag would
        QElapsedTimer t;
        t.start();
        vistolo::Disponi(p);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        QElapsedTimer y;
        y.start();
        QCoreApplication::processEvents();
        // Runs 0 and 1 cover both widths once, which is enough for the painting figures.
        if (run < 2)
            std::printf("painting after the layout: %.0f ms\n",
                        static_cast<double>(y.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer y;
        y.start();
        foto.Foto1(1).layer()->update(foto.Foto1(1).pixelRect());
        QCoreApplication::processEvents();
        std::printf("a yield that repaints one thumbnail: %.1f ms\n",
                    static_cast<double>(y.nsecsElapsed()) / 1e6);
    }
    std::printf("loading the controls %.0f ms, captioning and showing them %.0f ms\n", loaded,
                shown - loaded);

    // Sorting puts the minimum in front, the maximum at the back and the median of 21 at index 10.
    std::sort(ms.begin(), ms.end());
    std::printf("re-flow of %d thumbnails: median %.1f ms (min %.1f, max %.1f; target < 50 ms)\n",
                foto.File1.listCount(), ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
