#include "app/foto.h"
#include "app/globals.h"
#include "app/title.h"
#include "platform/controls/runtime.h"
#include "platform/files/paths.h"
#include "program/foto_events.h"
#include "support/popupmenu.h"
#include "support/printers.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

namespace {

using vistolo::Foto;

// One row of the design table: a control's name, its place in twips within its container, and
// whether it starts visible.
struct Place {
    const char* name;
    float left, top, width, height;
    bool visible;
    // GoogleTest finds this by argument lookup and prints the control's name in a failure, not the
    // bytes of the struct.
    friend void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }
};

// Looks a control up by its own name() among those listed here. The result refers into f, so f has
// to outlive it. Foto1 and Label1 are control arrays, represented by their element 0.
const platform::Control& controlNamed(const Foto& f, const QString& name) {
    const platform::Control* all[] = {
        &f.Barra_Fissa_Vert, &f.Barra_Mobile_Vert, &f.Frame1, &f.Picture1, &f.Foto1(0),
        &f.Label1(0),        &f.VScroll1,          &f.File1,  &f.Pic,      &f.PicSmall,
        &f.TreeView1};
    for (const platform::Control* c : all)
        if (c->name() == name)
            return *c;
    // A table row with a name not listed above ends its test with this message instead of
    // comparing the wrong control.
    throw std::runtime_error("no control " + name.toStdString());
}

class FotoDesign : public ::testing::TestWithParam<Place> {
protected:
    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
};

TEST_P(FotoDesign, ControlSitsAtItsDesignPlace) {
    // Neither connected nor shown, so no load handler has had a chance to move anything.
    const Foto foto;
    const Place& p = GetParam();
    const platform::Control& c = controlNamed(foto, QString::fromLatin1(p.name));
    // Exact comparison works on these floats because the table holds whole twips, which a float
    // stores without rounding at this size.
    EXPECT_EQ(c.left(), p.left);
    EXPECT_EQ(c.top(), p.top);
    EXPECT_EQ(c.width(), p.width);
    EXPECT_EQ(c.height(), p.height);
    EXPECT_EQ(c.visible(), platform::flag(p.visible));
}

// The last argument names each case after its control, as in
// Table/FotoDesign.ControlSitsAtItsDesignPlace/Frame1. The names therefore have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FotoDesign,
                         ::testing::Values(Place{"Barra_Fissa_Vert", 9240, 1860, 225, 4050, false},
                                           Place{"Barra_Mobile_Vert", 3480, 1350, 75, 4665, true},
                                           Place{"Frame1", 3900, 270, 5235, 5715, true},
                                           Place{"Picture1", 120, 360, 1905, 2295, true},
                                           Place{"Foto1", 0, 0, 1400, 1400, false},
                                           Place{"Label1", 0, 1470, 1395, 255, false},
                                           Place{"VScroll1", 9210, 330, 240, 1485, false},
                                           Place{"File1", 5940, 6540, 1605, 285, false},
                                           Place{"Pic", 5160, 6360, 555, 555, false},
                                           Place{"PicSmall", 4770, 6510, 240, 240, false},
                                           Place{"TreeView1", 30, 180, 3285, 5865, true}),
                         [](const auto& row) { return std::string(row.param.name); });

class FotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        vistolo::resetSharedState();
        vistolo::resetTreeState();
    }
    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path() +
                                              QStringLiteral("|SISTEMA")};
};

