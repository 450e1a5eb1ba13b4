#pragma once

// The main window on a fixture drive C: with folders of pictures made by each test, and the
// means to click its thumbnails and the viewer as the user does.
#include "app/foto.h"
#include "app/globals.h"
#include "platform/core/twips.h"
#include "platform/pictures/naturalview.h"
#include "sheet/sheet.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"
#include "viewer/zoom.h"

#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace viewer_tests {

/// The bytes of a picture file in Qt's format ("bmp", "jpeg") of an image.
inline QByteArray fileOf(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

/// A picture of one colour with a square of another in its middle.
inline QImage marked(QSize size, QColor ground, QColor middle, int side) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(ground);
    for (int y = (size.height() - side) / 2; y < (size.height() + side) / 2; ++y)
        for (int x = (size.width() - side) / 2; x < (size.width() + side) / 2; ++x)
            image.setPixel(x, y, middle.rgb());
    return image;
}

/// Whether two colours are alike within JPEG's rounding.
inline bool near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 &&
           std::abs(qBlue(a) - b.blue()) < 40;
}

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::startProgramWindow(foto)); }
    void TearDown() override {
        foto.reset(); // the viewer goes with it
        platform::waitForNaturalViews();
    }

    /// Writes pictures p1.bmp ... pn.bmp of their own colours (colour(k)) into the folder and
    /// shows it on the sheet as the tree would, PercorsoCorrente included.
    void showFolder(const QString& name, int n, QSize size = QSize(40, 30)) {
        for (int k = 1; k <= n; ++k)
            drive.write(name + QStringLiteral("/p%1.bmp").arg(k),
                        testing_support::bmpBytes(colour(k), size));
        fill(name);
    }
    /// The same with JPEGs p1.jpg ... pn.jpg of their own flat colours, of a size.
    void showJpegs(const QString& name, int n, QSize size) {
        for (int k = 1; k <= n; ++k)
            drive.write(name + QStringLiteral("/p%1.jpg").arg(k),
                        fileOf(marked(size, colour(k), colour(k), 0), "jpeg"));
        fill(name);
    }
    /// Shows a folder of the drive, files as they are.
    void fill(const QString& name) {
        drive.mkdir(name);
        vistolo::PercorsoCorrente = QStringLiteral("C:\\") + name;
        vistolo::MostraCartella(vistolo::PercorsoCorrente);
    }
    static QColor colour(int k) { return QColor::fromHsv(k * 60 % 360, 255, 230); }

    /// A click on thumbnail k of the sheet.
    void clickThumbnail(int k, Qt::MouseButton button = Qt::LeftButton) {
        platform::Image& t = foto->Foto1(k);
        QTest::mouseClick(t.layer(), button, Qt::NoModifier, t.pixelRect().center());
    }
    /// A click in the viewer: on its picture, or on the bare window beside it.
    void clickViewer(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     bool onPicture = true) {
        vistolo::Zoom& z = vistolo::ZOOM();
        const QPoint at = onPicture ? z.Image1.pixelRect().center() : QPoint(2, 2);
        QTest::mouseClick(z.Image1.layer(), button, modifiers, at);
    }
    /// Opens the viewer on thumbnail k and waits until it is on screen.
    void open(int k) {
        clickThumbnail(k);
        ASSERT_TRUE(vistolo::ZOOM().isLoaded());
        // Nothing was decoded before the opening, so its look-ahead is the least; the steps'
        // are too unless a test sets the pace.
        vistolo::ZOOM().fixedPace = vistolo::LookAheadPace{};
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vistolo::ZOOM().widget()));
    }
    /// The viewer's client area as drawn, once its picture's own pixels are ready.
    QImage shown() {
        vistolo::Zoom& z = vistolo::ZOOM();
        const bool ready = QTest::qWaitFor([&] {
            z.widget()->grab(); // draws, and so asks for the part it shows
            return z.Image1.naturalPartReady();
        });
        EXPECT_TRUE(ready) << "the picture's part never came";
        return z.widget()->grab().toImage();
    }

    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<vistolo::Foto> foto;
};

} // namespace viewer_tests
