
/*
 * Checks the way from a path to an icon: systemIconIndex resolves a path through the drive table
 * to an index, and ShellImageList turns the index into a name and a 16 x 16 picture.
 * SHGetFileInfoA, ImageList_Draw, ExtractIconA and DrawIcon are tested on top of these or beside
 * them. The fixture puts the home, the configuration folder and the drives in place before a test
 * asks for a path. ShellImageList is one object for the whole run, so indices given in one test
 * are still there in the next, and tests that need a new index use names of their own.
 */
#include "platform/files/kernel.h"
#include "platform/files/paths.h"
#include "platform/shell/drawnicons.h"
#include "platform/shell/shellicons.h"
#include "support/environment_override.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QIcon>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ShellImageList;
using platform::systemIconIndex;
using testing_support::DriveTableOverride;
using testing_support::EnvironmentOverride;
using testing_support::TempFolder;

// The least a .directory file needs to name an icon: the group and one key.
QByteArray desktopEntry(const char* icon) {
    return QByteArray("[Desktop Entry]\nIcon=") + icon + '\n';
}

// C is the fixture's folder c, E a drive that is not ready. HOME and XDG_CONFIG_HOME point into
// the fixture, so that the user's own folders play no part.
class ShellIconsTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so tmp exists by the time its path is
    // used for the two variables.
    ShellIconsTest()
        : home("HOME", tmp.hostPath() + "/c/casa")
        , config("XDG_CONFIG_HOME", tmp.hostPath() + "/config") {}

    void SetUp() override {
        // Also makes the folder c that drive C stands on. Nothing makes "missing", which is why E
        // is not ready.
        tmp.mkdir(QStringLiteral("c/casa"));
        drives = std::make_unique<DriveTableOverride>(
            QStringLiteral("C=%1/c|SISTEMA;E=%1/missing").arg(tmp.path()));
    }

    // Stays the first member: the others take their paths from it, and being destroyed in reverse
    // order they are gone before the folder is.
    TempFolder tmp;
    EnvironmentOverride home;
    EnvironmentOverride config;
    // Empty until SetUp builds it, once the folder for C exists.
    std::unique_ptr<DriveTableOverride> drives;
};

// Index 0 is the answer for a path that does not resolve. The rows with a bare 3 fix the number
// behind ShellImageList::Folder as well as the name.
TEST_F(ShellIconsTest, IndicesOfFoldersFilesAndPathsThatDoNotResolve) {
    tmp.mkdir(QStringLiteral("c/Foto/mare"));
    tmp.mkdir(QStringLiteral("c/Lavoro"));
    tmp.write(QStringLiteral("c/Foto/mare.jpg"), "x");
    const QString program = tmp.write(QStringLiteral("c/prova.sh"), "#!/bin/sh\n");
    // The script is made executable before it is asked for, and is expected as an application;
    // mare.jpg, which is not made so, is a document.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    struct Row {
        const char* path;
        int index;
    };
    // A path with ".." gives 0 although the folder it leads to exists, and so does "C:Foto", which
    // has no backslash after the drive. The root of E has its drive's index even when not ready,
    // but a folder below it cannot be found.
    const Row rows[] = {
        {"C:\\Foto", ShellImageList::Folder}, // two plain folders share 3
        {"C:\\Lavoro", 3},
        {"C:\\Foto\\mare", 3},
        {"C:\\Foto\\mare.jpg", ShellImageList::Document},
        {"C:\\prova.sh", ShellImageList::Application},
        {"C:\\Nessuna", 0},
        {"C:\\Foto\\..\\Lavoro", 0},
        {"C:Foto", 0},
        {"Q:\\", 0},
        {"", 0},
        {"Computer", 0},
        {"C:\\", ShellImageList::driveIndex(platform::Drive::Kind::Fixed)},
        {"E:\\", ShellImageList::driveIndex(platform::Drive::Kind::Fixed)}, // not ready
        {"E:\\Foto", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(systemIconIndex(QString::fromUtf8(r.path)), r.index);
    }
}

TEST_F(ShellIconsTest, EachDriveKindHasItsOwnIndex) {
    using Kind = platform::Drive::Kind;
    // Starts with the indices for nothing and for a plain folder, so that a drive kind sharing one
    // of those fails too.
    QSet<int> seen = {ShellImageList::None, ShellImageList::Folder};
    for (Kind k : {Kind::Fixed, Kind::Removable, Kind::Optical, Kind::Network}) {
        const int index = ShellImageList::driveIndex(k);
        EXPECT_FALSE(seen.contains(index)) << index;
        seen.insert(index);
        EXPECT_FALSE(ShellImageList::instance().image(index).isNull());
    }
}

