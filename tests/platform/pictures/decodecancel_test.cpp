// A decode that is no longer wanted, stopped while it runs: the file that Qt's decoders read
// gives no more bytes once the job's flag is set, what the cut decode made is not kept, and what
// the reader says of the early end is not passed on.
#include "fixtures.h"

#include "platform/core/decodecancel.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/naturalview.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/pictureloader.h"
#include "support/printers.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace platform;

namespace {

TEST(DecodeCancel, AFileStopsGivingBytesOnceItsDecodeIsCancelled) {
    testing_support::TempFolder temp;
    const QByteArray path =
        QFile::encodeName(temp.write(QStringLiteral("f.bin"), QByteArray(64 * 1024, 'x')));
    const HostFile file(path);
    const std::unique_ptr<QIODevice> device = file.device();
    ASSERT_TRUE(device);
    char buffer[100];
    std::atomic<bool> cancelled{false};
    {
        const decodecancel::Scope scope(cancelled);
        EXPECT_EQ(device->read(buffer, 100), 100) << "not cancelled yet";
        cancelled = true; // newer clicks made the decode useless while it runs
        EXPECT_TRUE(decodecancel::requested());
        // Past what the device may have buffered already.
        ASSERT_TRUE(device->seek(40 * 1024));
        EXPECT_EQ(device->read(buffer, 100), -1);
    }
    EXPECT_FALSE(decodecancel::requested()) << "another decode of the thread reads on";
    ASSERT_TRUE(device->seek(50 * 1024));
    EXPECT_EQ(device->read(buffer, 100), 100);
}

TEST(DecodeCancel, WhatACancelledDecodeMadeIsNeitherKeptNorHandedOn) {
    DecodeCache cache;
    const std::atomic<bool> cancelled{true};
    {
        const decodecancel::Scope scope(cancelled);
        const QImage made = cache.get("k", [] { return QImage(8, 8, QImage::Format_RGB32); });
        EXPECT_TRUE(made.isNull());
    }
    EXPECT_FALSE(cache.contains("k"));
    EXPECT_FALSE(cache.get("k", [] { return QImage(8, 8, QImage::Format_RGB32); }).isNull());
    EXPECT_TRUE(cache.contains("k"));
}

// What the program writes on standard error meanwhile: the descriptor goes to a file until
// taken() puts it back.
class StandardError {
public:
    StandardError() {
        EXPECT_TRUE(file_.open());
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardError() { (void)taken(); }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    QByteArray taken() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// How far this process has read the file at a host path, -1 while it has it open nowhere.
qint64 readPosition(const QString& path) {
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : open.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(open.filePath(fd)) != path)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly)) {
            const QByteArray line = info.readLine(); // "pos:\t<offset>"
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
        }
    }
    return -1;
}

// A photo of noise, several megabytes long, so that its decode reads for a while.
QByteArray bigPhoto() {
    QImage image(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator noise(3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate());
    return picture_fixtures::qtWritten(image, "jpeg", 95);
}

// The viewer drops a part while its decode through Qt's JPEG reader runs: the reader then meets
// the end of its data, which is not a fault of the file, and nothing is said about it.
TEST(DecodeCancel, ADecodeDroppedWhileItRunsSaysNothing) {
    testing_support::TempFolder temp;
    const QByteArray whole = bigPhoto();
    const QString path = temp.write(QStringLiteral("big.jpg"), whole);
    const QString other = temp.write(
        QStringLiteral("small.jpg"),
        picture_fixtures::qtWritten(picture_fixtures::solidImage(QSize(40, 30), Qt::red), "jpeg"));
    const PictureRef big = loadPictureFromHost(QFile::encodeName(path));
    const PictureRef small = loadPictureFromHost(QFile::encodeName(other));
    ASSERT_TRUE(big && small);
    // Half the natural size, as a window smaller than the photo shows it.
    const QSize half = big->naturalPixels() / 2;
    const NaturalPart part{big, half, QRect(QPoint(0, 0), half)};

    StandardError said;
    NaturalViews views(nullptr);
    EXPECT_FALSE(views.show(part).ready);
    // Dropped for another picture once its decode has read a quarter of the file.
    qint64 read = -1;
    bool opened = false;
    const QDeadlineTimer patience(60'000);
    for (;;) {
        read = readPosition(path);
        opened = opened || read >= 0;
        if (read >= whole.size() / 4 || (opened && read < 0) || patience.hasExpired())
            break;
        std::this_thread::yield();
    }
    ASSERT_GE(read, whole.size() / 4) << "the decode ended before it was dropped";
    ASSERT_LT(read, whole.size()) << "the decode read all before it was dropped";
    views.show({small, small->naturalPixels(), QRect(QPoint(0, 0), small->naturalPixels())});
    waitForNaturalViews();
    EXPECT_EQ(said.taken(), QByteArray());
}

// A file that really ends inside its scan is still reported, as the toolkit reports it, and
// shows what it holds.
TEST(DecodeCancel, AFileThatEndsInsideItsScanIsStillReported) {
    testing_support::TempFolder temp;
    const QByteArray whole = bigPhoto();
    // The end-of-image marker follows 60 % of the scan: complete to the loader, short to libjpeg.
    const QString path = temp.write(QStringLiteral("cut.jpg"),
                                    whole.left(whole.size() * 6 / 10) + QByteArray("\xFF\xD9", 2));
    StandardError said;
    const PictureRef cut = loadPictureFromHost(QFile::encodeName(path));
    ASSERT_TRUE(cut);
    const QSize half = cut->naturalPixels() / 2;
    bool ready = false;
    NaturalViews views([&] { ready = true; });
    const NaturalPart part{cut, half, QRect(QPoint(0, 0), half)};
    (void)views.show(part);
    waitForNaturalViews();
    QCoreApplication::processEvents();
    ASSERT_TRUE(ready);
    EXPECT_FALSE(views.show(part).image.isNull());
    EXPECT_TRUE(said.taken().contains("Corrupt JPEG data: premature end of data segment"));
}

} // namespace
