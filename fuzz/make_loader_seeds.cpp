// Writes seeds for the loader's fuzz target into the folder given: GIFs of every kind our decoder
// reads (LZW codes that grow to 12 bits and are cleared, interlaced, local and global palettes,
// a transparent colour, an image smaller than its screen, data cut short), bitmaps of the
// kinds the shared corpus lacks, and the floods of every format just past the JPEG's segment
// limit, from which the fuzzer can grow the walks that cost more than their bytes, made by the
// tests' fixtures.
#include "tests/platform/pictures/fixtures.h"
#include "tests/platform/pictures/floods.h"

#include <QFile>

#include <cstdio>

using namespace picture_fixtures;

namespace {

void save(const QByteArray& folder, const char* name, const QByteArray& bytes) {
    QFile f(QString::fromLocal8Bit(folder + '/' + name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QList<int> noise(int n, int colours) {
    QList<int> out;
    quint32 seed = 7;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        out << int((seed >> 16) % quint32(colours));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const QByteArray folder(argv[1]);
    QList<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours << qRgb(i * 16, 255 - i * 16, (i * 80) % 256);
    GifFixture plain = gifFixture(QSize(60, 40), noise(2400, 16), colours);
    plain.minimumCodeSize = 4;
    save(folder, "plain.gif", gifFile(plain));
    GifFixture interlaced = plain;
    interlaced.interlaced = true;
    interlaced.global.clear();
    interlaced.local = colours;
    interlaced.transparent = 3;
    save(folder, "interlaced.gif", gifFile(interlaced));
    GifFixture framed = gifFixture(QSize(40, 30), noise(240, 4), palette());
    framed.frame = QRect(5, 4, 20, 12);
    save(folder, "framed.gif", gifFile(framed));
    GifFixture cut = plain;
    cut.dataBytes = 300;
    save(folder, "cut.gif", gifFile(cut));
    save(folder, "pattern.gif", gifPattern());
    save(folder, "rle8.bmp", bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern()));
    save(folder, "rle4.bmp", bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern()));
    save(folder, "skips.bmp", bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Skips()));
    for (const Flood& flood : floods(1100))
        save(folder, (QByteArray("flood-") + flood.fileName).constData(), flood.bytes);
    std::printf("seeds written to %s\n", folder.constData());
    return 0;
}
