// A progressive JPEG's thumbnail made from its DC scans alone against the decode of the whole
// file at the same size: the same pixels for every sampling, grey and CMYK, DC scans with and
// without successive approximation, interleaved or one component each, a DC scan that comes after
// AC scans, restart intervals and an EXIF orientation; and a file whose DC scans cannot be read
// so (cut short, a code in no table, its DC never refined to the last bit, a baseline file, a
// size that needs more than the DC values) is decoded whole as before. A part at natural size,
// decoded from a stream of its own blocks, against the whole decode cut: the same pixels for the
// same kinds, at the picture's corners and edges and off the blocks.
#include "fixtures.h"
#include "jpegwriter.h"

#include "platform/core/error.h"
#include "platform/files/hostfile.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/jpegprogressive.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/rasterpicture.h"
#include "support/error_of.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

// Scripts of scans for a frame of n components.
std::vector<JpegScan> acScans(int n) {
    std::vector<JpegScan> scans;
    for (int c = 0; c < n; ++c) {
        scans.push_back({{c}, 1, 5, 0, 0});
        scans.push_back({{c}, 6, 63, 0, 0});
    }
    return scans;
}
std::vector<int> allOf(int n) {
    std::vector<int> all;
    for (int c = 0; c < n; ++c)
        all.push_back(c);
    return all;
}
// Every component's DC in one scan, whole, before the AC scans.
std::vector<JpegScan> dcInterleaved(int n) {
    std::vector<JpegScan> scans = {{allOf(n), 0, 0, 0, 0}};
    for (const JpegScan& s : acScans(n))
        scans.push_back(s);
    return scans;
}
// Each component's DC in scans of its own, in three steps of successive approximation.
std::vector<JpegScan> dcApproximated(int n) {
    std::vector<JpegScan> scans;
    for (int c = 0; c < n; ++c)
        scans.push_back({{c}, 0, 0, 0, 2});
    scans.push_back({allOf(n), 0, 0, 2, 1});
    for (int c = 0; c < n; ++c)
        scans.push_back({{c}, 0, 0, 1, 0});
    for (const JpegScan& s : acScans(n))
        scans.push_back(s);
    return scans;
}
// The first component's AC scans before the DC of the others.
std::vector<JpegScan> dcLate(int n) {
    std::vector<JpegScan> scans = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 0}};
    std::vector<int> others;
    for (int c = 1; c < n; ++c)
        others.push_back(c);
    if (!others.empty())
        scans.push_back({others, 0, 0, 0, 0});
    for (int c = 1; c < n; ++c)
        scans.push_back({{c}, 1, 63, 0, 0});
    return scans;
}

struct Sampling {
    const char* name;
    int components;
    int h;
    int v;
};
constexpr Sampling Samplings[] = {
    {"4:2:0", 3, 2, 2}, {"4:4:4", 3, 1, 1}, {"4:2:2", 3, 2, 1}, {"4:4:0", 3, 1, 2},
    {"4:1:1", 3, 4, 1}, {"grey", 1, 1, 1},  {"CMYK", 4, 1, 1},  {"CMYK 2x2", 4, 2, 2},
};

struct Script {
    const char* name;
    std::vector<JpegScan> (*scans)(int);
    int restartMcus;
};
std::vector<JpegScan> libjpegOwn(int) {
    return {};
}
const Script Scripts[] = {
    {"libjpeg's own (DC refined after AC scans)", libjpegOwn, 0},
    {"DC whole and interleaved", dcInterleaved, 0},
    {"DC in three bits, one component a scan", dcApproximated, 0},
    {"DC of the others after AC scans", dcLate, 0},
    {"libjpeg's own with restarts", libjpegOwn, 7},
    {"DC in three bits with restarts", dcApproximated, 3},
};

QByteArray progressive(const Sampling& s, const Script& script, QSize size = QSize(203, 157)) {
    JpegKind kind{s.name, s.components, s.h, s.v, true};
    kind.restartMcus = script.restartMcus;
    kind.scans = script.scans(s.components);
    return writtenJpeg(kind, size);
}

// The whole file decoded at size by Qt's reader, as the sheet decoded every JPEG before.
QImage wholeDecode(const QByteArray& file, QSize size) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    const bool transposed =
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    reader.setScaledSize(transposed ? size.transposed() : size);
    return reader.read();
}

// The same through the loader's decode of a CMYK file's inks from the whole file.
QImage wholeInksDecode(const QByteArray& hostPath, QSize size) {
    const HostFile file(hostPath);
    const RasterSource source = rasterSource(hostPath, file, readPictureHeader(file));
    return readSource(source,
                      [&](QImageReader& reader) { return readWithQt(reader, source, size); });
}

