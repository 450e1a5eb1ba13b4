#include "floods.h"

#include "fixtures.h"
#include "platform/core/fscalls.h"
#include "platform/pictures/jpegsegments.h"
#include "support/error_of.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using picture_fixtures::Flood;

// Enough repeats to be far past the JPEG's segment limit, and for a walk that went back over
// what it had read to read many times the file.
constexpr int Repeats = 100000;

std::atomic<std::int64_t> bytesRead{0};

// Counts the bytes the loader reads of its files while it lives.
class ReadCount {
public:
    ReadCount() {
        bytesRead = 0;
        platform::fscalls::setReadWatcher([](std::int64_t n) { bytesRead += n; });
    }
    ~ReadCount() { platform::fscalls::setReadWatcher(nullptr); }
    std::int64_t bytes() const { return bytesRead.load(); }
};

class Floods : public ::testing::TestWithParam<Flood> {};

// A file that repeats a segment, an extension, an entry or a record far beyond any real file's
// count gives its picture (or is refused, quietly, with 481) for what its bytes cost: its load
// reads it once or so, and a JPEG's reader is handed no more of it than the segment limit lets
// through (libjpeg keeps its segments in a list it walks for every new one).
TEST_P(Floods, ALoadGivesThePictureOrRefusesItForWhatItsBytesCost) {
    const Flood& flood = GetParam();
    testing_support::TempFolder dir;
    const QString path = dir.write(QString::fromLatin1(flood.fileName), flood.bytes);
    const ReadCount reads;
    platform::PictureRef picture;
    const int error = errorOf([&] { picture = platform::loadPictureFromHost(path.toUtf8()); });
    if (flood.shows.isEmpty()) {
        EXPECT_EQ(error, 481);
    } else {
        ASSERT_EQ(error, 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->naturalPixels(), flood.shows);
        if (flood.centre.isValid()) {
            const QColor centre = picture_fixtures::displayCentre(*picture, flood.shows);
            EXPECT_LE(std::abs(centre.red() - flood.centre.red()) +
                          std::abs(centre.green() - flood.centre.green()) +
                          std::abs(centre.blue() - flood.centre.blue()),
                      12)
                << qPrintable(centre.name());
        }
    }
    if (flood.readThrough)
        EXPECT_LE(reads.bytes(), 3 * flood.bytes.size());
    else
        EXPECT_LT(reads.bytes(), flood.bytes.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Flood, Floods, ::testing::ValuesIn(picture_fixtures::floods(Repeats)),
                         [](const ::testing::TestParamInfo<Flood>& param) {
                             return std::string(param.param.name);
                         });

// The count of a JPEG's segments, fed in any pieces: the segments' lengths skip their bodies
// (which may hold FF), a scan's data its stuffed bytes and restart markers, and the limit holds
// to the segment.
TEST(JpegSegments, TheCountFollowsTheSegmentsWhateverThePieces) {
    const QByteArray segment("\xFF\xE1\x00\x06\xFF\xD9\xFF\xC0", 8); // markers inside its body
    const QByteArray scan =
        QByteArray("\xFF\xDA\x00\x02", 4) + QByteArray("\x12\xFF\x00\xFF\xD3\x34", 6);
    QByteArray file =
        QByteArray("\xFF\xD8", 2) + segment + scan + QByteArray("\xFF\xFF\xE2\x00\x02", 5);
    for (const int piece : {1, 3, int(file.size())}) {
        platform::jpeg::SegmentCounter counter;
        for (qsizetype at = 0; at < file.size(); at += piece)
            counter.feed(file.constData() + at, std::min<qsizetype>(piece, file.size() - at));
        EXPECT_EQ(counter.segments(), 3) << piece;
    }
    const QByteArray empty("\xFF\xE1\x00\x02", 4);
    EXPECT_TRUE(platform::jpeg::segmentsWithinLimit(QByteArray("\xFF\xD8", 2) +
                                                    empty.repeated(platform::jpeg::MaxSegments)));
    EXPECT_FALSE(platform::jpeg::segmentsWithinLimit(
        QByteArray("\xFF\xD8", 2) + empty.repeated(platform::jpeg::MaxSegments + 1)));
}

} // namespace