TEST_F(FotoTest, SettingsOfTheDesign) {
    const Foto foto;
    EXPECT_EQ(foto.caption(), vistolo::mainTitle());
    EXPECT_TRUE(foto.caption().startsWith(QStringLiteral(" Vistolo") +
                                          QString(34, QLatin1Char(' ')) + QLatin1Char('|')));
    EXPECT_TRUE(foto.caption().endsWith(QLatin1Char('|')));
    // One bar follows the 34 spaces and the other is the last character, so the text between them
    // can hold none.
    EXPECT_EQ(foto.caption().count(QLatin1Char('|')), 2);
    EXPECT_EQ(foto.keyPreview(), platform::True);
    EXPECT_EQ(foto.scaleWidth(), 11175);
    EXPECT_EQ(foto.scaleHeight(), 8475);
    EXPECT_FALSE(foto.widget()->windowIcon().pixmap(32, 32).isNull()) << "the camera icon";

    EXPECT_EQ(foto.Barra_Fissa_Vert.backColor(), QColor(0, 0, 0));
    EXPECT_EQ(foto.Barra_Fissa_Vert.border(), platform::Border::None);
    EXPECT_EQ(foto.Barra_Mobile_Vert.backColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(foto.Frame1.border(), platform::Border::FixedSingle);
    EXPECT_EQ(foto.Picture1.border(), platform::Border::None);
    // Nesting is checked through the client widget, the parent that children of a container get,
    // not the container's own widget.
    EXPECT_EQ(foto.Picture1.widget()->parentWidget(), foto.Frame1.clientWidget());
    EXPECT_EQ(foto.Foto1(0).stretch(), platform::True);
    EXPECT_EQ(foto.Foto1(0).borderSingle(), platform::True);
    EXPECT_EQ(foto.Foto1(0).picture(), nullptr);
    // An image has no widget of its own to ask for a parent; the layer it is drawn on stands in
    // for it, and it has to lie inside Picture1.
    EXPECT_EQ(foto.Foto1(0).layer()->parentWidget(), foto.Picture1.clientWidget());
    EXPECT_EQ(foto.Label1(0).borderSingle(), platform::True);
    EXPECT_EQ(foto.Label1(0).alignment(), 2);
    EXPECT_TRUE(foto.Label1(0).caption().isEmpty());
    EXPECT_EQ(foto.VScroll1.max(), 0);
    EXPECT_EQ(foto.File1.pattern(),
              QStringLiteral("*.gif;*.bmp;*.jpg;*.ico;*.cur;*.RLE;*.wmf;*.emf"));
    EXPECT_EQ(foto.Pic.backColor(), QColor(Qt::white));
    EXPECT_EQ(foto.Pic.autoRedraw(), platform::True);
    EXPECT_EQ(foto.Pic.autoSize(), platform::True);
    EXPECT_EQ(foto.PicSmall.backColor(), QColor(Qt::white));
    EXPECT_EQ(foto.PicSmall.autoRedraw(), platform::True);
    EXPECT_EQ(foto.Generale.visible(), platform::False);
    EXPECT_EQ(foto.Generale.caption(), QStringLiteral("Generale"));
    EXPECT_EQ(foto.Ripetizione.caption(), QStringLiteral("Ripetizione"));
    EXPECT_EQ(foto.Tempodiripetizione.caption(), QStringLiteral("Tempo di ripetizione"));
    EXPECT_EQ(foto.TreeView1.fontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_FLOAT_EQ(foto.TreeView1.fontSize(), 8.25f);

    // The closed and the open folder, 16 x 16, and nothing else yet.
    ASSERT_EQ(foto.ImageList1.count(), 2);
    // The list counts from 1. The ASSERT on the count stops the test before a missing image is
    // read.
    const QImage closed = foto.ImageList1.image(1);
    const QImage open = foto.ImageList1.image(2);
    EXPECT_EQ(closed.size(), QSize(16, 16));
    // Guards against the same picture having been loaded into both places.
    EXPECT_NE(closed, open);
    EXPECT_EQ(closed.pixelColor(0, 0), QColor(Qt::white)) << "a white background";
}

TEST_F(FotoTest, StackingOrderFromTheTopDown) {
    const Foto foto;
    // Qt keeps sibling widgets in children() from the bottom of the stack to the top, so reading
    // the list in order gives the stacking. Only direct children appear: Picture1 is inside
    // Frame1, and is therefore not expected here.
    QStringList bottomUp;
    for (QObject* o : foto.widget()->children())
        if (o->isWidgetType() && !o->objectName().isEmpty())
            bottomUp << o->objectName();
    EXPECT_EQ(
        bottomUp,
        (QStringList{QStringLiteral("TreeView1"), QStringLiteral("PicSmall"), QStringLiteral("Pic"),
                     QStringLiteral("File1"), QStringLiteral("VScroll1"), QStringLiteral("Frame1"),
                     QStringLiteral("Barra_Mobile_Vert"), QStringLiteral("Barra_Fissa_Vert")}));
}

TEST_F(FotoTest, LoadSetsTheFieldsAndFindsExplorer) {
    Foto foto;
    program::connectFoto(foto);
    // Still zero after connecting: the values checked further down come from show(), not from the
    // constructor or connectFoto().
    EXPECT_EQ(foto.AltezzaRiga, 0);
    EXPECT_EQ(foto.Intervallo, 0);
    // Set to the opposite of the expected value, so that False afterwards proves that loading
    // cleared it.
    vistolo::Interrompi = platform::True;
    foto.show();
    EXPECT_TRUE(foto.widget()->isVisible());
    EXPECT_EQ(foto.AltezzaRiga, 1665);
    EXPECT_EQ(foto.Intervallo, 1000);
    EXPECT_EQ(vistolo::Interrompi, platform::False);
    // A buffer of fixed length: the folder's path comes first, and a null character ends it, as
    // checked below.
    EXPECT_EQ(vistolo::CartellaWindows.size(), 200);

    const QString& explorer = vistolo::PercorsoExplorer;
    ASSERT_TRUE(explorer.endsWith(QStringLiteral("\\explorer.exe"))) << explorer.toStdString();
    // A folder path that already ends in a backslash must not get a second one.
    EXPECT_FALSE(explorer.endsWith(QStringLiteral("\\\\explorer.exe")));
    // Takes off the backslash and the 12 characters of explorer.exe, 13 in all, which leaves the
    // folder without a closing separator.
    const QString directory = explorer.chopped(13);
    EXPECT_TRUE(vistolo::CartellaWindows.startsWith(directory + QChar(0)));
    // The file is reachable through the program's own path translation.
    struct stat st {};
    // stat() needs a path of the host system, so the program's path is translated first; 0 means
    // that the file exists.
    EXPECT_EQ(::stat(platform::hostPath(explorer).constData(), &st), 0) << explorer.toStdString();
}

TEST_F(FotoTest, MovingOverAThumbnailACaptionOrTheTreeBringsBackTheArrow) {
    Foto foto;
    program::connectFoto(foto);
    foto.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(foto.widget()));
    // Element 0 is the hidden model of the design. The test loads an element 1 and makes it
    // visible so that the mouse can reach it.
    foto.Foto1.load(1);
    foto.Foto1(1).setVisible(platform::True);
    foto.Label1.load(1);
    foto.Label1(1).setVisible(platform::True);
    // The pointer is set to the resize arrows first, so finding the default one afterwards shows
    // that the move handler ran. The move goes to the layer, since a windowless control receives
    // no mouse events of its own, and pixelRect() gives the point to aim at.
    const auto moveOver = [](platform::WindowlessControl& c) {
        platform::setMousePointer(platform::pointer::SizeWE);
        QTest::mouseMove(c.layer(), c.pixelRect().center());
        EXPECT_EQ(platform::mousePointer(), platform::pointer::Default) << c.name().toStdString();
    };
    moveOver(foto.Foto1(1));
    moveOver(foto.Label1(1));
    platform::setMousePointer(platform::pointer::SizeWE);
    // A scrolling view receives the mouse on its viewport, so a move sent to the tree widget
    // itself would miss the handler.
    QTest::mouseMove(foto.TreeView1.treeWidget()->viewport(), QPoint(5, 5));
    EXPECT_EQ(platform::mousePointer(), platform::pointer::Default) << "the tree";
}

// Esc ends the program at once, with exit code 0, when it is released, and at no other moment.
// Each case runs in a child process of its own (a death test), which sends the keys and then, if
// the program is still running, ends itself with StillRunning: the exit code tells a program that
// ended on the release from one that ended too early or not at all. The program ends before any
// destructor runs, so the cases use a drive table without a fixture folder, which would be left
// behind.
constexpr int StillRunning = 42;

// Sets up what the child processes start from. No window is made here: each child builds its own
// in sendKeysAndEnd().
class FotoKeys : public ::testing::Test {
protected:
    void SetUp() override {
        vistolo::resetSharedState();
        vistolo::resetTreeState();
    }
    testing_support::DriveTableOverride table{QStringLiteral("C=/nonexistent-vistolo-drive")};
};

// Shows the window with the focus on the control named, sends the keys, lets the events they
// posted run, and ends the child process: StillRunning while the window is there, 2 when it
// never showed (3 when the keyboard never came back to it after a popup menu).
// How long the child lets events run after the keys: briefly when the program must still be
// there, and long when it must end, so that a loaded machine cannot end the child before the
// program has ended itself.
enum class Wait { Briefly, UntilItEnds };

[[noreturn]] void sendKeysAndEnd(const QString& focus,
                                 const std::function<void(QWidget* target)>& keys,
                                 Wait wait = Wait::Briefly) {
    Foto foto;
    program::connectFoto(foto);
    foto.show();
    if (!QTest::qWaitForWindowExposed(foto.widget()))
        std::_Exit(2);
    QWidget* target = focus == QLatin1String("VScroll1")   ? foto.VScroll1.widget()
                      : focus == QLatin1String("Frame1")   ? foto.Frame1.widget()
                      : focus == QLatin1String("Picture1") ? foto.Picture1.widget()
                                                           : foto.TreeView1.widget();
    target->show();
    target->setFocus();
    keys(target);
    QTest::qWait(wait == Wait::Briefly ? 20 : 30000);
    std::_Exit(foto.widget()->isVisible() ? StillRunning : 1);
}

// Adds the parameter in a class of its own, so that FotoKeys stays usable with plain TEST_F.
class FotoEsc : public FotoKeys, public ::testing::WithParamInterface<const char*> {};

TEST_P(FotoEsc, ReleasingEscEndsTheProgram) {
    const QString focus = QString::fromLatin1(GetParam());
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(modifiers == Qt::NoModifier ? "Esc" : "Shift+Esc");
        // A press alone does nothing: the program is still here.
        EXPECT_EXIT(sendKeysAndEnd(focus,
                                   [&](QWidget* target) {
                                       QTest::keyPress(target, Qt::Key_Escape, modifiers);
                                   }),
                    ::testing::ExitedWithCode(StillRunning), "");
        EXPECT_EXIT(sendKeysAndEnd(
                        focus,
                        [&](QWidget* target) {
                            QTest::keyPress(target, Qt::Key_Escape, modifiers);
                            QTest::keyRelease(target, Qt::Key_Escape, modifiers);
                        },
                        Wait::UntilItEnds),
                    ::testing::ExitedWithCode(0), "");
    }
}

