// libFuzzer target for the walk of a JPEG's data and the streams that resume it at an MCU row:
// each input is read as a JPEG's header; for one of the kind, the walk in pieces side by side must
// find exactly what the walk alone finds, and a stream resumed at a row must decode, below its
// first row of the file, the very rows a decode from the start gives. A difference is a fault
// (the target stops), as is any crash, hang, leak or sanitizer report.
#include "platform/pictures/jpegheader.h"
#include "platform/pictures/jpegresume.h"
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
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::jpeg;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    Layout layout;
    if (readLayout(file, layout) != HeaderRead::Layout ||
        qint64(layout.width) * layout.height > 4'000'000)
        return 0;
    std::vector<int> rows;
    for (const int row : {1, layout.mcuRows / 2, layout.mcuRows - 2})
        if (row >= 1 && row < layout.mcuRows && (rows.empty() || row > rows.back()))
            rows.push_back(row);
    if (rows.empty())
        return 0;
    std::vector<std::int32_t> targets;
    for (const int row : rows)
        targets.push_back(std::int32_t(row) * layout.mcusPerRow);
    const auto alone = findMcus(layout, data, size, targets, 1);
    const auto side = findMcus(layout, data, size, targets, 6);
    if (alone.has_value() != side.has_value() || (alone && !sameMarks(*alone, *side)))
        std::abort();
    if (!alone)
        return 0;
    const QImage whole = decoded(file);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Mark& mark = (*alone)[k];
        if (mark.bit / 8 >= size)
            continue;
        const auto resumed =
            resumeAtRow(layout, file.left(layout.dataStart), mark, data[mark.bit / 8], rows[k]);
        if (!resumed)
            continue;
        const QImage part = decoded(resumed->head + file.mid(resumed->continueFrom));
        const int shift = (rows[k] - 1) * layout.mcuHeight;
        const int from = (rows[k] + 1) * layout.mcuHeight;
        if (whole.isNull() || part.isNull() || from >= layout.height)
            continue;
        if (part.size() != QSize(layout.width, layout.height - shift) ||
            part.format() != whole.format())
            std::abort();
        // The pixels of each row, not the padding after them.
        const qsizetype pixels = qsizetype(whole.width()) * whole.depth() / 8;
        for (int y = from; y < layout.height; ++y)
            if (!std::equal(whole.constScanLine(y), whole.constScanLine(y) + pixels,
                            part.constScanLine(y - shift)))
                std::abort();
    }
    return 0;
}
