/*
 * Checks which nodes, images and globals the tree holds after the window starts on fixture drives,
 * and after its loading functions are called directly. Each test makes its folders on disk first,
 * then calls start, which builds the tree, and then reads nodes by index or key.
 * CaricaSottocartelle takes the folder's path as its argument but the parent's node index from the
 * global IndiceGenitore, so a test sets that global before its first direct call. The globals
 * outlive a window, and TreeFixture::SetUp resets them before each test.
 */
#include "platform/core/error.h"
#include "platform/shell/shellicons.h"
#include "support/error_of.h"
#include "tree/tree_modulo.h"
#include "tree_fixture.h"

namespace {

using namespace tree_tests;
using vistolo::TREE_MODULO::CaricaSottocartelle;
using vistolo::TREE_MODULO::CreaAlbero;

// Drives A (a floppy with a folder), C named SISTEMA and D without name; a third level under C
// and D that startup does not load.
class FreshStart : public TreeFixture {
protected:
    // The base SetUp comes first because it resets the globals and installs the scripted dialogs.
    // The folders must be on disk before start, which reads them while it builds the tree.
    void SetUp() override {
        TreeFixture::SetUp();
        folders({QStringLiteral("a/Floppy"), QStringLiteral("c/Documenti/Foto/Mare"),
                 QStringLiteral("c/Documenti/Lavori"), QStringLiteral("c/Musica"),
                 QStringLiteral("d/Dati/Uno/Profonda")});
        // A failed ASSERT inside start returns from start alone. This wrapper makes SetUp stop as
        // well, so that no test runs on a window that was not shown.
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("A=a;C=c|SISTEMA;D=d")));
    }
};

// One row for each node, in index order. A parent of 0 marks the root, and an empty key means that
// the node was added without one, as the drives are.
struct Expected {
    const char* text;
    const char* key;
    int parent;
    int image;
};

TEST_F(FreshStart, BuildsDesktopComputerTheDrivesAndTwoLevelsOfFolders) {
    // Nodes are numbered from 1 in the order they were added: first the drives, then each folder
    // directly followed by its own folders. So Documenti is 6, its Foto and Lavori are 7 and 8,
    // and Musica, again under C, is 9.
    const Expected expected[] = {
        {"Desktop", "Desktop", 0, 3},
        {"Computer", "Computer", 1, 4},
        {"A:", "", 2, 5},
        {"C: SISTEMA", "", 2, 5},
        {"D: ", "", 2, 5},
        {"Documenti", "C:\\Documenti", 4, 6},
        {"Foto", "C:\\Documenti\\Foto", 6, 6},
        {"Lavori", "C:\\Documenti\\Lavori", 6, 6},
        {"Musica", "C:\\Musica", 4, 6},
        {"Dati", "D:\\Dati", 5, 6},
        {"Uno", "D:\\Dati\\Uno", 10, 6},
    };
    // This has to be an ASSERT: the loop below indexes the array by node number, and a surplus
    // node would read past its end.
    ASSERT_EQ(nodes(), static_cast<int>(std::size(expected))) << "nothing under A, no third level";
    for (int i = 1; i <= nodes(); ++i) {
        const Expected& e = expected[i - 1];
        const platform::Node n = node(i);
        SCOPED_TRACE(e.text);
        EXPECT_EQ(n.text(), QString::fromUtf8(e.text));
        EXPECT_EQ(n.key(), QString::fromUtf8(e.key));
        EXPECT_EQ(n.parent() ? n.parent().index() : 0, e.parent);
        EXPECT_EQ(n.image(), e.image);
    }
    EXPECT_EQ(node(4).selected(), platform::True);
    EXPECT_EQ(node(2).expanded(), platform::True) << "the drives show";
    EXPECT_EQ(vistolo::NodoPrecedente, node(11)) << "the last node added";
    EXPECT_EQ(vistolo::PercorsoCorrente, QString()) << "no folder worked out yet";
    EXPECT_EQ(foto->File1.listCount(), 0) << "no thumbnails yet";
}

