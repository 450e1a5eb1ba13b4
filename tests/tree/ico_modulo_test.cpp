#include "platform/shell/shellicons.h"
#include "tree/ico_modulo.h"
#include "tree_fixture.h"

#include <QFile>
#include <QPainter>

namespace {

using namespace tree_tests;
using vistolo::ICO_MODULO::IconaCartella;
using vistolo::ICO_MODULO::IconaDaFile;
using vistolo::ICO_MODULO::IconaFile;

class IconTest : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        folders({QStringLiteral("c/Uno"), QStringLiteral("c/Due")});
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));
    }

    // A folder of the C drive whose .directory gives it an icon of its own.
    QString folderWithIcon(const QString& name, const QString& icon) const {
        fixture.write(QStringLiteral("c/") + name + QStringLiteral("/.directory"),
                      "[Desktop Entry]\nIcon=" + icon.toUtf8() + '\n');
        return QStringLiteral("C:\\") + name;
    }

    platform::ImageList& images() const { return foto->ImageList1; }
};

bool allWhite(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// The shell's picture of an icon over a white 16 x 16 square, as a drawing of it must look.
QImage overWhite(int systemIndex) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter(&img).drawImage(0, 0, platform::ShellImageList::instance().image(systemIndex));
    return img;
}

TEST_F(IconTest, ANewIconIsAppendedWithItsKeyAndFoundAgainByIt) {
    const int n = images().count();
    const QString first = folderWithIcon(QStringLiteral("Musica"), QStringLiteral("tree-test-a"));
    const QString same = folderWithIcon(QStringLiteral("Canzoni"), QStringLiteral("tree-test-a"));

    EXPECT_EQ(IconaFile(first), n + 1);
    const int index = vistolo::InfoFile.iIcon;
    EXPECT_GE(index, platform::ShellImageList::FirstOther);
    EXPECT_EQ(images().key(n + 1), QStringLiteral("A%1").arg(index));
    EXPECT_EQ(IconaFile(same), n + 1) << "the same system icon, the same image";
    EXPECT_EQ(images().count(), n + 1);

    // Plain folders share the image that startup made for them.
    EXPECT_EQ(IconaFile(QStringLiteral("C:\\Uno")), IconaFile(QStringLiteral("C:\\Due")));
    EXPECT_EQ(images().key(IconaFile(QStringLiteral("C:\\Uno"))), QStringLiteral("A3"));
    EXPECT_EQ(images().count(), n + 1);
}

TEST_F(IconTest, EveryNewIconIsDrawnOnACleanWhiteSurface) {
    const int n = images().count();
    // Icons of other shapes than the folder drawn last at startup, one after the other: nothing
    // of an earlier one shows in a later one.
    for (const char* name : {"media-optical", "drive-removable-media", "user-home"}) {
        const QString path = folderWithIcon(QString::fromLatin1(name), QString::fromLatin1(name));
        const int image = IconaFile(path);
        EXPECT_EQ(images().image(image), overWhite(vistolo::InfoFile.iIcon)) << name;
    }
    EXPECT_EQ(images().count(), n + 3);
}

TEST_F(IconTest, IconaDaFileAppendsAnImageEveryTime) {
    const int n = images().count();
    EXPECT_EQ(IconaDaFile(vistolo::PercorsoExplorer, 3), n + 1);
    EXPECT_EQ(IconaDaFile(vistolo::PercorsoExplorer, 3), n + 2);
    EXPECT_EQ(images().image(n + 1), images().image(n + 2));
    EXPECT_FALSE(allWhite(images().image(n + 1))) << "the Desktop icon of explorer.exe";
    EXPECT_TRUE(images().key(n + 1).isEmpty());
}

TEST_F(IconTest, AFileThatDoesNotExistGivesABlankWhiteImage) {
    int n = images().count();
    for (int number : {0, 3}) {
        EXPECT_EQ(IconaDaFile(QStringLiteral("C:\\WINDOWS\\explorer.exe"), number), n + 1);
        EXPECT_TRUE(allWhite(images().image(n + 1)));
        ++n;
    }
    // A number the file does not hold: no icon either.
    EXPECT_EQ(IconaDaFile(vistolo::PercorsoExplorer, 9999), n + 1);
    EXPECT_TRUE(allWhite(images().image(n + 1)));
}

struct FolderIcon {
    const char* path;
    std::int32_t icon;
    friend void PrintTo(const FolderIcon& f, std::ostream* os) { *os << f.path; }
};

class IconaCartellaTest : public IconTest, public ::testing::WithParamInterface<FolderIcon> {};

TEST_P(IconaCartellaTest, LeavesTheSystemIconIndexAndAddsNoImage) {
    const int n = images().count();
    vistolo::IconaCorrente = -1;
    vistolo::InfoFile.iIcon = 3; // a value left by an earlier query is not kept
    IconaCartella(QString::fromUtf8(GetParam().path));
    EXPECT_EQ(vistolo::IconaCorrente, GetParam().icon);
    EXPECT_EQ(images().count(), n);
}

INSTANTIATE_TEST_SUITE_P(Table, IconaCartellaTest,
                         ::testing::Values(FolderIcon{"C:\\Uno", 3},
                                           FolderIcon{"C:\\", platform::ShellImageList::DriveFixed},
                                           FolderIcon{"C:\\Sparita", 0}, FolderIcon{"", 0},
                                           FolderIcon{"Q:\\Uno", 0}));

TEST_F(IconTest, TheQueryKeepsTheFieldsItDoesNotWrite) {
    vistolo::InfoFile.hIcon = 7;
    vistolo::InfoFile.dwAttributes = 9;
    IconaCartella(QStringLiteral("C:\\Uno"));
    EXPECT_EQ(vistolo::InfoFile.hIcon, 7u);
    EXPECT_EQ(vistolo::InfoFile.dwAttributes, 9u);
    EXPECT_EQ(vistolo::InfoFile.szDisplayName, QStringLiteral("Uno"));
    EXPECT_FALSE(vistolo::InfoFile.szTypeName.isEmpty());
    // An unresolved path writes no texts: the last ones stay.
    IconaCartella(QStringLiteral("C:\\Sparita"));
    EXPECT_EQ(vistolo::InfoFile.szDisplayName, QStringLiteral("Uno"));
}

} // namespace
