// corpus_check [--compare] FOLDER...: loads every file below the folders with the picture loader,
// decodes its display image and its full image, and prints a line a file ("ok WxH", "error N" or
// "broken" when a picture that loaded does not decode) and a summary. Meant to run under valgrind
// or ASan on collections of good, questionable and bad files: none may crash, hang or leak.
// With --compare, each picture that loaded is also decoded by Qt in full, and the line says how
// far (the largest difference of one channel) our full decode and our display image are from
// Qt's full decode and from that scaled.
#include "platform/core/error.h"
#include "platform/pictures/pictureloader.h"
#include "tests/platform/pictures/fixtures.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The files below a folder, by their host bytes, in byte order. Qt's listing would drop names
// that are not UTF-8.
void collect(const QByteArray& folder, QList<QByteArray>& files) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        std::fprintf(stderr, "cannot read %s\n", folder.constData());
        return;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            collect(path, files);
        else if (S_ISREG(st.st_mode))
            files << path;
    }
}

// How far our decodes are from Qt's: "qt full D, thumbnail D", or "qt refuses".
QByteArray compareWithQt(const QByteArray& path, const QImage& full, const QImage& display) {
    QImageReader reader(QString::fromLocal8Bit(path));
    reader.setAutoTransform(true);
    QImage qt = reader.read();
    if (qt.isNull())
        return "qt refuses";
    if (qt.depth() != 32)
        qt = qt.convertToFormat(qt.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                     : QImage::Format_RGB32);
    const QImage scaled =
        qt.scaled(display.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return "qt full " + QByteArray::number(picture_fixtures::maxChannelDifference(full, qt)) +
           ", thumbnail " +
           QByteArray::number(picture_fixtures::maxChannelDifference(display, scaled));
}

} // namespace

int main(int argc, char** argv) {
    // Metafiles draw text, which needs the font database of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corpus_check FOLDER...\n");
        return 2;
    }
    QList<QByteArray> files;
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--compare")
            compare = true;
        else
            collect(QByteArray(argv[i]), files);
    }

    int ok = 0;
    int broken = 0;
    QMap<int, int> errors;
    for (const QByteArray& path : files) {
        try {
            const platform::PictureRef picture = platform::loadPictureFromHost(path);
            const QSize natural = picture->naturalPixels();
            const QImage display =
                picture->imageAt(platform::fitWithin(natural, platform::DefaultDisplayBox));
            const QImage full = picture->imageAt(natural);
            if (display.isNull() || full.size() != natural) {
                ++broken;
                std::printf("broken   %s\n", path.constData());
            } else {
                ++ok;
                const QByteArray against =
                    compare ? "  (" + compareWithQt(path, full, display) + ")" : QByteArray();
                std::printf("ok %dx%d %s%s\n", natural.width(), natural.height(), path.constData(),
                            against.constData());
            }
        } catch (const platform::Error& e) {
            ++errors[e.number()];
            std::printf("error %d %s\n", e.number(), path.constData());
        }
    }
    QByteArray summary;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        summary += " error " + QByteArray::number(it.key()) + ": " + QByteArray::number(it.value());
    std::printf("%lld files: ok %d, broken %d,%s\n", static_cast<long long>(files.size()), ok,
                broken, summary.isEmpty() ? " no errors" : summary.constData());
    return broken == 0 ? 0 : 1;
}