TEST_F(FreshStart, KeepsOneImagePerShellIconAndTheLimitBelowTheLastDriveImage) {
    const platform::ImageList& images = foto->ImageList1;
    ASSERT_EQ(images.count(), 6);
    EXPECT_TRUE(images.key(3).isEmpty());
    EXPECT_TRUE(images.key(4).isEmpty());
    EXPECT_NE(images.image(3), images.image(4)) << "Desktop and Computer pictures";
    EXPECT_EQ(images.key(5), QStringLiteral("A%1").arg(platform::ShellImageList::DriveFixed));
    EXPECT_EQ(images.key(6), QStringLiteral("A3")) << "every plain folder shares one image";
    // The three drives share image 5: the limit is 5 - 1, an image index.
    EXPECT_EQ(vistolo::LimiteEspansione, 4);
    // Pic keeps the size that the Computer picture was taken at.
    EXPECT_EQ(foto->Pic.width(), 475);
    EXPECT_EQ(foto->Pic.height(), 545);
}

TEST_F(FreshStart, LoadingAFolderAgainAddsOnlyWhatIsMissing) {
    // Node 4 is drive C, the parent of whatever lies directly in C:\.
    vistolo::IndiceGenitore = 4;
    CaricaSottocartelle(QStringLiteral("C:\\"));
    EXPECT_EQ(nodes(), 11);

    folders({QStringLiteral("c/Documenti/Nuova")});
    // Keys already in the tree make their adds fail without a message, yet the load still goes
    // down into those folders. That is how Nuova is found below Documenti, which is itself already
    // there.
    CaricaSottocartelle(QStringLiteral("C:\\"));
    ASSERT_EQ(nodes(), 12) << "the new grandchild alone";
    EXPECT_EQ(node(12).key(), QStringLiteral("C:\\Documenti\\Nuova"));
    EXPECT_EQ(node(12).parent(), node(6));
    EXPECT_EQ(vistolo::NodoPrecedente, node(12)) << "failed adds leave it";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FreshStart, CreaAlberoOnABuiltTreeAppendsOneImageAndFailsOnDesktop) {
    const int before = nodes();
    const int images = foto->ImageList1.count();
    // The Desktop picture is taken and put in the image list before the node is added, so the
    // duplicate key "Desktop" leaves a seventh image behind. The error comes before the Computer
    // picture, so Pic stays at 555 by 555 and does not reach 475 by 545.
    EXPECT_EQ(errorOf([] { CreaAlbero(); }), platform::err::KeyNotUnique);
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(foto->ImageList1.count(), images + 1);
    EXPECT_EQ(vistolo::IndiceIcona, images + 1);
    EXPECT_EQ(foto->Pic.width(), 555);
    EXPECT_EQ(foto->Pic.height(), 555);
}

TEST_F(TreeFixture, ARecycledFolderInAnyCaseIsShownWithoutItsFolders) {
    // Three names that differ only in case need a case-sensitive file system below the fixture.
    // Oldrecycled guards against a match on the end of the name.
    folders({QStringLiteral("c/Recycled/x"), QStringLiteral("c/RECYCLED/y"),
             QStringLiteral("c/recycled/z"), QStringLiteral("c/Oldrecycled/w")});
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));
    for (const char* name : {"Recycled", "RECYCLED", "recycled"})
        EXPECT_EQ(children(node(QStringLiteral("C:\\") + QString::fromLatin1(name))), QStringList())
            << name;
    EXPECT_EQ(children(node(QStringLiteral("C:\\Oldrecycled"))), QStringList{QStringLiteral("w")})
        << "only the name itself counts";
}

struct DriveCase {
    const char* name;
    const char* folders; // ';'-separated, below the fixture
    const char* drives;
    const char* shown; // per drive node: its text, '|', its children, ','-separated
    // Startup selects by position, not by drive. With A present node 4 is C; with C alone it is
    // C's first folder, Primo; without folders the tree ends at node 3 and nothing is selected.
    int selected;      // the selected node, 0 for none
    friend void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
};