class JpegProgressive : public ::testing::Test {
protected:
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override { DecodeCache::instance().clear(); }

    QByteArray path(const QByteArray& bytes) {
        return QFile::encodeName(temp.write(QStringLiteral("p%1.jpg").arg(++files), bytes));
    }
    static QImage fromFirstScans(const QByteArray& hostPath, QSize size) {
        const HostFile file(hostPath);
        return decodeFromFirstScans(file, rasterSource(hostPath, file, readPictureHeader(file)),
                                    size);
    }
    static bool readsDcScans(const QByteArray& hostPath) {
        const HostFile file(hostPath);
        jpeg::ProgressiveStream scans(file);
        return !scans.stream().isEmpty();
    }

    testing_support::TempFolder temp;
    int files = 0;
};

TEST_F(JpegProgressive, GivesThePixelsOfTheWholeDecodeForEverySamplingAndScript) {
    // Sizes whose ratio to the picture is 1/8 or smaller: libjpeg's smallest scale, then Qt's
    // own scaling to the size.
    const QSize sizes[] = {QSize(25, 19), QSize(13, 10), QSize(1, 1)};
    for (const Sampling& s : Samplings)
        for (const Script& script : Scripts) {
            const QByteArray file = progressive(s, script);
            const QByteArray p = path(file);
            for (const QSize size : sizes) {
                const QImage first = fromFirstScans(p, size);
                ASSERT_EQ(first.size(), size) << s.name << ", " << script.name;
                // A CMYK file's inks go through its press profile, in the decode of the whole
                // file as in that of its first scans.
                const QImage whole =
                    s.components == 4 ? wholeInksDecode(p, size) : wholeDecode(file, size);
                ASSERT_EQ(whole.size(), size);
                EXPECT_EQ(first.convertToFormat(whole.format()), whole)
                    << s.name << ", " << script.name << " at " << size.width() << " x "
                    << size.height() << ": " << maxChannelDifference(first, whole);
            }
        }
}

TEST_F(JpegProgressive, TheLoadersThumbnailIsTheWholeDecodesAtAnyOrientation) {
    const Sampling s = Samplings[0];
    for (const Script& script : Scripts)
        for (const int orientation : {1, 6, 8}) {
            QByteArray file = progressive(s, script, QSize(811, 605));
            if (orientation != 1)
                file = withExifOrientation(file, orientation);
            const PictureRef picture = loadPictureFromHost(path(file), 0, 0, QSize(94, 94));
            ASSERT_TRUE(picture);
            const QSize display = fitWithin(picture->naturalPixels(), QSize(94, 94));
            EXPECT_EQ(display, orientation == 1 ? QSize(94, 70) : QSize(70, 94));
            const QImage shown = picture->imageAt(display);
            const QImage whole = wholeDecode(file, display);
            EXPECT_EQ(shown.convertToFormat(whole.format()), whole)
                << script.name << ", orientation " << orientation;
        }
}

TEST_F(JpegProgressive, ASizeThatNeedsTheACValuesIsNotMadeFromTheDcScans) {
    const QByteArray p = path(progressive(Samplings[0], Scripts[0]));
    // 203 x 157 at 25 x 20 is not quite an eighth down: libjpeg's scale of 2/8.
    EXPECT_TRUE(fromFirstScans(p, QSize(25, 20)).isNull());
    EXPECT_TRUE(fromFirstScans(p, QSize(102, 79)).isNull());
    EXPECT_FALSE(fromFirstScans(p, QSize(25, 19)).isNull());
}

TEST_F(JpegProgressive, ABaselineFileIsDecodedWhole) {
    const QByteArray p = path(writtenJpeg(JpegKinds[0]));
    EXPECT_FALSE(readsDcScans(p));
    EXPECT_TRUE(fromFirstScans(p, QSize(25, 19)).isNull());
}

TEST_F(JpegProgressive, AFileWhoseDcIsNeverRefinedToItsLastBitIsDecodedWhole) {
    const Script unfinished = {"DC to bit 1",
                               [](int n) {
                                   std::vector<JpegScan> scans = {{allOf(n), 0, 0, 0, 1}};
                                   for (const JpegScan& s : acScans(n))
                                       scans.push_back(s);
                                   return scans;
                               },
                               0};
    const QByteArray file = progressive(Samplings[0], unfinished);
    const QByteArray p = path(file);
    EXPECT_FALSE(readsDcScans(p));
    const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(25, 25));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageAt(QSize(25, 19)), wholeDecode(file, QSize(25, 19)));
}

// The first scan's data begins after the first SOS segment.
qsizetype firstScanData(const QByteArray& file) {
    const qsizetype sos = file.indexOf("\xFF\xDA");
    return sos + 2 + (uchar(file[sos + 2]) << 8 | uchar(file[sos + 3]));
}