// An index belongs to an icon name, not to a folder: two folders naming the same icon share one,
// and a name not met before gets a new one from FirstOther on.
TEST_F(ShellIconsTest, DirectoryIconGivesAFolderItsOwnIndexSharedByTheSameIcon) {
    // Names unique to this run, so that no earlier test has met them.
    const QByteArray red = "vistolo-test-red-" + QByteArray::number(qint64(::getpid()));
    const QByteArray blue = "vistolo-test-blue-" + QByteArray::number(qint64(::getpid()));
    tmp.write(QStringLiteral("c/Rossa/.directory"), desktopEntry(red.constData()));
    // The same icon as Rossa, written in a harder way: a comment, another key first, blanks around
    // the equals sign, and a localised Icon[it] that must not take the place of Icon.
    tmp.write(QStringLiteral("c/Rossa due/.directory"),
              "# a comment\n[Desktop Entry]\nName=x\nIcon = " + red + "\nIcon[it]=other\n");
    tmp.write(QStringLiteral("c/Blu/.directory"), desktopEntry(blue.constData()));
    // An Icon key counts only in the [Desktop Entry] group, so this folder stays a plain one.
    tmp.write(QStringLiteral("c/Altro gruppo/.directory"), "[Other]\nIcon=" + blue + '\n');
    tmp.write(QStringLiteral("c/Vuota/.directory"), "[Desktop Entry]\nIcon=\n");
    // These two names belong to icons with fixed indices, so they lead to those and not to new
    // ones.
    tmp.write(QStringLiteral("c/Cartella/.directory"), desktopEntry("folder"));
    tmp.write(QStringLiteral("c/Immagini/.directory"), desktopEntry("folder-pictures"));
    tmp.mkdir(QStringLiteral("c/Tubo"));
    // Opening a FIFO for reading waits until someone writes to it. Code that opened this one like
    // a file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((tmp.hostPath() + "/c/Tubo/.directory").constData(), 0644), 0);

    const int redIndex = systemIconIndex(QStringLiteral("C:\\Rossa"));
    EXPECT_GE(redIndex, ShellImageList::FirstOther);
    EXPECT_EQ(ShellImageList::instance().iconName(redIndex), QString::fromUtf8(red));
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Rossa due")), redIndex);
    const int blueIndex = systemIconIndex(QStringLiteral("C:\\Blu"));
    EXPECT_GE(blueIndex, ShellImageList::FirstOther);
    EXPECT_NE(blueIndex, redIndex);
    // The index stays the icon's for the rest of the run.
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Rossa")), redIndex);
    // Asking by name finds the index given through the folder and does not add a second one.
    EXPECT_EQ(ShellImageList::instance().indexOfName(QString::fromUtf8(red)), redIndex);

    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Altro gruppo")), 3);
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Vuota")), 3);
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Cartella")), 3);
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Immagini")), ShellImageList::Pictures);
    EXPECT_EQ(systemIconIndex(QStringLiteral("C:\\Tubo")), 3); // a FIFO is not read
}