class DriveTables : public TreeFixture, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveTables, ShowTheDrivesThatCanBeReadWithTheirFolders) {
    const DriveCase& c = GetParam();
    folders(QString::fromUtf8(c.folders).split(QLatin1Char(';')));
    ASSERT_NO_FATAL_FAILURE(start(QString::fromUtf8(c.drives)));
    QStringList shown;
    const platform::Node computer = node(QStringLiteral("Computer"));
    for (int i = 1; i <= computer.children(); ++i)
        shown << computer.child(i).text() + QLatin1Char('|') +
                     children(computer.child(i)).join(QLatin1Char(','));
    EXPECT_EQ(shown.join(QLatin1Char(';')), QString::fromUtf8(c.shown));
    const platform::Node selected = tree().selectedItem();
    EXPECT_EQ(selected ? selected.index() : 0, c.selected);
    EXPECT_TRUE(dialogs.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriveTables,
    ::testing::Values(
        // A is never read, so a floppy drive without a disk still shows; E is not ready.
        DriveCase{"NotReady", "c/Uno;d/Dati", "A=floppy;C=c|SISTEMA;E=manca;D=d",
                  "A:|;C: SISTEMA|Uno;D: |Dati", 4},
        DriveCase{"OnlyC", "c/Primo;c/Secondo", "C=c", "C: |Primo,Secondo", 4},
        DriveCase{"OnlyCWithoutFolders", "c", "C=c", "C: |", 0}),
    [](const auto& row) { return std::string(row.param.name); });

struct SilentLoad {
    const char* name;
    const char* path;
    int parent;
    const char* madeLater; // a folder made after startup, or ""
    std::int32_t icon;     // what IconaCorrente holds afterwards
    friend void PrintTo(const SilentLoad& c, std::ostream* os) { *os << c.name; }
};

class SilentLoads : public TreeFixture, public ::testing::WithParamInterface<SilentLoad> {};

// Nodes 3 C:, 4 Documenti, 5 Foto, 6 Vuota.
TEST_P(SilentLoads, AddNothingAndShowNoBox) {
    const SilentLoad& c = GetParam();
    folders({QStringLiteral("c/Documenti/Foto"), QStringLiteral("c/Vuota")});
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c|SISTEMA")));
    ASSERT_EQ(nodes(), 6);
    // Made only after startup, so that the folder is on disk but not yet in the tree when the load
    // runs.
    if (*c.madeLater)
        folders({QString::fromUtf8(c.madeLater)});
    // A starting value that tells a load that sets the icon to 0 from one that never writes it.
    vistolo::IconaCorrente = -1;
    vistolo::IndiceGenitore = c.parent;
    CaricaSottocartelle(QString::fromUtf8(c.path));
    EXPECT_EQ(nodes(), 6);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(vistolo::IconaCorrente, c.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentLoads,
    ::testing::Values(SilentLoad{"EmptyFolder", "C:\\Vuota", 6, "", 3},
                      // What a click on "Computer" passes.
                      SilentLoad{"EmptyPath", "", 2, "", 0},
                      // The new folder's add names no node, and so does its child's.
                      SilentLoad{"ParentThatIsNoNode", "C:\\", 999, "c/Nuova/Figlia",
                                 platform::ShellImageList::DriveFixed}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TreeFixture, ClickingARemovedFolderShowsTheAccessBoxAndAddsNothing) {
    folders({QStringLiteral("c/Documenti/Foto/Mare")});
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c|SISTEMA")));
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    const platform::Node foto5 = node(QStringLiteral("C:\\Documenti\\Foto"));
    foto5.ensureVisible();
    // Counted after ensureVisible, because opening the ancestors can itself load nodes.
    const int before = nodes();
    remove(QStringLiteral("c/Documenti/Foto"));

    click(foto5);
    // The scripted dialogs answer Retry, so exactly one box also shows that Retry does not start
    // the load again.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("Omöjligt att komma åt C:\\Documenti\\Foto\r\n\r\n"));
    // 4117 is 5 + 16 + 4096, the three parts that the message names in the same order.
    EXPECT_EQ(dialogs.boxes[0].style, 4117) << "Retry and Cancel, stop icon, system-modal";
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Vistolo")) << "the application's title";
    EXPECT_EQ(nodes(), before);
    // The path moves to the clicked folder even though its load failed.
    EXPECT_EQ(vistolo::PercorsoCorrente, QStringLiteral("C:\\Documenti\\Foto"));
    EXPECT_EQ(vistolo::IconaCorrente, 0);
    EXPECT_EQ(thumbnails(), 0);
}

} // namespace
