#pragma once

// A main window on a fixture drive C:, its viewport 5235 twips wide and 5715 high (three
// thumbnails a row, a little over three rows in view), with folders of pictures of one colour
// each made by the test.
#include "app/foto.h"
#include "app/globals.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QColor>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sheet_tests {

/// The colour of picture n of a folder.
inline QColor colourOf(int n) {
    return QColor::fromHsv((n * 47) % 360, 220, 230);
}

class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::startProgramWindow(foto));
        // The viewport's size for the fill alone, whatever the window's layout made of it.
        foto->setWidth(9000);
        QCoreApplication::processEvents();
        foto->TreeView1.setWidth(foto->width() - 280 - 5235);
        foto->Frame1.setHeight(5715);
    }

    /// A folder of n pictures p01.bmp, p02.bmp, ..., each of its own colour; its Windows path.
    QString folder(const QString& name, int n) {
        drive.mkdir(name);
        for (int i = 1; i <= n; ++i)
            drive.write(name + QStringLiteral("/p%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                        testing_support::bmpBytes(colourOf(i)));
        return QStringLiteral("C:\\") + name;
    }

    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<vistolo::Foto> foto;
};

} // namespace sheet_tests