// Esc has to work wherever the focus is, so the cases cover the tree, both containers and the
// scroll bar.
INSTANTIATE_TEST_SUITE_P(Focus, FotoEsc,
                         ::testing::Values("TreeView1", "Frame1", "Picture1", "VScroll1"));

TEST_F(FotoKeys, PressingEscWithoutReleasingDoesNothing) {
    // Esc pressed and another key released: still running.
    EXPECT_EXIT(sendKeysAndEnd(QStringLiteral("TreeView1"),
                               [](QWidget* target) {
                                   QTest::keyPress(target, Qt::Key_Escape);
                                   // The release of A comes while Esc is still down: a handler
                                   // that reacted to any release after an Esc press would fail
                                   // here.
                                   QTest::keyRelease(target, Qt::Key_A);
                               }),
                ::testing::ExitedWithCode(StillRunning), "");
    // Another key pressed and released: still running.
    EXPECT_EXIT(sendKeysAndEnd(QStringLiteral("TreeView1"),
                               [](QWidget* target) { QTest::keyClick(target, Qt::Key_A); }),
                ::testing::ExitedWithCode(StillRunning), "");
}

// The Esc that closes the popup menu is the menu's: its release, which lands in the window once
// the menu has gone, ends nothing. An Esc pressed and released in the window after it still does.
TEST_F(FotoKeys, TheEscThatClosesThePopupMenuEndsNothing) {
    const auto menuClosedByEsc = [](QWidget* target) {
        testing_support::whenPopupMenuShows(
            [](QMenu* menu) { QTest::keyPress(menu, Qt::Key_Escape); });
        vistolo::FOTO().popupMenu(vistolo::FOTO().Generale);
        // The release lands in the window once it has the keyboard again.
        if (!QTest::qWaitFor([&] { return target->hasFocus(); }))
            std::_Exit(3);
        QTest::keyRelease(target, Qt::Key_Escape);
    };
    EXPECT_EXIT(sendKeysAndEnd(QStringLiteral("Frame1"), menuClosedByEsc),
                ::testing::ExitedWithCode(StillRunning), "");
    EXPECT_EXIT(sendKeysAndEnd(
                    QStringLiteral("Frame1"),
                    [&](QWidget* target) {
                        menuClosedByEsc(target);
                        QTest::keyClick(target, Qt::Key_Escape);
                    },
                    Wait::UntilItEnds),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
