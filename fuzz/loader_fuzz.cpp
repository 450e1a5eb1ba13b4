// libFuzzer target for the picture loader: each input is written to a file of its own and loaded
// as the sheet loads a thumbnail (size 3, a 94 x 94 display box), then decoded at its natural
// size as the viewer would when that is small enough to be quick. Any crash, hang, leak or
// sanitizer report is a fault; a refusal (a platform::Error) is the expected outcome for most
// inputs. A progressive JPEG's thumbnail made from its DC scans is compared with Qt's decode of
// the whole file at an eighth of its size: a thumbnail where the whole decode fails, or any pixel
// that differs, is a fault too.
#include "platform/core/error.h"
#include "platform/files/hostfile.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/rasterpicture.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QGuiApplication* app = nullptr;
QByteArray file;

void compareFirstScans() {
    const platform::HostFile host(file);
    const platform::PictureHeader header = platform::readPictureHeader(host);
    if (header.format != platform::PictureFormat::Jpeg || header.coefficientBytes == 0 ||
        !header.complete || qint64(header.size.width()) * header.size.height() > 4'000'000)
        return;
    QImageReader reader(QString::fromLocal8Bit(file), "jpeg");
    reader.setAutoTransform(true);
    const bool transposed =
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored(std::max(1, header.size.width() / 8), std::max(1, header.size.height() / 8));
    platform::RasterSource source = platform::rasterSource(file, host, header);
    source.transposed = transposed;
    source.natural = transposed ? header.size.transposed() : header.size;
    const QImage first =
        platform::decodeFromFirstScans(host, source, transposed ? stored.transposed() : stored);
    if (first.isNull())
        return;
    reader.setScaledSize(stored);
    const QImage whole = reader.read();
    if (whole.isNull() || first.convertToFormat(whole.format()) != whole) {
        std::fprintf(stderr, "the thumbnail from the DC scans is not the whole decode's\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    file = QByteArray("/dev/shm/vistolo-loader-fuzz-") + QByteArray::number(::getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written)
        return 0;
    try {
        const platform::PictureRef picture =
            platform::loadPictureFromHost(file, 3, 0, QSize(94, 94));
        if (picture) {
            const QSize natural = picture->naturalPixels();
            if (qint64(natural.width()) * natural.height() <= 4'000'000)
                (void)picture->imageAt(natural);
        }
    } catch (const platform::Error&) {
    }
    try {
        compareFirstScans();
    } catch (const platform::Error&) {
    }
    return 0;
}