// Asks twice in one run, before and after the user's file appears. An answer kept from the first
// round would fail the second.
TEST_F(ShellIconsTest, HomeAndUserFoldersHaveTheirOwnIndices) {
    for (const char* f : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos",
                          "Templates", "Public", "Bilder", "Altro"})
        tmp.mkdir(QStringLiteral("c/casa/") + QString::fromUtf8(f));
    struct Row {
        const char* path;
        int index;
    };
    // Without user-dirs.dirs, the default folders.
    const Row defaults[] = {
        {"C:\\casa", ShellImageList::Home},
        {"C:\\casa\\Desktop", ShellImageList::Desktop},
        {"C:\\casa\\Documents", ShellImageList::Documents},
        {"C:\\casa\\Downloads", ShellImageList::Downloads},
        {"C:\\casa\\Music", ShellImageList::Music},
        {"C:\\casa\\Pictures", ShellImageList::Pictures},
        {"C:\\casa\\Videos", ShellImageList::Videos},
        {"C:\\casa\\Templates", ShellImageList::Templates},
        {"C:\\casa\\Public", ShellImageList::Public},
        {"C:\\casa\\Bilder", 3},
    };
    for (const Row& r : defaults) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(systemIconIndex(QString::fromUtf8(r.path)), r.index);
    }
    QSet<int> distinct;
    for (const Row& r : defaults)
        distinct.insert(r.index);
    // Nine special folders and the plain one: ten rows, ten different indices.
    EXPECT_EQ(distinct.size(), 10);

    // The user's file moves Pictures and Music; a folder set to the home itself is turned off.
    tmp.write(QStringLiteral("config/user-dirs.dirs"), "# written by a test\n"
                                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                       "XDG_MUSIC_DIR=\"" +
                                                           tmp.hostPath() +
                                                           "/c/Musica\"\n"
                                                           "XDG_VIDEOS_DIR=\"$HOME/\"\n");
    // The folder must exist before it is asked for, as a path that does not resolve gives 0.
    tmp.mkdir(QStringLiteral("c/Musica"));
    // A folder that has lost its role is a plain one again: Pictures gives 3 once Bilder has taken
    // over. Videos is set to the home, which takes the role from casa\Videos without giving it to
    // casa, still the Home icon.
    const Row configured[] = {
        {"C:\\casa\\Bilder", ShellImageList::Pictures},
        {"C:\\casa\\Pictures", 3},
        {"C:\\Musica", ShellImageList::Music},
        {"C:\\casa\\Music", 3},
        {"C:\\casa\\Videos", 3},
        {"C:\\casa", ShellImageList::Home},
        {"C:\\casa\\Desktop", ShellImageList::Desktop}, // not in the file: the default
    };
    for (const Row& r : configured) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(systemIconIndex(QString::fromUtf8(r.path)), r.index);
    }
}

// One record is used for all the calls, so each check also depends on what the calls before it
// left in the fields.
TEST_F(ShellIconsTest, QueryWritesTheSingleByteRecord) {
    tmp.mkdir(QStringLiteral("c/Foto"));
    constexpr std::uint32_t flags = 0x6605;
    platform::SHFILEINFOA info;
    // Values no call here would write, to show later that the two fields were left alone.
    info.dwAttributes = 77;
    info.hIcon = 5;
    // The handle returned is the address of the one image list, which ImageList_Draw takes.
    platform::HIMAGELIST list =
        platform::SHGetFileInfoA(QStringLiteral("C:\\Foto"), 0, &info, sizeof info, flags);
    EXPECT_EQ(list, &ShellImageList::instance());
    EXPECT_EQ(info.iIcon, 3);
    EXPECT_STREQ(info.szDisplayName, "Foto");
    EXPECT_STREQ(info.szTypeName, "File folder");
    EXPECT_EQ(info.dwAttributes, 77u); // fields not asked for keep their values
    EXPECT_EQ(info.hIcon, 5u);

    platform::SHGetFileInfoA(QStringLiteral("C:\\"), 0, &info, sizeof info, flags);
    // The volume name comes from the drive table's entry for C, followed by the letter in
    // brackets.
    EXPECT_STREQ(info.szDisplayName, "SISTEMA (C:)");
    EXPECT_STREQ(info.szTypeName, "Local Disk");

    // A path that does not resolve: index 0 and no list.
    EXPECT_EQ(platform::SHGetFileInfoA(QStringLiteral("C:\\Nessuna"), 0, &info, sizeof info, flags),
              nullptr);
    // Zero was written here, not left over: the call before had put the drive's index in the
    // field.
    EXPECT_EQ(info.iIcon, 0);

    // Without the index flag the index is not written; a record too small is not written at all.
    info.iIcon = 42;
    // The path resolves, yet no list comes back, since the index was not asked for.
    EXPECT_EQ(platform::SHGetFileInfoA(QStringLiteral("C:\\Foto"), 0, &info, sizeof info, 0x600),
              nullptr);
    EXPECT_EQ(info.iIcon, 42);
    // The size passed decides, not the record's real one: told 351 bytes, the call leaves 42 in
    // place although it asks for the index.
    platform::SHGetFileInfoA(QStringLiteral("C:\\Foto"), 0, &info, 351, flags);
    EXPECT_EQ(info.iIcon, 42);

    // A long text is cut at a character boundary and ended by a 0: a volume name of 200
    // two-byte characters leaves 129 of them in the 259 bytes before the 0.
    QString label;
    for (int i = 0; i < 200; ++i)
        label += QStringLiteral("\u00E9");
    // Another drive table on top of the fixture's, with F standing on the same folder as C.
    const DriveTableOverride labelled(QStringLiteral("F=%1/c|%2").arg(tmp.path(), label));
    platform::SHGetFileInfoA(QStringLiteral("F:\\"), 0, &info, sizeof info, flags);
    // 129 characters make 258 bytes, and the one byte left of the 259 cannot hold half a
    // character. The byte array reads up to the first 0, so a missing end would show as a longer
    // text. The letter in brackets falls to the cut.
    EXPECT_EQ(QByteArray(info.szDisplayName), label.left(129).toUtf8());
}

