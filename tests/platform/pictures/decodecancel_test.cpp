// A decode that is no longer wanted, stopped while it runs: the file that Qt's decoders read
// gives no more bytes once the job's flag is set, and what the cut decode made is not kept.
#include "platform/core/decodecancel.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/picturefile.h"
#include "support/tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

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

} // namespace
