/*
 * Tests the reading ahead of a folder: FolderPrefetch lists the folder and starts decoding the
 * pictures that match a pattern, before anyone asks for them. The tests first read the listing,
 * then ask for the decodes with a list of paths, and get them when that list is the one being
 * decoded. Paths that name no folder must fail when the listing is read and give no decodes.
 */
#include "platform/core/error.h"
#include "platform/files/paths.h"
#include "sheet/folder_prefetch.h"
#include "support/pictures.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using vistolo::FolderPrefetch;

// A drive C: holding two pictures, a file the pattern leaves out and a folder.
class Prefetch : public ::testing::Test {
protected:
    void SetUp() override {
        drive.write(QStringLiteral("a.bmp"), testing_support::bmpBytes(Qt::red));
        drive.write(QStringLiteral("b.bmp"), testing_support::bmpBytes(Qt::blue));
        drive.write(QStringLiteral("nota.txt"), "text");
        drive.mkdir(QStringLiteral("sotto"));
    }
    testing_support::TempFolder drive;
    // Built from drive's path, so it has to stay declared after it. C: is the one drive it maps.
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
};

TEST_F(Prefetch, ListsTheFolderAndHandsOverTheDecodesOfItsListedFilesOnly) {
    const QStringList listed = {QStringLiteral("C:\\a.bmp"), QStringLiteral("C:\\b.bmp")};
    struct Case {
        const char* what;
        QStringList asked;
        bool handedOver;
    };
    // Each case makes its own FolderPrefetch, because the decodes can be taken just once from one.
    for (const Case& c :
         {Case{"the files the list holds", listed, true},
          Case{"another list", {QStringLiteral("C:\\a.bmp")}, false}, Case{"none", {}, false}}) {
        FolderPrefetch reading(QStringLiteral("C:\\"), QStringLiteral("*.bmp"), QSize(8, 8), 0);
        // The folder is recognised in another spelling, with a small drive letter and a forward
        // slash.
        EXPECT_TRUE(reading.reads(QStringLiteral("c:/")));
        EXPECT_TRUE(reading.isFolder()) << c.what;
        QStringList names;
        for (const platform::FolderEntry& e : reading.files())
            names << e.name;
        // The pattern limits the decodes, not the listing: nota.txt is listed here but missing
        // from the decoded paths below. The folder sotto is left out, since these are files.
        EXPECT_EQ(names, (QStringList{QStringLiteral("a.bmp"), QStringLiteral("b.bmp"),
                                      QStringLiteral("nota.txt")}))
            << c.what;
        const std::unique_ptr<vistolo::ThumbnailDecodes> decodes = reading.takeDecodes(c.asked);
        EXPECT_EQ(decodes != nullptr, c.handedOver) << c.what;
        if (decodes) {
            EXPECT_EQ(decodes->paths(), listed);
            // Decodes are taken by an index counted from 0, so 1 is b.bmp.
            EXPECT_NE(decodes->take(1), nullptr) << "the decode of the second file";
            EXPECT_EQ(reading.takeDecodes(c.asked), nullptr) << "handed over once";
        }
    }
}

TEST_F(Prefetch, AFolderThatIsNotThereFailsAsItsListingWouldAndStartsNoDecodes) {
    // The first path does not exist and the second is a file; both count as no folder. The failure
    // shows when files() is called, not when the object is made.
    for (const QString& path : {QStringLiteral("C:\\manca"), QStringLiteral("C:\\a.bmp")}) {
        FolderPrefetch reading(path, QStringLiteral("*.*"), QSize(8, 8), 0);
        EXPECT_FALSE(reading.isFolder()) << path.toStdString();
        EXPECT_THROW(reading.files(), platform::Error) << path.toStdString();
        EXPECT_EQ(reading.takeDecodes({}), nullptr) << path.toStdString();
    }
    // A path of no drive names no folder, not even itself, and fails as its listing would.
    FolderPrefetch nowhere(QStringLiteral("Q:\\foto"), QStringLiteral("*.*"), QSize(8, 8), 0);
    EXPECT_FALSE(nowhere.reads(QStringLiteral("C:\\")));
    // Even the very path it was made with does not match, because Q: is not in the drive table.
    EXPECT_FALSE(nowhere.reads(QStringLiteral("Q:\\foto")));
    EXPECT_FALSE(nowhere.isFolder());
    EXPECT_THROW(nowhere.files(), platform::Error);
}

} // namespace