// Whether an image drawn over white shows the icon at x, y: the icon's opaque pixels, white where
// it is transparent, white outside it.
void expectIconOverWhite(const QImage& drawn, const QImage& icon, int x, int y) {
    // Pixels that are partly transparent are not compared, only counted as colour. A failed ASSERT
    // leaves this function alone, and the calling test goes on.
    bool anyColour = false;
    for (int py = 0; py < drawn.height(); ++py) {
        for (int px = 0; px < drawn.width(); ++px) {
            const QRgb got = drawn.pixel(px, py);
            // The place within the icon: with the icon at 5, 9 the drawn pixel 6, 10 is the icon's
            // 1, 1.
            const QPoint at(px - x, py - y);
            if (!icon.rect().contains(at)) {
                ASSERT_EQ(got, 0xFFFFFFFFu) << px << "," << py << " outside the icon";
                // Skips the rest, which would read the icon outside its bounds.
                continue;
            }
            const QRgb src = icon.pixel(at);
            if (qAlpha(src) == 0) {
                ASSERT_EQ(got, 0xFFFFFFFFu) << px << "," << py << " transparent";
            } else if (qAlpha(src) == 255) {
                ASSERT_EQ(got, src) << px << "," << py << " opaque";
            }
            // Without this a wholly transparent icon, or one as white as the ground, would pass
            // with nothing drawn.
            anyColour = anyColour || got != 0xFFFFFFFFu;
        }
    }
    EXPECT_TRUE(anyColour) << "nothing was drawn";
}

