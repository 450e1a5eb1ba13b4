// Times the file list box over a folder of many files (40,000 unless given): the folder's reading
// alone, the matching of the program's pattern alone, and a whole re-read through
// setFileName(path()). The fixture folder is made in a temporary folder and removed afterwards.
#include "platform/controls/filelistbox.h"
#include "platform/files/folderlisting.h"
#include "platform/files/paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 40000;

    QTemporaryDir temp;
    const QByteArray root = temp.path().toUtf8();
    // Mixed extensions and cases, as a camera folder with some strays.
    const char* const extensions[] = {".jpg", ".JPG", ".jpeg", ".gif", ".bmp", ".txt", ".png"};
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            root + "/IMG_" + QByteArray::number(i) + extensions[i % std::size(extensions)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    qputenv("VISTOLO_DRIVES", "C=" + root);

    const QString pattern = QStringLiteral("*.gif;*.bmp;*.jpg;*.ico;*.cur;*.RLE;*.wmf;*.emf");
    QList<platform::FolderEntry> entries;
    const double list =
        medianMs(7, [&] { entries = platform::listFolder(root, platform::FolderFilter::Files); });
    const platform::FileNamePattern compiled(pattern);
    int matched = 0;
    const double match = medianMs(7, [&] {
        matched = 0;
        for (const platform::FolderEntry& e : std::as_const(entries))
            matched += compiled.matches(e.name) ? 1 : 0;
    });
    QWidget form;
    platform::FileListBox box(QStringLiteral("File1"), &form);
    box.setPattern(pattern);
    box.setPath(QStringLiteral("C:\\"));
    const double reread = medianMs(7, [&] { box.setFileName(box.path()); });

    std::printf("files in folder:            %d\n", count);
    std::printf("listed by the pattern:      %d (%d matched)\n", box.listCount(), matched);
    std::printf("folder read and sorted:     %.1f ms (median of 7)\n", list);
    std::printf("pattern matched:            %.1f ms (median of 7)\n", match);
    std::printf("setFileName(path()) re-read: %.1f ms (median of 7)\n", reread);
    // QTemporaryDir removes the folder: every name in it is ASCII, so Qt's removal sees them all.
    return 0;
}
