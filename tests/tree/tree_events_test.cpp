/*
 * Tests how a node of the folder tree becomes a folder path and what clicking or expanding nodes
 * does. The first part calls PercorsoDaNodo directly with texts; the rest starts the form on
 * folders made on the host, acts on the tree, and checks the shared state that results:
 * PercorsoCorrente, NodoPrecedente, node images and the sheet of thumbnails. Nodes are addressed
 * by number in the order they were added, so folders must exist before start() and the numbers
 * depend on the fixture's layout. Folders or pictures made after start() reveal whether an action
 * reads the disk again.
 */
#include "platform/core/error.h"
#include "support/error_of.h"
#include "tree/tree_modulo.h"
#include "tree_fixture.h"

#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tree_tests;
using vistolo::PercorsoCorrente;
using vistolo::TREE_MODULO::PercorsoDaNodo;

// ---- PercorsoDaNodo ----

struct PathCase {
    const char* fullPath;
    const char* result; // also PercorsoCorrente afterwards; "" leaves it
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.fullPath; }
};

class FolderPaths : public ::testing::TestWithParam<PathCase> {};

// The volume label between the colon and the next backslash is dropped: "Desktop\Computer\C:
// SISTEMA\Documenti\Foto" gives "C:\Documenti\Foto". A text without a drive gives an empty result,
// and then PercorsoCorrente must still hold the value set here.
TEST_P(FolderPaths, KeepTheDriveAndTheFoldersBehindTheDriveNode) {
    const QString before = QStringLiteral("Z:\\Prima");
    PercorsoCorrente = before;
    QString text = QString::fromUtf8(GetParam().fullPath);
    const QString result = QString::fromUtf8(GetParam().result);
    EXPECT_EQ(PercorsoDaNodo(text), result);
    EXPECT_EQ(PercorsoCorrente, result.isEmpty() ? before : result);
    // The argument is changed by the call, and it loses trailing blanks even in the case where the
    // returned path keeps them.
    EXPECT_EQ(text, QString::fromUtf8(GetParam().fullPath).trimmed()) << "trimmed in place";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderPaths,
    ::testing::Values(PathCase{"Desktop\\Computer\\C: SISTEMA", "C:\\"},
                      PathCase{"Desktop\\Computer\\C: SISTEMA\\Documenti\\Foto",
                               "C:\\Documenti\\Foto"},
                      PathCase{"Desktop\\Computer\\A:", "A:\\"},
                      PathCase{"Desktop\\Computer\\A:\\Lavori", "A:\\Lavori"},
                      PathCase{"Desktop\\Computer\\D: ", "D:\\"},
                      PathCase{"  Desktop\\Computer\\D: \\Dati", "D:\\Dati"},
                      // A host folder's name that ends in blanks keeps them.
                      PathCase{"Desktop\\Computer\\C: SISTEMA\\Foto  ", "C:\\Foto  "},
                      PathCase{"Desktop\\Computer", ""}, PathCase{"Desktop", ""}));

TEST(FolderPathFailures, AColonFirstOrMoreThan32767CharactersFail) {
    PercorsoCorrente = QStringLiteral("Z:\\Prima");
    // The text is taken by value because PercorsoDaNodo needs a string it can modify.
    const auto failure = [](QString text) { return errorOf([&] { PercorsoDaNodo(text); }); };
    EXPECT_EQ(failure(QStringLiteral(":\\Foto")), 5) << "no drive letter before the colon";
    EXPECT_EQ(failure(QStringLiteral("  :\\Foto")), 5) << "first after trimming";
    const QString head = QStringLiteral("Desktop\\Computer\\C: \\");
    // The head has 21 characters, so 32747 letters make 32768, one more than is accepted.
    EXPECT_EQ(failure(head + QString(32768 - head.size(), QLatin1Char('a'))), 6);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("Z:\\Prima"));
    QString longest = head + QString(32767 - head.size(), QLatin1Char('a'));
    // At the limit of 32767 there are 32746 letters behind the head; with "C:\" in front of them
    // the result has 32749 characters.
    EXPECT_EQ(PercorsoDaNodo(longest).size(), 3 + 32767 - head.size());
}

// ---- Clicks and expansions ----

