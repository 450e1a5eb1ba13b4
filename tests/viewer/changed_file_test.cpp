// A picture whose file changes or goes while the viewer is open: the viewer never shows a blank
// window while the thumbnail shows a picture. A file that is still a picture has its part decoded
// from it; one that is gone or broken keeps the thumbnail, enlarged; a part decoded ahead is
// shown only while its file is what it was decoded from.
#include "viewer_fixture.h"

#include <QDateTime>
#include <QFile>

namespace {

using namespace viewer_tests;
using vistolo::ZOOM;

enum class Change { Deleted, SameSizePicture, OtherSizePicture, BrokenFile };
enum class Moment { BeforeItsDecode, AfterItsDecodeAhead };

struct Case {
    const char* name;
    Change change;
    Moment moment;
    bool showsNewPicture; ///< else the old picture, its thumbnail enlarged
};

const Case cases[] = {
    {"DeletedWhileOpen", Change::Deleted, Moment::BeforeItsDecode, false},
    {"DeletedAfterItsDecodeAhead", Change::Deleted, Moment::AfterItsDecodeAhead, false},
    {"ReplacedByAPictureOfItsSize", Change::SameSizePicture, Moment::BeforeItsDecode, true},
    {"ReplacedByAPictureOfAnotherSize", Change::OtherSizePicture, Moment::BeforeItsDecode, true},
    {"ReplacedByABrokenFile", Change::BrokenFile, Moment::BeforeItsDecode, false},
    {"ReplacedAfterItsDecodeAhead", Change::SameSizePicture, Moment::AfterItsDecodeAhead, true},
    {"ReplacedByABrokenFileAfterItsDecodeAhead", Change::BrokenFile, Moment::AfterItsDecodeAhead,
     false},
};

class ChangedFile : public ViewerFixture, public ::testing::WithParamInterface<Case> {
protected:
    static constexpr QSize Size{400, 300}; // bigger than a thumbnail: the viewer needs the file
    static QColor replacement() { return colour(6); } // no other picture's, nor a bare window's

    QString file(int k) const { return drive.path() + QStringLiteral("/Cambia/p%1.bmp").arg(k); }

    // Changes the file of picture k as the case says. A new file gets a time ten seconds on, as
    // a copy made later would: the clock's tick could give it the time of the one it replaces.
    void change(int k) {
        const QString path = file(k);
        const QDateTime before = QFileInfo(path).lastModified();
        switch (GetParam().change) {
        case Change::Deleted:
            ASSERT_TRUE(QFile::remove(path));
            return;
        case Change::SameSizePicture:
            drive.write(QStringLiteral("Cambia/p%1.bmp").arg(k),
                        testing_support::bmpBytes(replacement(), Size));
            break;
        case Change::OtherSizePicture:
            drive.write(QStringLiteral("Cambia/p%1.bmp").arg(k),
                        fileOf(marked(QSize(900, 500), replacement(), replacement(), 0), "jpeg"));
            break;
        case Change::BrokenFile:
            drive.write(QStringLiteral("Cambia/p%1.bmp").arg(k),
                        testing_support::bmpBytes(replacement(), Size).left(500));
            break;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(before.addSecs(10), QFileDevice::FileModificationTime));
    }
    // Lets every decode under way finish and hand its result over.
    static void settle() {
        platform::waitForNaturalViews();
        QCoreApplication::processEvents();
    }
};

TEST_P(ChangedFile, ShowsTheFileAsItIsOrTheThumbnailEnlargedNeverABlankWindow) {
    const Case& c = GetParam();
    for (int k = 1; k <= 5; ++k)
        drive.write(QStringLiteral("Cambia/p%1.bmp").arg(k),
                    testing_support::bmpBytes(colour(k), Size));
    fill(QStringLiteral("Cambia"));
    open(1);
    (void)shown();
    settle(); // the parts of pictures 2, 3 and 4 decoded ahead
    ASSERT_EQ(ZOOM().Image1.naturalPartsHeld(), 4);
    // Picture 5 is decoded only once the viewer comes near it; picture 2 is decoded already.
    const int k = c.moment == Moment::BeforeItsDecode ? 5 : 2;
    change(k);
    for (int step = 1; step < k; ++step) {
        clickViewer(Qt::LeftButton);
        (void)shown();
        settle();
    }
    ASSERT_EQ(vistolo::FotoCorrente, k);
    EXPECT_NE(foto->Foto1(k).picture(), nullptr) << "the thumbnail still holds its picture";
    const QImage seen = shown();
    const QPoint middle = ZOOM().widget()->rect().center();
    const QColor expected = c.showsNewPicture ? replacement() : colour(k);
    EXPECT_TRUE(near(seen.pixel(middle), expected))
        << "shows " << qPrintable(QColor(seen.pixel(middle)).name()) << ", not "
        << qPrintable(expected.name());
    // The picture's place, at the size of the thumbnail's picture, is filled.
    const QRect place = ZOOM().Image1.pixelRect();
    EXPECT_TRUE(near(seen.pixel(place.topLeft() + QPoint(3, 3)), expected));
    EXPECT_TRUE(near(seen.pixel(place.bottomRight() - QPoint(3, 3)), expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedFile, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