QImage white(int size) {
    // A format without alpha, so that an untouched pixel reads as 0xFFFFFFFF, the value
    // expectIconOverWhite looks for.
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TEST_F(ShellIconsTest, ImageListDrawBlendsTheIconOverTheBackground) {
    ShellImageList& list = ShellImageList::instance();
    // An icon asked for by name alone, with no folder behind it, so that an index from outside the
    // fixed ones is drawn too.
    const int own = list.indexOfName(QStringLiteral("vistolo-test-drawn"));
    for (int index : {3, int(ShellImageList::DriveOptical), int(ShellImageList::Pictures), own}) {
        SCOPED_TRACE(index);
        const QImage icon = list.image(index);
        ASSERT_EQ(icon.size(), QSize(16, 16));
        // A picture with transparent pixels, or the test could not tell blending from copying.
        bool transparent = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                transparent = transparent || qAlpha(icon.pixel(x, y)) == 0;
        EXPECT_TRUE(transparent);

        QImage small = white(16);
        EXPECT_TRUE(
            platform::ImageList_Draw(&list, index, &small, 0, 0, platform::ILD_TRANSPARENT));
        expectIconOverWhite(small, icon, 0, 0);
        // Off the corner and with room on every side: the icon covers 5 to 20 across and 9 to 24
        // down, and the pixels around it must stay white.
        QImage big = white(32);
        EXPECT_TRUE(platform::ImageList_Draw(&list, index, &big, 5, 9, platform::ILD_TRANSPARENT));
        expectIconOverWhite(big, icon, 5, 9);
    }
    // Index 0, an index not given, no list: nothing drawn.
    for (auto [handle, index] :
         {std::pair{&list, 0}, std::pair{&list, list.count()}, std::pair{&list, -1},
          std::pair<ShellImageList*, int>{nullptr, 3}}) {
        // Index 0 is counted but has no picture, so the indices that draw run from 1 to count() -
        // 1, and count() itself is the first one not given.
        QImage img = white(16);
        EXPECT_FALSE(platform::ImageList_Draw(handle, index, &img, 0, 0, 1));
        EXPECT_EQ(img, white(16));
    }
    // Index 3 was drawn above, so only the missing target can be the reason for refusing.
    EXPECT_FALSE(platform::ImageList_Draw(&list, 3, nullptr, 0, 0, 1));
}

// A 16 x 16 picture with opaque and transparent pixels, of a colour of its own.
QImage fixturePicture(QRgb colour) {
    // QImage's comparison includes the format, so this has to be the one in which the list hands
    // out its pictures. The colours passed in are opaque, and premultiplying leaves those as they
    // are.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 2; y < 14; ++y)
        for (int x = 4; x < 12; ++x)
            img.setPixel(x, y, colour);
    return img;
}

// The three sources of a picture: an icon of the current theme, an image file, and for a name
// found in neither the picture the program draws itself.
TEST_F(ShellIconsTest, PicturesComeFromTheThemeAndFromIconFiles) {
    // A theme of one icon, and an icon file named by its absolute path.
    const QString themeName = QStringLiteral("vistolo-test-theme");
    // The smallest theme that can be found: one folder holding icons of a fixed size of 16, so
    // that the picture is used without scaling.
    tmp.write(QStringLiteral("icons/vistolo-test-theme/index.theme"),
              "[Icon Theme]\nName=test\nDirectories=16x16/places\n\n"
              "[16x16/places]\nSize=16\nType=Fixed\n");
    const QImage themed = fixturePicture(0xFF2040C0);
    const QString places = tmp.mkdir(QStringLiteral("icons/vistolo-test-theme/16x16/places"));
    ASSERT_TRUE(themed.save(places + QStringLiteral("/vistolo-test-themed.png")));
    const QImage own = fixturePicture(0xFFC02040);
    const QString ownFile = tmp.path() + QStringLiteral("/c/own-icon.png");
    ASSERT_TRUE(own.save(ownFile));
    tmp.write(QStringLiteral("c/Tema/.directory"), desktopEntry("vistolo-test-themed"));
    tmp.write(QStringLiteral("c/File/.directory"), desktopEntry(ownFile.toUtf8().constData()));
    tmp.write(QStringLiteral("c/Senza/.directory"), desktopEntry("vistolo-test-not-in-theme"));

    // Theme settings belong to the whole process, so they are kept here and put back before the
    // checks.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString previous = QIcon::themeName();
    QIcon::setThemeSearchPaths({tmp.path() + QStringLiteral("/icons")});
    QIcon::setThemeName(themeName);
    ShellImageList& list = ShellImageList::instance();
    // All pictures are fetched while the test's theme is set. No ASSERT stands between setting and
    // restoring: a fatal one would return early and leave the theme to the tests after this.
    const QImage fromTheme = list.image(systemIconIndex(QStringLiteral("C:\\Tema")));
    const QImage fromFile = list.image(systemIconIndex(QStringLiteral("C:\\File")));
    const int missing = systemIconIndex(QStringLiteral("C:\\Senza"));
    const QImage drawn = list.image(missing);
    QIcon::setThemeName(previous);
    QIcon::setThemeSearchPaths(paths);

    EXPECT_EQ(fromTheme, themed);
    EXPECT_EQ(fromFile, own);
    EXPECT_EQ(drawn, platform::drawnShellIcon(list.iconName(missing)));
}

// Resolves no path and therefore needs no fixture. Index 0 is left out, as it stands for no icon.
TEST(ShellIconPictures, OurOwnPicturesDifferForEveryKind) {
    QList<QImage> seen;
    QStringList names;
    for (int i = 1; i < ShellImageList::FirstOther; ++i)
        names << ShellImageList::instance().iconName(i);
    // Two names outside the fixed ones, which must get different pictures from each other as well.
    names << QStringLiteral("emblem-one") << QStringLiteral("emblem-two");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage img = platform::drawnShellIcon(name);
        ASSERT_EQ(img.size(), QSize(16, 16));
        EXPECT_FALSE(seen.contains(img));
        // Made in the picture's own format, since images of different formats count as unequal and
        // the check would then prove nothing.
        QImage blank(16, 16, img.format());
        blank.fill(Qt::transparent);
        EXPECT_NE(img, blank);
        seen << img;
    }
}

// The stand-in explorer.exe, reached through the drive table like any path of the program.
QString explorerPath() {
    // The drive table may have no path for the folder. The result is then empty, and ExtractIconA
    // gives no icon for an empty path.
    const std::optional<QString> dir =
        platform::DriveTable::instance().fromHost(platform::windowsDirectoryHost());
    return dir ? *dir + QStringLiteral("\\explorer.exe") : QString();
}