// Nodes: 1 Desktop, 2 Computer, 3 A:, 4 C: SISTEMA, 5 D:, 6 E: Cestino recycled; C's folders
// 7 Documenti, 8 Foto, 9 Oldrecycled, 10 w, 11 Recycled; D's 12 Dati, 13 Uno; E's 14 Roba.
// All four drives share image 5, so LimiteEspansione is 4.
class Browsing : public TreeFixture {
protected:
    // The layout is built before start(), which reads it. The assertions at the end pin the node
    // numbers and the limit the tests rely on, so a change of layout stops here and not in some
    // later expectation.
    void SetUp() override {
        TreeFixture::SetUp();
        pictures(QStringLiteral("a"), 1);
        pictures(QStringLiteral("c"), 2);
        pictures(QStringLiteral("c/Documenti"), 3);
        pictures(QStringLiteral("d"), 1);
        pictures(QStringLiteral("d/Dati"), 1);
        folders({QStringLiteral("c/Documenti/Foto/Mare"), QStringLiteral("c/Recycled/x"),
                 QStringLiteral("c/Oldrecycled/w"), QStringLiteral("d/Dati/Uno/Profonda"),
                 QStringLiteral("e/Roba")});
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("A=a;C=c|SISTEMA;D=d;E=e|Cestino recycled")));
        ASSERT_EQ(nodes(), 14);
        ASSERT_EQ(node(12).key(), QStringLiteral("D:\\Dati"));
        ASSERT_EQ(vistolo::LimiteEspansione, 4);
    }

    // A click on Documenti after its drive was opened (C is within the limit: opening it only
    // sorts).
    void clickDocumenti() {
        // Opens the drive above the node, so that there is a visible row to click.
        node(7).ensureVisible();
        click(node(7));
        ASSERT_EQ(PercorsoCorrente, QStringLiteral("C:\\Documenti"));
        // At least three, not exactly three: a test may add pictures and call this again.
        ASSERT_GE(thumbnails(), 3);
    }
};

struct DriveClick {
    int node;
    const char* path;
    int pictures;
};

TEST_F(Browsing, ClickingADriveShowsThePicturesOfItsRoot) {
    // C comes first although it is already selected after startup, so its click has to fill the
    // sheet without a change of selection.
    for (const DriveClick& c :
         {DriveClick{4, "C:\\", 2}, DriveClick{3, "A:\\", 1}, DriveClick{5, "D:\\", 1}}) {
        SCOPED_TRACE(c.path);
        const platform::Node drive = node(c.node);
        click(drive);
        EXPECT_EQ(PercorsoCorrente, QString::fromUtf8(c.path));
        EXPECT_EQ(thumbnails(), c.pictures);
        EXPECT_EQ(foto->Label1(1).caption(), QStringLiteral("p1.bmp"));
        EXPECT_EQ(vistolo::NodoPrecedente, drive);
        EXPECT_EQ(drive.image(), 5) << "a drive's icon is no plain folder";
    }
}

TEST_F(Browsing, MovingTheSelectionWithTheKeyboardShowsTheFolderToo) {
    ASSERT_EQ(node(4).selected(), platform::True);
    // C is still closed, so the next row down is the drive D and not a folder of C.
    QTest::keyClick(tree().treeWidget(), Qt::Key_Down);
    EXPECT_EQ(node(5).selected(), platform::True);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("D:\\"));
    EXPECT_EQ(thumbnails(), 1);
}

TEST_F(Browsing, ClickingAFolderTwiceAddsNothingTheSecondTimeAndFillsTheSheetAgain) {
    ASSERT_NO_FATAL_FAILURE(clickDocumenti());
    EXPECT_EQ(nodes(), 15) << "its grandchild Mare";
    EXPECT_EQ(node(15).key(), QStringLiteral("C:\\Documenti\\Foto\\Mare"));
    EXPECT_EQ(node(7).image(), 2) << "a plain folder opens";

    // The fourth picture is written between the clicks; it shows only if the second click reads
    // the folder again.
    pictures(QStringLiteral("c/Documenti"), 4);
    click(node(7));
    EXPECT_EQ(nodes(), 15);
    EXPECT_EQ(thumbnails(), 4);
    EXPECT_EQ(node(7).image(), 2);

    // The next click closes it: the closed folder, not the shell icon it had.
    click(node(4));
    EXPECT_EQ(node(7).image(), 1);
}

TEST_F(Browsing, ClickingDesktopBeforeAnyFolderLeavesTheSheetEmpty) {
    click(node(1));
    // Nothing has set a folder path yet, so Desktop has none to fill the sheet from.
    EXPECT_EQ(PercorsoCorrente, QString());
    EXPECT_EQ(thumbnails(), 0);
    EXPECT_EQ(foto->File1.listCount(), 0);
    EXPECT_EQ(vistolo::NodoPrecedente, node(1));
}

struct RootClick {
    int node;
    int imagesAdded;
    std::int32_t parentAfter; // IndiceGenitore; 0 for unchanged
    int image;                // the clicked node's image afterwards
};

