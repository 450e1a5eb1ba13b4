// How long the window stops answering while the folder tree loads a big folder of folders.
// A fixture drive holds a folder with one folder of 5,000 subfolders, each with one subfolder of
// its own; the start loads the first two (the big folder is a node of the second level). Then,
// each run on a fresh window, the big folder is loaded with its 5,000 children and theirs
// (5,000 listings, 10,000 new nodes):
//   - by a click on it;
//   - by opening it while it is the selected node (the Expand of a folder beyond the drives).
// A timer due every millisecond stands for the user's input: the longest time between two of its
// turns while the load runs is the longest the window did not answer. Prints the median of the
// runs of that figure and of the whole load's time; the target is under 100 ms.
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
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class NoBoxes final : public platform::DialogService {
public:
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    int messageBox(const QString&, int, const QString&) override { return platform::mb::Cancel; }
};

struct Run {
    double longestGap; // ms
    double load;       // ms
    int added;
};

// Starts a window, then times what `act` does to it: the whole call, and the longest stretch in
// it without a turn of the timer.
Run measure(const std::function<void(vistolo::Foto&)>& act) {
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    vistolo::Foto foto;
    program::connectFoto(foto);
    foto.show();
    QCoreApplication::processEvents();
    const int before = foto.TreeView1.nodeCount();

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    act(foto);
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    tick.stop();
    return {static_cast<double>(longest) / 1e6, static_cast<double>(end) / 1e6,
            foto.TreeView1.nodeCount() - before};
}

void report(const char* what, const std::function<void(vistolo::Foto&)>& act, int runs) {
    std::vector<double> gaps;
    std::vector<double> loads;
    int added = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = measure(act);
        gaps.push_back(r.longestGap);
        loads.push_back(r.load);
        added = r.added;
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(loads.begin(), loads.end());
    std::printf("%s: %d nodes added in %.0f ms; longest without answering %.1f ms (median of %d; "
                "max %.1f; target under 100)\n",
                what, added, loads[loads.size() / 2], gaps[gaps.size() / 2], runs, gaps.back());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::accessibility::install();
    NoBoxes boxes;
    platform::setDialogService(&boxes);

    constexpr int Subfolders = 5000;
    QTemporaryDir dir;
    for (int i = 0; i < Subfolders; ++i)
        QDir().mkpath(dir.path() +
                      QStringLiteral("/sopra/grande/d%1/x").arg(i, 4, 10, QLatin1Char('0')));
    qputenv("VISTOLO_DRIVES", "C=" + dir.path().toUtf8() + "|SISTEMA");
    std::printf("fixture: a folder of %d subfolders, each with one of its own\n", Subfolders);

    const auto big = [](vistolo::Foto& f) {
        return f.TreeView1.node(QStringLiteral("C:\\sopra\\grande"));
    };
    report(
        "click on the folder",
        [&](vistolo::Foto& f) {
            const platform::Node n = big(f);
            n.setSelected(platform::True);
            f.TreeView1.raiseNodeClick(n.index());
        },
        5);
    report(
        "opening the folder",
        [&](vistolo::Foto& f) {
            const platform::Node n = big(f);
            n.setSelected(platform::True);
            n.setExpanded(platform::True);
        },
        5);
    return 0;
}
