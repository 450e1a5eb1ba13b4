// The file list box: the platform's matching, the listing order, the working folder until a path
// is set, re-reading, failing paths, and names that are not valid UTF-8.
#include "support/hostfiles.h"

#include "platform/controls/filelistbox.h"
#include "platform/core/error.h"
#include "platform/files/paths.h"
#include "support/tempfolder.h"

#include <QListWidget>
#include <QWidget>

#include "support/error_of.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace files_test;

namespace {

// Goes through listCount() and list() in index order, so comparisons against the result check
// order as well as content.
QStringList entries(const FileListBox& box) {
    QStringList out;
    for (std::int32_t i = 0; i < box.listCount(); ++i)
        out << box.list(i);
    return out;
}

// A fixture drive C: over a temporary folder; the box starts on C:\.
class FileListBoxTest : public ::testing::Test {
protected:
    // Member order matters: root and drives are initialised from temp, and the drive table is in
    // place before the box is built. Destruction runs in reverse, so the box goes before the form
    // it was given, and the folder's object goes last.
    HostTempFolder temp;
    const QByteArray root = temp.hostPath();
    const testing_support::DriveTableOverride drives{QStringLiteral("C=") + temp.path()};
    QWidget form;
    FileListBox box{QStringLiteral("File1"), &form};
};

// The whole set is created for every match case. "\xFF\xFE.jpg" starts with two bytes that cannot
// occur in UTF-8, and SetUp() makes the last three names something other than plain files.
const char* const PictureNames[] = {
    "photo.jpeg", "PHOTO.JPG", "x.jpg",  "x.jpgx",       "x.jp",     "x.jpe",     "x.jpg.txt",
    "jpg",        "x.ajpg",    "x.bm",   "x.BMP",        "x.bmpx",   "page.html", "pic.rle",
    "a.GIF",      "b.Emf",     "c.png",  "d.Cur",        "e.ico",    "f.wmf",     "abc.txt",
    "ac.txt",     "abbc.txt",  "README", "\xFF\xFE.jpg", "link.jpg", "dir.jpg",   "dangling.jpg"};

// The name must be one of PictureNames. A name that SetUp() doesn't create is absent from the
// listing, so a case expecting false would pass without testing anything.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool listed;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" and " << c.name << (c.listed ? " listed" : " left out");
}

// Uses WithParamInterface rather than TestWithParam because FileListBoxTest already derives from
// ::testing::Test, and a second copy of that base would be ambiguous.
class FileListBoxMatch : public FileListBoxTest, public ::testing::WithParamInterface<MatchCase> {
protected:
    void SetUp() override {
        for (const char* n : PictureNames) {
            const QByteArray name(n);
            // Link targets are relative, so they resolve beside the link: "x.jpg" is another entry
            // of the table, while no entry is called "nowhere", which leaves that link dangling.
            if (name == "link.jpg")
                symlinkHost("x.jpg", root + "/" + name);
            else if (name == "dangling.jpg")
                symlinkHost("nowhere", root + "/" + name);
            else if (name == "dir.jpg")
                mkdirHost(root + "/" + name);
            else
                writeHost(root + "/" + name);
        }
    }
};

TEST_P(FileListBoxMatch, ListsOrLeavesOut) {
    const MatchCase& c = GetParam();
    // The path is set first, so the pattern has to filter a folder that is already chosen. The
    // ordering test below does it the other way round.
    box.setPath(QStringLiteral("C:\\"));
    box.setPattern(text(c.pattern));
    // nameFromHost() turns the raw bytes into the form the box lists, which lets the name that is
    // not UTF-8 be compared too. Only this one name is looked up; other matches don't affect the
    // result.
    EXPECT_EQ(entries(box).contains(nameFromHost(c.name)), c.listed)
        << '"' << c.pattern << "\" and " << c.name;
}

// Has no piece for .png or .jpeg: c.png is therefore left out, while photo.jpeg still gets in
// through "*.jpg", its extension cut to three letters being "jpg".
constexpr const char* ProgramPattern = "*.gif;*.bmp;*.jpg;*.ico;*.cur;*.RLE;*.wmf;*.emf";