// The file holds four icons, counted from 0. They are compared by their pixels and not by handle,
// so the same icon returned under two numbers would fail.
TEST_F(ShellIconsTest, ExtractIconReadsTheIconsOfExplorer) {
    const QString explorer = explorerPath();
    ASSERT_FALSE(explorer.isEmpty());
    QList<QImage> icons;
    for (int n = 0; n < 4; ++n) {
        const platform::HICON icon = platform::ExtractIconA(explorer, n);
        ASSERT_TRUE(icon) << n;
        EXPECT_EQ(icon->size(), QSize(32, 32));
        EXPECT_FALSE(icons.contains(*icon)) << n;
        icons << *icon;
    }
    // One past the last and a negative number: neither may wrap round or be taken as a request for
    // the first icon.
    EXPECT_FALSE(platform::ExtractIconA(explorer, 4));
    EXPECT_FALSE(platform::ExtractIconA(explorer, -1));
}

// Covers a file that is missing, empty, not an icon or cut short, then a folder and a FIFO named
// like icon files, an unknown drive and an empty path. All give an empty handle.
TEST_F(ShellIconsTest, ExtractIconGivesNoIconForFilesWithoutOne) {
    QByteArray ico;
    {
        QFile f(QString::fromUtf8(platform::windowsDirectoryHost() + "/explorer.exe"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ico = f.readAll();
    }
    tmp.write(QStringLiteral("c/vuoto.ico"), "");
    tmp.write(QStringLiteral("c/testo.ico"), "not an icon file at all");
    // The first 40 bytes of a good file: it begins as an icon file should and ends too soon.
    tmp.write(QStringLiteral("c/corto.ico"), ico.left(40));
    tmp.mkdir(QStringLiteral("c/cartella.ico"));
    // As with .directory above, opening this one to read would wait for a writer for ever.
    ASSERT_EQ(::mkfifo((tmp.hostPath() + "/c/tubo.ico").constData(), 0644), 0);
    for (const char* path : {"C:\\nessuno.exe", "C:\\vuoto.ico", "C:\\testo.ico", "C:\\corto.ico",
                             "C:\\cartella.ico", "C:\\tubo.ico", "Q:\\explorer.exe", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::ExtractIconA(QString::fromUtf8(path), 0));
    }
    // A copy under a name that is not UTF-8 reads as the original.
    const QByteArray raw = tmp.hostPath() + "/c/\xE9xplorer.exe";
    // The byte E9 alone is not valid UTF-8, so the Windows path has to carry it in some form that
    // leads back to the same file name.
    const std::optional<QString> windows = platform::DriveTable::instance().fromHost(raw);
    ASSERT_TRUE(windows);
    {
        // The C library takes the name as plain bytes; QFile's would pass through a QString. The
        // file is closed within this block, so its contents are written out before they are read
        // below.
        FILE* f = std::fopen(raw.constData(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(ico.constData(), 1, static_cast<size_t>(ico.size()), f);
        std::fclose(f);
    }
    const platform::HICON icon = platform::ExtractIconA(*windows, 3);
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, *platform::ExtractIconA(explorerPath(), 3));
}

TEST_F(ShellIconsTest, DrawIconDrawsAtItsOwnSizeAndNoIconDrawsNothing) {
    // Icon 1 is 32 x 32 and ends at 39, 35 when drawn at 7, 3, so all of it fits in the 48 pixels
    // and a margin stays white.
    const platform::HICON icon = platform::ExtractIconA(explorerPath(), 1);
    ASSERT_TRUE(icon);
    QImage img = white(48);
    EXPECT_TRUE(platform::DrawIcon(&img, 7, 3, icon));
    expectIconOverWhite(img, *icon, 7, 3);

    QImage blank = white(48);
    // The empty handle of a failed extraction goes straight into DrawIcon, which must refuse it
    // just like a null one and leave the image as it was.
    EXPECT_FALSE(
        platform::DrawIcon(&blank, 0, 0, platform::ExtractIconA(QStringLiteral("C:\\x"), 0)));
    EXPECT_FALSE(platform::DrawIcon(&blank, 0, 0, nullptr));
    EXPECT_EQ(blank, white(48));
}

} // namespace
