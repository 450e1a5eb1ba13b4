// libFuzzer target for the walk of a JPEG's data and the decode of a part in bands from streams
// that begin at MCU rows above it: each input is read as a JPEG's header; for one of the kind, the
// walk in pieces side by side must find exactly what the walk alone finds, and a part decoded in
// bands must have the very pixels of the whole picture decoded from the start. A difference is a
// fault (the target stops), as is any crash, hang, leak or sanitizer report.
#include "platform/pictures/jpegheader.h"
#include "platform/pictures/jpegregion.h"
#include "platform/pictures/jpegseek.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

QGuiApplication* app = nullptr;
bool warned = false; // Qt's reader warned of the file since this was last cleared

void listen(QtMsgType, const QMessageLogContext&, const QString&) {
    warned = true;
}

// The bytes decoded from the start by Qt's reader, as the file stores them (no orientation).
QImage decoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    return reader.read();
}

bool sameMarks(const std::vector<platform::jpeg::Mark>& a,
               const std::vector<platform::jpeg::Mark>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.bit == y.bit && x.mcu == y.mcu && x.dc == y.dc;
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    qInstallMessageHandler(listen);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::jpeg;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    Layout layout;
    if (readLayout(file, layout) != HeaderRead::Layout)
        return 0;
    // Without restart markers: the walk in pieces against the walk alone, to rows near the top,
    // the middle and the bottom.
    if (layout.restartInterval == 0) {
        std::vector<std::int32_t> targets;
        for (const int row : {1, layout.mcuRows / 2, layout.mcuRows - 1})
            if (row >= 1 && (targets.empty() || row * layout.mcusPerRow > targets.back()))
                targets.push_back(std::int32_t(row) * layout.mcusPerRow);
        if (!targets.empty()) {
            const auto alone = findMcus(layout, data, size, targets, 1);
            const auto side = findMcus(layout, data, size, targets, 6);
            if (alone.has_value() != side.has_value() || (alone && !sameMarks(*alone, *side)))
                std::abort();
        }
    }
    // Parts decoded in bands against the whole picture decoded from the start and cut, where
    // libjpeg decodes it without a warning (a broken file's recovery is libjpeg's own affair).
    // A block takes two bits at the fewest (a code of one bit for its DC size, one for its end):
    // when the bytes cannot hold every block the header claims, the data ends early and the file
    // is broken, so the whole picture is not decoded. Any picture whose blocks fit in the input's
    // bytes is, whatever its number of blocks (the fuzzer bounds the input's bytes).
    const auto blocks =
        qint64(layout.mcusPerRow) * layout.mcuRows * qint64(layout.blockComponents.size());
    if (blocks * 2 > (qint64(size) - layout.dataStart) * 8)
        return 0;
    warned = false;
    const QImage whole = decoded(file);
    if (whole.isNull() || warned)
        return 0;
    const QSize stored(layout.width, layout.height);
    const int h = layout.height;
    const int w = layout.width;
    for (const QRect part : {QRect(0, h / 3, w, h - h / 3), QRect(w / 3, h / 2, w / 3 + 1, 1),
                             QRect(0, h - 1, w, 1)}) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        const QImage got = platform::decodeJpegRegionInBands(buffer, stored, part);
        if (got.isNull())
            continue;
        const QImage cut = whole.copy(part);
        if (got.size() != part.size() || got.format() != cut.format())
            std::abort();
        // The pixels of each row, not the padding after them.
        const qsizetype pixels = qsizetype(cut.width()) * cut.depth() / 8;
        for (int y = 0; y < cut.height(); ++y)
            if (!std::equal(cut.constScanLine(y), cut.constScanLine(y) + pixels,
                            got.constScanLine(y)))
                std::abort();
    }
    return 0;
}