// An empty pattern lists everything, yet the empty pieces in "*.gif;;" add nothing, or c.png would
// appear there. A pattern must cover the whole name: "readm" doesn't match README.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FileListBoxMatch,
    ::testing::Values(
        // Case-insensitive; a three-letter extension also matches through the short names'
        // three-letter form of a longer one.
        MatchCase{"*.jpg", "photo.jpeg", true}, MatchCase{"*.jpg", "PHOTO.JPG", true},
        MatchCase{"*.jpg", "x.jpg", true}, MatchCase{"*.JPG", "x.jpg", true},
        MatchCase{"*.jpg", "x.jpgx", true}, MatchCase{"*.jpg", "x.jp", false},
        MatchCase{"*.jpg", "x.jpe", false}, MatchCase{"*.jpg", "x.jpg.txt", false},
        MatchCase{"*.jpg", "jpg", false}, MatchCase{"*.jpg", "x.ajpg", false},
        MatchCase{"*.jpe", "photo.jpeg", true}, MatchCase{"*.jp?", "photo.jpeg", true},
        MatchCase{"*.jp?", "x.jp", false}, MatchCase{"photo.jpg", "photo.jpeg", true},
        MatchCase{"photo.jpg", "PHOTO.JPG", true}, MatchCase{"p*.jpg", "x.jpg", false},
        MatchCase{"*.jpeg", "photo.jpeg", true}, MatchCase{"*.jpeg", "x.jpg", false},
        MatchCase{"*.bmp", "x.bm", false}, MatchCase{"*.bmp", "x.BMP", true},
        MatchCase{"*.bmp", "x.bmpx", true}, MatchCase{"*.htm", "page.html", true},
        MatchCase{"*.RLE", "pic.rle", true},
        // Only regular files, links followed.
        MatchCase{"*.jpg", "link.jpg", true}, MatchCase{"*.jpg", "dir.jpg", false},
        MatchCase{"*.jpg", "dangling.jpg", false},
        // A name that is not valid UTF-8.
        MatchCase{"*.jpg", "\xFF\xFE.jpg", true}, MatchCase{"??.jpg", "\xFF\xFE.jpg", true},
        // The program's own pattern, and blanks around the pieces.
        MatchCase{ProgramPattern, "a.GIF", true}, MatchCase{ProgramPattern, "b.Emf", true},
        MatchCase{ProgramPattern, "d.Cur", true}, MatchCase{ProgramPattern, "e.ico", true},
        MatchCase{ProgramPattern, "f.wmf", true}, MatchCase{ProgramPattern, "pic.rle", true},
        MatchCase{ProgramPattern, "photo.jpeg", true}, MatchCase{ProgramPattern, "c.png", false},
        MatchCase{ProgramPattern, "README", false}, MatchCase{ProgramPattern, "x.bm", false},
        MatchCase{" *.gif ; *.png ", "a.GIF", true}, MatchCase{" *.gif ; *.png ", "c.png", true},
        MatchCase{"*.gif;;", "c.png", false},
        // '?' is exactly one character, '*' any run; "*.*" and "*" list names without a dot.
        MatchCase{"a?c.txt", "abc.txt", true}, MatchCase{"a?c.txt", "ac.txt", false},
        MatchCase{"a?c.txt", "abbc.txt", false}, MatchCase{"a*c.txt", "abbc.txt", true},
        MatchCase{"a*c.txt", "ac.txt", true}, MatchCase{"*.*", "README", true},
        MatchCase{"READ*.*", "README", true}, MatchCase{"*", "README", true},
        MatchCase{"*.*", "x.jpg", true}, MatchCase{"", "c.png", true},
        MatchCase{"readme", "README", true}, MatchCase{"readm", "README", false}));

TEST_F(FileListBoxTest, ListsInAlphabeticalOrderIgnoringCase) {
    // Needs a host file system that tells case apart, since "a.JPG" and "A.jpg" must be two files.
    // The dot file and the folder sub.jpg are expected to be missing from the list.
    for (const char* n : {"b.jpg", "C.jpg", "a.JPG", "A.jpg", "a2.jpg", "a10.jpg", ".x.jpg"})
        writeHost(root + "/" + n);
    mkdirHost(root + "/sub.jpg");
    box.setPattern(QStringLiteral("*.jpg"));
    box.setPath(QStringLiteral("C:\\"));
    // Digits compare as characters, so "a10" precedes "a2" ('1' before '2'), and "A.jpg" precedes
    // "a10.jpg" ('.' before '1'). Names equal but for case fall back to character code, putting
    // 'A' before 'a'.
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("A.jpg"), QStringLiteral("a.JPG"),
                                         QStringLiteral("a10.jpg"), QStringLiteral("a2.jpg"),
                                         QStringLiteral("b.jpg"), QStringLiteral("C.jpg")}));
}

TEST_F(FileListBoxTest, EntriesPastTheEndAreEmptyAndNegativeOnesFail) {
    writeHost(root + "/a.jpg");
    box.setPath(QStringLiteral("C:\\"));
    ASSERT_EQ(box.listCount(), 1);
    EXPECT_EQ(box.list(0), QStringLiteral("a.jpg"));
    // Index 1 equals the count, the first one past the end. QString() also compares equal to an
    // empty non-null string, so this doesn't tell the two apart.
    EXPECT_EQ(box.list(1), QString());
    EXPECT_EQ(box.list(1000000), QString());
    EXPECT_EQ(errorOf([&] { box.list(-1); }), 381);
}

