// libFuzzer target for the picture loader: each input is written to a file of its own and loaded
// as the sheet loads a thumbnail (size 3, a 94 x 94 display box), then decoded at its natural
// size as the viewer would when that is small enough to be quick. Any crash, hang, leak or
// sanitizer report is a fault; a refusal (a platform::Error) is the expected outcome for most
// inputs.
#include "platform/core/error.h"
#include "platform/pictures/pictureloader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QGuiApplication* app = nullptr;
QByteArray file;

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
    return 0;
}
