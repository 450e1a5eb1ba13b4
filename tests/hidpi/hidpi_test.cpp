// The main window at a device pixel ratio of 2: places stay in twips, 15 to a logical pixel, and
// thumbnails are decoded at their physical size.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/pictures/decodecache.h"
#include "platform/shell/shellicons.h"
#include "sheet/sheet.h"
#include "support/pictures.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Set before main() makes the application: every screen of this program has twice the pixels.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override {
        vistolo::resetSharedState();
        vistolo::resetTreeState();
        fixture.mkdir(QStringLiteral("c"));
        drives = std::make_unique<testing_support::DriveTableOverride>(
            QStringLiteral("C=%1/c").arg(fixture.path()));
        ASSERT_TRUE(testing_support::showProgramWindow(foto));
        ASSERT_TRUE(scaled);
        ASSERT_EQ(foto->widget()->devicePixelRatioF(), 2.0);
    }

    testing_support::TempFolder fixture;
    std::unique_ptr<testing_support::DriveTableOverride> drives;
    std::unique_ptr<vistolo::Foto> foto;
};

TEST_F(HiDpi, TwipsStayFifteenToALogicalPixel) {
    EXPECT_EQ(foto->scaleWidth(), 11175);
    EXPECT_EQ(foto->scaleHeight(), 8475);
    EXPECT_EQ(foto->widget()->size(), QSize(745, 565)) << "logical pixels";
    EXPECT_EQ(foto->Foto1(0).pixelRect().size(), QSize(93, 93)) << "1400 twips";
}

TEST_F(HiDpi, AThumbnailIsDecodedAtItsPhysicalSize) {
    // Inside its border a thumbnail is 91 logical pixels: 182 physical ones.
    EXPECT_EQ(foto->Foto1(0).displaySize(), QSize(182, 182));
    fixture.write(QStringLiteral("c/grande.bmp"),
                  testing_support::bmpBytes(QColor(0x20, 0x80, 0xC0), QSize(400, 400)));
    platform::DecodeCache::instance().clear();
    vistolo::MostraCartella(QStringLiteral("C:\\"));
    ASSERT_TRUE(foto->Foto1.exists(1));
    EXPECT_EQ(foto->Foto1(1).displaySize(), QSize(182, 182));
    // Painted at twice the pixels from the image decoded for the sheet: a decode at the logical
    // size would leave the painting to decode the physical one again, into the shared cache.
    const QPixmap shown = foto->widget()->grab();
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(platform::DecodeCache::instance().bytesHeld(), 0);
}

TEST_F(HiDpi, TheTreesIconsHaveTwiceThePixels) {
    // The drive's node shows the shell's icon of the drive, drawn over the white of PicSmall.
    const platform::Node drive = foto->TreeView1.node(3);
    ASSERT_EQ(drive.text().left(2), QStringLiteral("C:"));
    const QImage shown = foto->ImageList1.image(drive.image());
    EXPECT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(foto->ImageList1.pixmap(drive.image()).deviceIndependentSize(), QSizeF(16, 16));

    platform::SHFILEINFOA info{};
    platform::SHGetFileInfoA(QStringLiteral("C:\\"), 0, &info, sizeof info,
                             platform::SHGFI_SYSICONINDEX | platform::SHGFI_SMALLICON);
    const QImage icon = platform::ShellImageList::instance().image(info.iIcon);
    ASSERT_EQ(icon.size(), QSize(32, 32)) << "the shell's icon is made with twice the pixels";
    QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(QRect(0, 0, 32, 32), icon);
    expected.setDevicePixelRatio(2.0);
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected)
        << "the shell's icon pixel for pixel, not a 16-pixel copy enlarged";
}

} // namespace
