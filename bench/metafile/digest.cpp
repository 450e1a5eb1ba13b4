// metafile_digest FILE-OR-FOLDER...: plays every file below the arguments that parses as a
// metafile at its natural size (96 dpi), as a thumbnail (48 x 48), as a lopsided strip (97 x 3)
// and stretched (640 x 200), and prints one line a file and size: the MD5 of the rendered pixels,
// the size, the path. Two builds of the player that print the same lines draw the same pixels,
// which is how a change that must not move one (a split of the players, say) is checked:
//   metafile_digest /work/shared/corpus/metafiles >before.txt; ...; diff before.txt after.txt
#include "metafile/metafile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QSize naturalPixels(const platform::metafile::Metafile& m) {
    const QSizeF hm = m.sizeHiMetric();
    return QSize(std::max(1, int(std::lround(hm.width() * 96 / 2540))),
                 std::max(1, int(std::lround(hm.height() * 96 / 2540))));
}

// The files named and those below the folders named, sorted so that two runs print alike.
QStringList collect(int argc, char** argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << path;
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    // Metafiles draw text, which needs the font database of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: metafile_digest FILE-OR-FOLDER...\n");
        return 2;
    }
    for (const QString& path : collect(argc, argv)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const auto metafile = platform::metafile::Metafile::parse(in.readAll());
        if (!metafile)
            continue;
        for (const QSize size :
             {naturalPixels(*metafile), QSize(48, 48), QSize(97, 3), QSize(640, 200)}) {
            const QImage image = metafile->render(size);
            const QByteArray digest =
                image.isNull() ? QByteArray("null")
                               : QCryptographicHash::hash(
                                     QByteArrayView(image.constBits(), image.sizeInBytes()),
                                     QCryptographicHash::Md5)
                                     .toHex();
            std::printf("%s %dx%d %s\n", digest.constData(), size.width(), size.height(),
                        qPrintable(path));
        }
    }
    return 0;
}