TEST_F(FileListBoxTest, SettingTheFileNameToThePathReadsTheFolderAgain) {
    mkdirHost(root + "/Foto");
    writeHost(root + "/Foto/a.jpg");
    box.setPath(QStringLiteral("C:\\Foto"));
    ASSERT_EQ(entries(box), QStringList{QStringLiteral("a.jpg")});
    // One file is added and one removed, so the count stays at 1 and only the names can show
    // whether the list is old, new or a mixture.
    writeHost(root + "/Foto/B.jpg");
    ::unlink((root + "/Foto/a.jpg").constData());
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("a.jpg")}) << "read only when asked";
    // The path keeps its value, so the new entries can only come from the folder being read again,
    // not from a change of path.
    box.setFileName(box.path());
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto"));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("B.jpg")});
}

TEST_F(FileListBoxTest, SettingThePatternReadsTheFolderAgain) {
    writeHost(root + "/a.jpg");
    box.setPath(QStringLiteral("C:\\"));
    // Written after the path was set, so b.gif can appear only if setPattern() goes back to the
    // disk instead of filtering the entries already held.
    writeHost(root + "/b.gif");
    box.setPattern(QStringLiteral("*.gif;*.jpg"));
    EXPECT_EQ(box.pattern(), QStringLiteral("*.gif;*.jpg"));
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.gif")}));
}

TEST_F(FileListBoxTest, AFailingPathKeepsTheOldPathAndEntries) {
    mkdirHost(root + "/Foto");
    writeHost(root + "/Foto/a.jpg");
    writeHost(root + "/file.jpg");
    box.setPath(QStringLiteral("C:\\Foto"));
    // "C:\\Foto\\.." and "C:\\.\\Foto" would lead to existing folders but are refused for their
    // dot parts. "Q:" has no entry in the drive table, and "C:\\file.jpg" is a file. setPath()
    // also refuses the relative "Foto".
    for (const char* bad :
         {"C:\\Missing", "C:\\file.jpg", "C:\\Foto\\..", "C:\\.\\Foto", "Q:\\Foto", "Foto", ""}) {
        EXPECT_EQ(errorOf([&] { box.setPath(text(bad)); }), err::PathNotFound) << bad;
        // The empty string is skipped because it would give "\\*.gif", a valid name meaning the
        // root of the current drive. The relative "Foto" does fail here: it is looked for inside
        // C:\Foto, which has no such folder.
        if (*bad) {
            EXPECT_EQ(errorOf([&] { box.setFileName(text(bad) + QStringLiteral("\\*.gif")); }),
                      err::PathNotFound)
                << bad;
        }
        EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto")) << bad;
        // The failed setFileName() calls carried "*.gif", so this shows that the folder part is
        // checked before the new pattern is taken over.
        EXPECT_EQ(box.pattern(), QStringLiteral("*.*")) << bad;
        EXPECT_EQ(entries(box), QStringList{QStringLiteral("a.jpg")}) << bad;
    }
}

TEST_F(FileListBoxTest, PathsComeBackInTheirPlainForm) {
    mkdirHost(root + "/Foto");
    mkdirHost(root + "/Foto/Mare");
    struct Row {
        const char* set;
        const char* path;
    };
    // The drive letter becomes upper case, slashes become backslashes, doubled separators collapse
    // and a trailing one is dropped, except at the root: "C:" and "c:\\" both give "C:\\".
    for (const Row& r : {Row{"c:/Foto/", "C:\\Foto"}, Row{"C:\\\\Foto\\\\Mare\\", "C:\\Foto\\Mare"},
                         Row{"C:", "C:\\"}, Row{"c:\\", "C:\\"}}) {
        box.setPath(text(r.set));
        EXPECT_EQ(box.path(), text(r.path)) << r.set;
    }
}