TEST_F(JpegProgressive, AFileCutShortIsRefusedAsBefore) {
    const QByteArray file = progressive(Samplings[0], Scripts[2]);
    const qsizetype dc = firstScanData(file);
    // Within the first DC scan, within the DC refinements, within the AC scans.
    const qsizetype lastSos = file.lastIndexOf("\xFF\xDA");
    for (const qsizetype cut :
         {dc + 20, file.indexOf("\xFF\xDA", dc) + 30, lastSos + 40, file.size() - 2}) {
        const QByteArray p = path(file.left(cut));
        EXPECT_FALSE(readsDcScans(p)) << cut;
        EXPECT_EQ(errorOf([&] { loadPictureFromHost(p, 0, 0, QSize(25, 25)); }),
                  err::InvalidPicture)
            << cut;
    }
}

TEST_F(JpegProgressive, ACodeInNoTableIsDecodedWholeAsBefore) {
    QByteArray file = progressive(Samplings[0], Scripts[1]);
    // Sixteen bits of ones begin no code of a table that libjpeg made.
    file.insert(firstScanData(file), QByteArray("\xFF\x00\xFF\x00", 4));
    const QByteArray p = path(file);
    EXPECT_FALSE(readsDcScans(p));
    const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(25, 25));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageAt(QSize(25, 19)), wholeDecode(file, QSize(25, 19)));
}

TEST_F(JpegProgressive, AnACScanThatLibjpegRefusesIsRefusedAsBefore) {
    QByteArray file = progressive(Samplings[0], Scripts[1]);
    // The second scan (the first AC scan) names an AC table that the file never defines.
    const qsizetype second = file.indexOf("\xFF\xDA", firstScanData(file));
    file[second + 6] = char(0x03);
    const QByteArray p = path(file);
    EXPECT_FALSE(readsDcScans(p));
    EXPECT_TRUE(wholeDecode(file, QSize(25, 19)).isNull());
    EXPECT_EQ(errorOf([&] { loadPictureFromHost(p, 0, 0, QSize(25, 25)); }), err::InvalidPicture);
}

} // namespace

namespace {

TEST_F(JpegProgressive, APartHasThePixelsOfTheWholeDecodeCutForEverySamplingAndScript) {
    for (const Sampling& s : Samplings)
        for (const Script& script : Scripts)
            for (const int orientation : {1, 6}) {
                if (orientation != 1 && &s != &Samplings[0])
                    continue; // the orientation is the part's own business: one sampling shows it
                QByteArray file = progressive(s, script, QSize(643, 411));
                if (orientation != 1)
                    file = withExifOrientation(file, orientation);
                const QByteArray p = path(file);
                const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(94, 94));
                ASSERT_TRUE(picture);
                const QSize natural = picture->naturalPixels();
                const QImage whole = picture->imageAt(natural);
                ASSERT_EQ(whole.size(), natural);
                // And one of the middle, off the MCUs of the edges.
                QList<QRect> parts = partsOf(natural);
                parts << QRect(200, 300, 150, 100);
                for (const QRect part : parts) {
                    const QImage shown = picture->regionAt(natural, part);
                    EXPECT_EQ(shown.convertToFormat(whole.format()), whole.copy(part))
                        << s.name << ", " << script.name << ", orientation " << orientation
                        << ", part at " << part.x() << ", " << part.y() << " of " << part.width()
                        << " x " << part.height();
                }
            }
}

TEST_F(JpegProgressive, APartIsDecodedFromAStreamOfItsOwnBlocks) {
    const QByteArray p = path(progressive(Samplings[0], Scripts[0], QSize(643, 411)));
    const HostFile file(p);
    jpeg::ProgressiveStream part(file, QRect(300, 200, 150, 120));
    ASSERT_TRUE(part.valid());
    // The MCUs of 16 x 16 that hold the part, and one round it.
    EXPECT_EQ(part.origin(), QPoint(272, 176));
    EXPECT_EQ(part.size(), QSize(208, 160));
    EXPECT_FALSE(part.stream().isEmpty());
    jpeg::ProgressiveStream corner(file, QRect(630, 400, 13, 11));
    EXPECT_EQ(corner.origin(), QPoint(608, 384));
    EXPECT_EQ(corner.size(), QSize(35, 27));
    EXPECT_FALSE(corner.stream().isEmpty());
}

