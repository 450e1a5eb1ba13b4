// A hostile folder: files that claim huge pictures in a kilobyte, truncated and empty files of
// every format, and a file that goes away between the listing and the decode. Each bomb is
// loaded as a thumbnail in a child process of its own, whose peak resident memory shows what the
// load cost (so that what an earlier case allocated cannot hide what a later one does).
#include "../../metafile/record_builder.h"
#include "bombs.h"
#include "fixtures.h"

#include "data/icon_writer.h"
#include "platform/core/error.h"
#include "platform/files/folderlisting.h"
#include "platform/pictures/pictureloader.h"
#include "support/error_of.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

struct ChildOutcome {
    int error = -1; // the loader's error number, 0 when it loaded
    bool thumbnail = false;
    qint64 grownKb = -1; // the child's peak resident size less its size before the load
};

// Loads path as the sheet does (a thumbnail in a 94 x 94 box) in a child process.
ChildOutcome loadInChild(const QByteArray& path) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ChildOutcome out;
        const qint64 before = residentKb();
        try {
            const PictureRef picture = loadPictureFromHost(path, 0, 0, QSize(94, 94));
            out.error = 0;
            out.thumbnail =
                picture &&
                !picture->imageAt(fitWithin(picture->naturalPixels(), QSize(94, 94))).isNull();
        } catch (const Error& e) {
            out.error = e.number();
        }
        out.grownKb = peakResidentKb() - before;
        const bool sent = ::write(fds[1], &out, sizeof out) == ssize_t(sizeof out);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    ChildOutcome out;
    if (pid < 0 || ::read(fds[0], &out, sizeof out) != ssize_t(sizeof out))
        out = ChildOutcome{};
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return out;
}

class Bombs : public ::testing::TestWithParam<Bomb> {};

// Before these decoders, the RLE8 bomb took 0.99 GB and the GIF 0.8 GB.
TEST_P(Bombs, ThumbnailCostsMemoryOfTheThumbnailNotOfTheClaim) {
    const Bomb& bomb = GetParam();
    EXPECT_LE(bomb.bytes.size(), 1100);
    testing_support::TempFolder temp;
    const QByteArray path =
        QFile::encodeName(temp.write(QString::fromLatin1(bomb.fileName), bomb.bytes));
    const ChildOutcome out = loadInChild(path);
    ASSERT_GE(out.grownKb, 0) << "the child reported nothing";
    if (bomb.loads) {
        EXPECT_EQ(out.error, 0);
        EXPECT_TRUE(out.thumbnail);
    } else {
        EXPECT_EQ(out.error, err::InvalidPicture);
    }
    EXPECT_LT(out.grownKb, 24 * 1024);
}

INSTANTIATE_TEST_SUITE_P(HostileFolder, Bombs, ::testing::ValuesIn(bombs()),
                         [](const auto& row) { return std::string(row.param.name); });

// Every format whole, then cut short and empty: the whole file loads, the others fail with 481
// and without a word from the decoders.
struct CutCase {
    const char* name;
    std::function<QByteArray()> whole;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c) {
    return os << c.name;
}

int messages = 0;
void countMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++messages;
}

QByteArray noiseGif() {
    QList<int> indices;
    for (int i = 0; i < 60 * 40; ++i)
        indices << (i * 7 + i / 60) % 4;
    return gifFile(gifFixture(QSize(60, 40), indices, palette()));
}

QByteArray photoJpeg() {
    QImage image(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    return qtWritten(image, "jpeg", 90);
}

QByteArray icon(bool cursor) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(qRgb(30, 140, 60));
    return imagefiles::writeIconFile({{image, 32, {}}}, cursor);
}

QByteArray wmf() {
    metafile_test::WmfBuilder b;
    b.raw(0x041B, QByteArray("\x50\x00\x50\x00\x10\x00\x10\x00", 8)); // a rectangle
    return b.build();
}

QByteArray emf() {
    metafile_test::EmfBuilder b;
    b.record(43, {10, 10, 80, 80}); // a rectangle
    return b.build();
}

class CutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutShort, WholeLoadsCutOrEmptyFailsQuietly) {
    const QByteArray whole = GetParam().whole();
    testing_support::TempFolder temp;
    const auto load = [&](const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(temp.write(QStringLiteral("f.img"), bytes));
        return errorOf([&] { loadPictureFromHost(path, 0, 0, QSize(94, 94)); });
    };
    ASSERT_EQ(load(whole), 0);
    const QtMessageHandler previous = qInstallMessageHandler(countMessage);
    messages = 0;
    for (const qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(12), whole.size() / 3,
                                   whole.size() / 2, whole.size() - 40}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(load(whole.left(length)), err::InvalidPicture);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, 0);
}

const CutCase cutCases[] = {
    {"Bmp24", [] { return qtWritten(patternImage(), "bmp"); }},
    {"Rle8", [] { return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern()); }},
    {"Rle4", [] { return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern()); }},
    {"Gif", noiseGif},
    {"Jpeg", photoJpeg},
    {"Icon", [] { return icon(false); }},
    {"Cursor", [] { return icon(true); }},
    {"Wmf", wmf},
    {"Emf", emf},
};

INSTANTIATE_TEST_SUITE_P(HostileFolder, CutShort, ::testing::ValuesIn(cutCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Files whose data is small because their picture is plain, not because they lie: each loads,
// and its thumbnail shows the plain colour.
TEST(HostileFolder, PlainPicturesInLittleDataStillLoad) {
    QImage grey(4000, 3000, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(50);
        ASSERT_TRUE(writer.write(grey.copy(0, 0, 2000, 1500)));
    }
    GifFixture gif = gifFixture(QSize(3000, 2000), QList<int>(3000 * 2000, 2), palette());
    const QList<std::pair<const char*, QByteArray>> files = {
        {"baseline JPEG", qtWritten(grey, "jpeg", 50)},
        {"progressive JPEG", progressive},
        {"GIF", gifFile(gif)},
    };
    testing_support::TempFolder temp;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QByteArray path = QFile::encodeName(temp.write(QStringLiteral("plain"), bytes));
        const PictureRef picture = loadPictureFromHost(path, 0, 0, QSize(94, 94));
        ASSERT_TRUE(picture);
        const QImage shown = picture->imageAt(fitWithin(picture->naturalPixels(), QSize(94, 94)));
        ASSERT_FALSE(shown.isNull());
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        const QColor want =
            std::strcmp(name, "GIF") == 0 ? QColor(palette().at(2)) : QColor(128, 128, 128);
        EXPECT_NEAR(centre.red(), want.red(), 3);
        EXPECT_NEAR(centre.green(), want.green(), 3);
        EXPECT_NEAR(centre.blue(), want.blue(), 3);
    }
}

// A file listed with the folder but removed before its decode fails with 53, as a missing one.
TEST(HostileFolder, FileThatVanishesBetweenListingAndDecode) {
    testing_support::TempFolder temp;
    temp.write(QStringLiteral("a.bmp"), qtWritten(patternImage(), "bmp"));
    const QString gone = temp.write(QStringLiteral("b.gif"), noiseGif());
    const QList<FolderEntry> entries = listFolder(temp.hostPath(), FolderFilter::Files);
    ASSERT_EQ(entries.size(), 2);
    ASSERT_TRUE(QFile::remove(gone));
    for (const FolderEntry& entry : entries) {
        const QByteArray path = temp.hostPath() + '/' + entry.hostName;
        EXPECT_EQ(errorOf([&] { loadPictureFromHost(path); }),
                  entry.hostName == "b.gif" ? err::FileNotFound : 0)
            << entry.hostName.constData();
    }
}

} // namespace
