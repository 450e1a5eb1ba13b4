// The start of the program up to the folder tree built: the main window's Load, which reads every
// drive and two levels of folders. Prints the median of 5 starts on a fixture of 2,000 folders two
// levels deep, then on the machine's own drive table (C: is /) with a warm cache.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/accessibility/accessibility.h"
#include "platform/controls/dialogs.h"
#include "program/foto_events.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The access error box must not wait for a user here.
class NoBoxes final : public platform::DialogService {
public:
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    int messageBox(const QString&, int, const QString&) override { return platform::mb::Cancel; }
};

struct Start {
    double seconds;
    int nodes;
};

Start start() {
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    QElapsedTimer t;
    t.start();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show(); // Load: show, yield, fields, then the tree
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    return {s, foto.TreeView1.nodeCount()};
}

void report(const char* what, int runs) {
    std::vector<double> times;
    int nodes = 0;
    start(); // warms the cache
    for (int i = 0; i < runs; ++i) {
        const Start s = start();
        times.push_back(s.seconds);
        nodes = s.nodes;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: tree of %d nodes built in %.3f s (median of %d; min %.3f, max %.3f)\n", what,
                nodes, times[times.size() / 2], runs, times.front(), times.back());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::accessibility::install();
    NoBoxes boxes;
    platform::setDialogService(&boxes);

    QTemporaryDir dir;
    int folders = 0;
    for (int i = 0; i < 45; ++i)
        for (int j = 0; j < 44; ++j, ++folders)
            QDir().mkpath(dir.path() + QStringLiteral("/cartella%1/sotto%2").arg(i).arg(j));
    folders += 45;
    qputenv("VISTOLO_DRIVES", "C=" + dir.path().toUtf8() + "|SISTEMA");
    std::printf("fixture: %d folders two levels deep\n", folders);
    report("fixture", 5);

    qunsetenv("VISTOLO_DRIVES");
    report("the machine's drives (C: is /, warm cache; target under 0.5 s)", 5);
    return 0;
}