TEST_F(JpegProgressive, AComponentWhoseLastMcuRowHoldsOneRowOfItsBlocksIsReadToItsLastRow) {
    // 150 rows: the full component of 4:2:0 and 4:4:0 has 19 rows of blocks in its own scans,
    // the last MCU row only one of them; 129 columns likewise for 4:2:2's 17 columns.
    const QSize size(129, 150);
    for (const Sampling& s : {Samplings[0], Samplings[2], Samplings[3]})
        for (const Script& script : {Scripts[0], Scripts[2], Scripts[4]}) {
            const QByteArray file = progressive(s, script, size);
            const QByteArray p = path(file);
            ASSERT_TRUE(readsDcScans(p)) << s.name << ", " << script.name;
            const QImage first = fromFirstScans(p, QSize(16, 18));
            const QImage whole = wholeDecode(file, QSize(16, 18));
            ASSERT_EQ(first.size(), whole.size()) << s.name << ", " << script.name;
            EXPECT_EQ(first.convertToFormat(whole.format()), whole)
                << s.name << ", " << script.name;
            // The part of the last rows, decoded from a stream of its own blocks.
            const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(94, 94));
            ASSERT_TRUE(picture);
            const QImage all = picture->imageAt(size);
            const QRect bottom(3, 131, 120, 19);
            EXPECT_EQ(picture->regionAt(size, bottom).convertToFormat(all.format()),
                      all.copy(bottom))
                << s.name << ", " << script.name;
        }
}

// Where the data of the n-th scan (from 0) begins and ends: after its SOS segment, up to the
// marker after it.
std::pair<qsizetype, qsizetype> scanData(const QByteArray& file, int n) {
    qsizetype sos = file.indexOf("\xFF\xDA");
    for (int i = 0; i < n; ++i)
        sos = file.indexOf("\xFF\xDA", sos + 2);
    const qsizetype begin = sos + 2 + (uchar(file[sos + 2]) << 8 | uchar(file[sos + 3]));
    qsizetype end = begin;
    while (
        !(uchar(file[end]) == 0xFF && file[end + 1] != 0 && (uchar(file[end + 1]) & 0xF8) != 0xD0))
        ++end;
    return {begin, end};
}

TEST_F(JpegProgressive, AScanCutShortWhileTheOthersGoOnIsDecodedWholeAsBefore) {
    // libjpeg's own script: the DC of all, the first AC bits of the luma, then of each chroma
    // component, whose AC values a thumbnail of 4:2:0 reads. The first chroma scan loses the
    // second half of its data; the scans after it are whole.
    const QByteArray whole = progressive(Samplings[0], Scripts[0]);
    const auto [begin, end] = scanData(whole, 2);
    ASSERT_GT(end - begin, 20);
    QByteArray file = whole;
    file.remove(begin + (end - begin) / 2, end - begin - (end - begin) / 2);
    const QByteArray p = path(file);
    EXPECT_FALSE(readsDcScans(p));
    const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(25, 25));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageAt(QSize(25, 19)), wholeDecode(file, QSize(25, 19)));
    // Cut in a scan the thumbnail passes over (the luma's), it is still made from the scans, with
    // the pixels libjpeg makes of the file.
    const auto [lumaBegin, lumaEnd] = scanData(whole, 1);
    QByteArray luma = whole;
    luma.remove(lumaBegin + (lumaEnd - lumaBegin) / 2, (lumaEnd - lumaBegin) / 4);
    const QByteArray lumaPath = path(luma);
    EXPECT_TRUE(readsDcScans(lumaPath));
    EXPECT_EQ(fromFirstScans(lumaPath, QSize(25, 19)).convertToFormat(QImage::Format_RGB32),
              wholeDecode(luma, QSize(25, 19)).convertToFormat(QImage::Format_RGB32));
}

TEST_F(JpegProgressive, ARestartIntervalWhoseDataEndsBeforeItsBlocksIsDecodedWholeAsBefore) {
    // libjpeg's own script with a restart marker every 7 MCUs: the first DC scan's first
    // interval loses half its bytes, its marker and the intervals after it whole. libjpeg leaves
    // the rest of that interval's blocks at 0, where the zero bits after its data would decode
    // to other values.
    const QByteArray whole = progressive(Samplings[0], Scripts[4]);
    const auto [begin, end] = scanData(whole, 0);
    const qsizetype marker = whole.indexOf("\xFF\xD0", begin);
    ASSERT_GT(marker, begin + 4);
    ASSERT_LT(marker, end);
    QByteArray file = whole;
    file.remove(begin + (marker - begin) / 2, (marker - begin) - (marker - begin) / 2);
    const QByteArray p = path(file);
    EXPECT_FALSE(readsDcScans(p));
    const PictureRef picture = loadPictureFromHost(p, 0, 0, QSize(25, 25));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageAt(QSize(25, 19)), wholeDecode(file, QSize(25, 19)));
}

} // namespace