// Each round goes back to Documenti first and adds one picture before the click, so a refill can
// be told from a sheet left alone: three shown becomes four for Desktop, then four becomes five
// for Computer.
TEST_F(Browsing, DesktopAndComputerKeepTheFolderPathAndFillTheSheetFromIt) {
    for (const RootClick& c : {RootClick{1, 0, 0, 2}, RootClick{2, 1, 2, 4}}) {
        SCOPED_TRACE(c.node);
        ASSERT_NO_FATAL_FAILURE(clickDocumenti());
        const int before = nodes();
        const int images = foto->ImageList1.count();
        // Read after the click on Documenti, which may itself move it; only the effect of the root
        // node's click is compared.
        const std::int32_t parent = vistolo::IndiceGenitore;
        const int shown = thumbnails();
        pictures(QStringLiteral("c/Documenti"), shown + 1);

        click(node(c.node));
        EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\Documenti"));
        EXPECT_EQ(thumbnails(), shown + 1) << "filled again";
        EXPECT_EQ(nodes(), before);
        EXPECT_EQ(foto->ImageList1.count(), images + c.imagesAdded);
        EXPECT_EQ(vistolo::IndiceGenitore, c.parentAfter ? c.parentAfter : parent);
        EXPECT_EQ(vistolo::NodoPrecedente, node(c.node));
        EXPECT_EQ(node(7).image(), 1);
        EXPECT_EQ(node(c.node).image(), c.image);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

struct RecycledClick {
    const char* name;
    int node;
    const char* madeLater;
    friend void PrintTo(const RecycledClick& c, std::ostream* os) { *os << c.name; }
};

class RecycledClicks : public Browsing, public ::testing::WithParamInterface<RecycledClick> {};

// The folder made after the tree was loaded would add a node if the click loaded anything, so an
// unchanged count shows that the click stopped before that.
TEST_P(RecycledClicks, AreIgnoredButForClosingThePreviousNode) {
    ASSERT_NO_FATAL_FAILURE(clickDocumenti());
    const platform::Node target = node(GetParam().node);
    target.ensureVisible();
    const int before = nodes();
    const int image = target.image();
    folders({QString::fromUtf8(GetParam().madeLater)});

    click(target);
    EXPECT_EQ(node(7).image(), 1) << "the previous node closes";
    // Documenti is drawn closed but stays the previous node, since the ignored click does not put
    // its target there.
    EXPECT_EQ(vistolo::NodoPrecedente, node(7));
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\Documenti"));
    EXPECT_EQ(nodes(), before) << "no folders loaded";
    EXPECT_EQ(thumbnails(), 3);
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\Documenti"));
    EXPECT_EQ(target.image(), image);
}

// The word counts in either case, inside a longer folder name, and in a drive's label, as in
// "Cestino recycled" for node 6. The names become part of the test names, where googletest allows
// no blanks.
INSTANTIATE_TEST_SUITE_P(Table, RecycledClicks,
                         ::testing::Values(RecycledClick{"Recycled", 11, "c/Recycled/nuova"},
                                           RecycledClick{"Oldrecycled", 9, "c/Oldrecycled/w/nuova"},
                                           RecycledClick{"VolumeName", 6, "e/Roba/nuova"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ExpandCase {
    int node;
    const char* madeLater;
    int added;
    const char* path; // PercorsoCorrente afterwards
};

// With the limit at 4, nodes 3 and 4 are only sorted and the folders made for them stay unseen.
// Node 5 is above it, so d/Dati/Nuova is added and the path becomes "D:\".
TEST_F(Browsing, ExpandingSortsAndLoadsOnlyAboveTheLimit) {
    for (const ExpandCase& c :
         {ExpandCase{3, "a/Nuova", 0, ""}, ExpandCase{4, "c/Documenti/Nuova", 0, ""},
          ExpandCase{5, "d/Dati/Nuova", 1, "D:\\"}}) {
        SCOPED_TRACE(c.node);
        const platform::Node n = node(c.node);
        // Expanding a node that is already open would prove nothing.
        ASSERT_EQ(n.expanded(), platform::False);
        const int before = nodes();
        folders({QString::fromUtf8(c.madeLater)});
        n.setExpanded(platform::True);
        EXPECT_EQ(n.sorted(), platform::True);
        EXPECT_EQ(nodes(), before + c.added);
        EXPECT_EQ(PercorsoCorrente, QString::fromUtf8(c.path));
    }
    EXPECT_EQ(thumbnails(), 0) << "an expansion shows no folder";
}

TEST_F(Browsing, ExpandingAFolderLoadsItUnderTheSelectedNode) {
    // Opening D (above the limit) while C is selected finds nothing new.
    node(12).ensureVisible();
    ASSERT_EQ(nodes(), 14);
    ASSERT_EQ(node(4).selected(), platform::True);
    folders({QStringLiteral("d/Dati/Nuova")});

    node(12).setExpanded(platform::True);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("D:\\Dati")) << "the path of the expanded node";
    // Two more than the 14 at the start: Nuova, just made, and Profonda, which lies one level
    // deeper than startup loaded.
    ASSERT_EQ(nodes(), 16);
    // The new child of Dati goes under the selected C, the grandchild under its parent by key.
    EXPECT_EQ(node(15).key(), QStringLiteral("D:\\Dati\\Nuova"));
    EXPECT_EQ(node(15).parent(), node(4));
    EXPECT_EQ(node(16).key(), QStringLiteral("D:\\Dati\\Uno\\Profonda"));
    EXPECT_EQ(node(16).parent(), node(13));
    // Loading leaves the last node added as the previous node, not the one expanded.
    EXPECT_EQ(vistolo::NodoPrecedente, node(16));
    EXPECT_EQ(thumbnails(), 0) << "the sheet stays";

    // Desktop fills the sheet from the expanded folder's path.
    click(node(1));
    EXPECT_EQ(thumbnails(), 1);
    EXPECT_EQ(foto->File1.path(), QStringLiteral("D:\\Dati"));

    // While Desktop is selected, expanding loads nothing.
    folders({QStringLiteral("d/Dati/Uno/Profonda/Giu")});
    // Node 13 is above the limit as well, so it is the selection of Desktop that holds back both
    // the loading and the change of path.
    node(13).setExpanded(platform::True);
    EXPECT_EQ(nodes(), 16);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("D:\\Dati"));
}

// The zero timer is set before the first click and fires while that click is handling events, so
// the second click runs nested inside the first. The two flags prove this order; without it the
// final checks would say nothing about overlapping fills.
TEST_F(Browsing, ASecondClickDuringTheFirstFillEndsWithTheSecondFolder) {
    node(7).ensureVisible();
    node(12).ensureVisible();
    bool firstEnded = false;
    bool secondRan = false;
    QTimer::singleShot(0, foto->widget(), [&] {
        // The first click is still filling the sheet.
        EXPECT_FALSE(firstEnded);
        // The path is already that of the first folder while its pictures are still being added.
        EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\Documenti"));
        click(node(12));
        secondRan = true;
    });
    click(node(7));
    firstEnded = true;
    ASSERT_TRUE(secondRan);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("D:\\Dati"));
    EXPECT_EQ(foto->File1.path(), QStringLiteral("D:\\Dati"));
    // Dati holds one picture and Documenti three, so any thumbnail from the outer fill would raise
    // the count.
    EXPECT_EQ(thumbnails(), 1) << "the first fill added nothing after the second";
    EXPECT_EQ(vistolo::NodoPrecedente, node(12));
    EXPECT_EQ(node(12).selected(), platform::True);
}

// Host names are bytes: one that is not UTF-8, one holding '\', one holding ':' and one ending
// in a blank each hold a picture; a link back to the drive's root loops.
TEST_F(TreeFixture, FoldersWithOddHostNamesAreListedAndOpen) {
    fixture.mkdir(QStringLiteral("c"));
    const QByteArray c = fixture.hostPath() + "/c/";
    // Qt cannot name the folder that is not UTF-8 to remove it with the fixture.
    struct RemoveByBytes {
        // Declared before the folders are made, so its destructor also runs when an assertion
        // leaves the test early, and it runs before the fixture is torn down.
        QByteArray folder;
        ~RemoveByBytes() {
            ::unlink((folder + "/p1.bmp").constData());
            ::rmdir(folder.constData());
        }
    } removeLater{c + "caf\xe9"};
    for (const QByteArray& name : {QByteArray("caf\xe9"), QByteArray("a\\b"),
                                   QByteArray("ore 10:30"), QByteArray("spazio ")}) {
        ASSERT_EQ(::mkdir((c + name).constData(), 0755), 0);
        // The picture is made in a plainly named folder beside c and then moved by bytes, since a
        // QString path cannot carry every one of these names. Lying outside c, that folder adds no
        // node to the drive.
        pictures(QStringLiteral("made"), 1);
        ASSERT_EQ(::rename((fixture.hostPath() + "/made/p1.bmp").constData(),
                           (c + name + "/p1.bmp").constData()),
                  0);
    }
    ASSERT_EQ(::symlink(".", (c + "giro").constData()), 0);
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));

    // With a single drive the nodes are Desktop, Computer and then C, hence 3. Its five children
    // are the four odd names and the link.
    const platform::Node drive = node(3);
    ASSERT_EQ(drive.children(), 5);
    drive.setExpanded(platform::True);
    for (int i = 1; i <= 5; ++i) {
        const platform::Node folder = drive.child(i);
        SCOPED_TRACE(folder.key().toStdString());
        click(folder);
        EXPECT_EQ(PercorsoCorrente, folder.key());
        // The link leads to the drive's root, which holds folders but no picture of its own, so it
        // shows none.
        EXPECT_EQ(thumbnails(), folder.text() == QLatin1String("giro") ? 0 : 1);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