TEST_F(FileListBoxTest, FileNameSetsPathPatternOrSelection) {
    mkdirHost(root + "/Foto");
    mkdirHost(root + "/Foto/Mare");
    writeHost(root + "/Foto/a.jpg");
    writeHost(root + "/Foto/b.gif");
    writeHost(root + "/Foto/Mare/c.gif");
    box.setPath(QStringLiteral("C:\\Foto"));
    // The steps build on each other: each starts from the path and pattern the previous one left,
    // so they can't be reordered freely.
    box.setFileName(QStringLiteral("*.gif"));
    EXPECT_EQ(box.pattern(), QStringLiteral("*.gif"));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("b.gif")});
    // A relative folder name is resolved against the current path, C:\Foto. The "*.gif" pattern
    // carries over, which is why c.gif is listed.
    box.setFileName(QStringLiteral("Mare"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto\\Mare"));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("c.gif")});
    box.setFileName(QStringLiteral("C:\\Foto\\*.jpg"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto"));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("a.jpg")});
    box.setFileName(QStringLiteral("a.jpg"));
    EXPECT_EQ(box.fileName(), QStringLiteral("a.jpg"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto"));
    // Selecting a file by full path moves the path to its folder and leaves only the bare name in
    // fileName(). The pattern stays "*.jpg", as checked further down, although c.gif doesn't match
    // it.
    box.setFileName(QStringLiteral("C:\\Foto\\Mare\\c.gif"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Foto\\Mare"));
    EXPECT_EQ(box.fileName(), QStringLiteral("c.gif"));
    // A folder whose name holds wildcards is still a folder.
    mkdirHost(root + "/Why?");
    writeHost(root + "/Why?/d.gif");
    box.setFileName(QStringLiteral("C:\\Why?"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Why?"));
    EXPECT_EQ(box.pattern(), QStringLiteral("*.jpg"));
    box.setFileName(box.path());
    EXPECT_EQ(box.path(), QStringLiteral("C:\\Why?"));
    // A folder part beginning with a separator starts at the path's drive.
    box.setFileName(QStringLiteral("\\*.gif"));
    EXPECT_EQ(box.path(), QStringLiteral("C:\\"));
    EXPECT_EQ(box.pattern(), QStringLiteral("*.gif"));
}

TEST_F(FileListBoxTest, ANameThatIsNotUtf8OpensThroughItsWindowsPath) {
    // The space after \xE8 ends the hex escape, and neither \xE8 nor \xFF forms a valid UTF-8
    // sequence here.
    const QByteArray bytes("caff\xE8 \xFF.jpg");
    writeHost(root + "/" + bytes, "content");
    box.setPattern(QStringLiteral("*.jpg"));
    box.setPath(QStringLiteral("C:\\"));
    ASSERT_EQ(box.listCount(), 1);
    const QString name = box.list(0);
    // The listed name must lead back to the exact original bytes. Path and name can be joined
    // directly only because the root path "C:\\" ends in a separator; other folders' paths don't.
    EXPECT_EQ(hostPath(box.path() + name), root + "/" + bytes);
    EXPECT_EQ(readHost(hostPath(box.path() + name)), QByteArray("content"));
    // Shown, it draws replacement characters.
    box.setVisible(True);
    form.show();
    auto* list = qobject_cast<QListWidget*>(box.widget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    const QString fffd(QChar::ReplacementCharacter);
    // Each bad byte is drawn as one U+FFFD, so different names can look the same. Open files by
    // the name from list(), not by the widget's text.
    EXPECT_EQ(list->item(0)->text(),
              QStringLiteral("caff") + fffd + QStringLiteral(" ") + fffd + QStringLiteral(".jpg"));
}

TEST_F(FileListBoxTest, AShownBoxFollowsItsEntries) {
    writeHost(root + "/a.jpg");
    writeHost(root + "/b.gif");
    box.setVisible(True);
    form.show();
    box.setPath(QStringLiteral("C:\\"));
    // The widget is fetched before the pattern changes, so this same list has to be updated in
    // place; a replacement widget would leave the pointer stale.
    auto* list = qobject_cast<QListWidget*>(box.widget());
    ASSERT_NE(list, nullptr);
    box.setPattern(QStringLiteral("*.gif"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("b.gif"));
}

// Holds no drive table or box, because each test must set up its drives and working folder before
// the box is constructed.
class WorkingFolderTest : public ::testing::Test {
protected:
    HostTempFolder temp;
    const QByteArray root = temp.hostPath();
};

TEST_F(WorkingFolderTest, UntilThePathIsSetTheWorkingFolderIsListed) {
    mkdirHost(root + "/drive");
    mkdirHost(root + "/drive/Foto");
    writeHost(root + "/drive/Foto/a.jpg");
    // D: stands for the drive subfolder, so the working folder temp/drive/Foto comes back as
    // D:\Foto without setPath() being called.
    const testing_support::DriveTableOverride drives(QStringLiteral("D=") + temp.path() +
                                                     QStringLiteral("/drive"));
    const WorkingFolder cwd(root + "/drive/Foto");
    QWidget form;
    const FileListBox box(QStringLiteral("File1"), &form);
    EXPECT_EQ(box.path(), QStringLiteral("D:\\Foto"));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("a.jpg")});
}

TEST_F(WorkingFolderTest, AWorkingFolderInNoDriveListsNothing) {
    // Puts a file in the working folder, so the count of 0 comes from the folder lying in no drive
    // and not from its being empty.
    writeHost(root + "/a.jpg");
    const testing_support::DriveTableOverride drives(QStringLiteral("D=/no/such/folder"));
    const WorkingFolder cwd(root);
    QWidget form;
    const FileListBox box(QStringLiteral("File1"), &form);
    EXPECT_EQ(box.path(), QString());
    EXPECT_EQ(box.listCount(), 0);
}

} // namespace
