// The main window and its popup menu as a screen reader reads them.
#include "app/foto.h"
#include "app/globals.h"
#include "app/title.h"
#include "platform/core/twips.h"
#include "sheet/sheet.h"
#include "support/accessibility.h"
#include "support/pictures.h"
#include "support/popupmenu.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::AccessibilityOn;
using vistolo::Foto;

// These tests read the main window, its sheet of thumbnails and its popup menu through Qt's
// accessibility interfaces and compare roles, names, places and parentage with what the controls
// hold. The fixture starts the program window on a temporary folder that stands in as drive C.
// Each popup test first arms a callback, then opens the menu; the callback gathers what it reads
// while the menu is up and closes it with Escape, and the test checks the results once popupMenu
// has returned.
class FotoReading : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so foto() never dereferences an
    // empty pointer.
    void SetUp() override { ASSERT_TRUE(testing_support::startProgramWindow(made)); }
    Foto& foto() const { return *made; }

    // The order of the three members matters: table's initializer needs drive's path, and
    // destruction in reverse order removes the window before the drive table and the folder it may
    // still be using.
    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<Foto> made;
};

TEST_F(FotoReading, TheWindowIsReadWithItsTitleAtItsOuterPlace) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(foto().widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), vistolo::mainTitle());
    // The window's place is held in twips and read in pixels, so each of the four values is
    // converted on its own before comparing.
    EXPECT_EQ(window->rect(),
              QRect(platform::twipsToPixels(foto().left()), platform::twipsToPixels(foto().top()),
                    platform::twipsToPixels(foto().width()),
                    platform::twipsToPixels(foto().height())));
    // frameGeometry includes the title bar and borders, which geometry() would leave out.
    EXPECT_EQ(window->rect(), foto().widget()->frameGeometry());
    EXPECT_FALSE(window->state().invisible);
    // A title set later is read, and announced.
    AccessibilityOn on;
    foto().setCaption(QStringLiteral("altro titolo"));
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("altro titolo"));
    // Exactly one event is expected: a title announced twice fails here as well as one not
    // announced.
    ASSERT_EQ(on.of(QAccessible::NameChanged, QAccessible::Window).size(), 1u);
}

// Holds plain copies, so the checks can run after the menu has closed without touching its
// interface.
struct SeenMenu {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QStringList items;
    std::vector<QAccessible::Role> itemRoles;
    QString afterTwoDowns; // the item the keyboard reached
};

// Reads the popup menu through its interface once it shows, moves down it by the keyboard and
// closes it with Escape, choosing nothing.
void readWhenShown(SeenMenu& seen) {
    // This only arms the callback, so it must come before popupMenu; seen is captured by reference
    // and has to outlive the menu.
    testing_support::whenPopupMenuShows([&seen](QMenu* menu) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
        seen.role = iface->role();
        seen.name = iface->text(QAccessible::Name);
        for (int i = 0; i < iface->childCount(); ++i) {
            seen.items << iface->child(i)->text(QAccessible::Name);
            seen.itemRoles.push_back(iface->child(i)->role());
        }
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        // With no active item the name stays empty, and the caller's comparison fails instead of a
        // null pointer being followed.
        if (menu->activeAction())
            seen.afterTwoDowns = menu->activeAction()->text();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

TEST_F(FotoReading, ThePopupMenuGeneraleIsReadWithItsItemsAndWalkedByTheKeyboard) {
    SeenMenu seen;
    readWhenShown(seen);
    foto().popupMenu(foto().Generale);
    EXPECT_EQ(seen.role, QAccessible::PopupMenu);
    EXPECT_EQ(seen.name, QStringLiteral("Generale"));
    EXPECT_EQ(seen.items,
              (QStringList{QStringLiteral("Ripetizione"), QStringLiteral("Tempo di ripetizione")}));
    EXPECT_EQ(seen.itemRoles,
              (std::vector<QAccessible::Role>{QAccessible::MenuItem, QAccessible::MenuItem}));
    // The first Down lands on item one, "Ripetizione", and the second on item two.
    EXPECT_EQ(seen.afterTwoDowns, QStringLiteral("Tempo di ripetizione"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape closed it";
}

struct Reached {
    QStringList all;
    QStringList unnamed;
};

Reached reach(QAccessibleInterface* root) {
    return {testing_support::described(root), testing_support::unnamed(root)};
}

TEST_F(FotoReading, EverythingAReaderReachesInTheWindowIsNamedAndTheHelpersAreNotThere) {
    for (const char* name : {"p1.bmp", "p2.bmp"})
        drive.write(QString::fromLatin1(name), testing_support::bmpBytes(Qt::red));
    vistolo::MostraCartella(QStringLiteral("C:\\"));
    const Reached r = reach(QAccessible::queryAccessibleInterface(foto().widget()));
    EXPECT_TRUE(r.unnamed.isEmpty()) << r.all.join(QLatin1Char('\n')).toStdString();
    // The thumbnails and captions are the sheet's children: not the templates, nor the layer
    // or the client areas that only draw them; the helpers that never show are not there.
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(foto().Picture1.widget());
    // Two files with a thumbnail and a caption each make 2 x 2 = 4 children; the check is fatal
    // because child(0) is dereferenced next.
    ASSERT_EQ(sheet->childCount(), 4);
    EXPECT_EQ(sheet->child(0)->text(QAccessible::Name), QStringLiteral("p1.bmp"));
    EXPECT_EQ(sheet->child(0)->parent(), sheet);
    EXPECT_EQ(sheet->parent(), QAccessible::queryAccessibleInterface(foto().Frame1.widget()));
    for (const QString& line : r.all) {
        EXPECT_FALSE(line.startsWith(QLatin1String("Client"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QLatin1String("List"))) << "the hidden file list";
    }
    EXPECT_TRUE(r.all.contains(QStringLiteral("Tree \"Cartelle\"")));
    EXPECT_TRUE(r.all.contains(QStringLiteral("Pane \"Miniature\"")));
    // The bar, shown only for a long sheet, is called by the sheet it scrolls.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(foto().VScroll1.widget())->text(QAccessible::Name),
        sheet->text(QAccessible::Name));
}

TEST_F(FotoReading, ThePopupMenuIsAChildOfTheApplicationWhileItIsOpen) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    // Counted before the menu opens, this is also the index that a child appended last will get:
    // with 1 window the menu is child 1.
    const int before = application->childCount();
    QStringList reached;
    QStringList unnamed;
    // Stays -1 if the callback never runs, which can't equal the count taken before.
    int index = -1;
    testing_support::whenPopupMenuShows([&](QMenu* menu) {
        const Reached r = reach(application);
        reached = r.all;
        unnamed = r.unnamed;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
        index = application->indexOfChild(iface);
        // The link is checked both ways, from the menu up to its parent and from the parent's
        // index back down to the menu.
        EXPECT_EQ(iface->parent(), application);
        EXPECT_EQ(application->child(index), iface);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    foto().popupMenu(foto().Generale);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(',')).toStdString();
    const qsizetype menu = reached.indexOf(QStringLiteral("PopupMenu \"Generale\""));
    // Fatal, since with -1 the slice below would start at entry 0 and compare unrelated lines.
    ASSERT_GE(menu, 0) << reached.join(QLatin1Char('\n')).toStdString();
    // The items must directly follow their menu in the listing: a menu at entry 5 has them at 6
    // and 7.
    EXPECT_EQ(reached.mid(menu + 1, 2),
              (QStringList{QStringLiteral("MenuItem \"Ripetizione\""),
                           QStringLiteral("MenuItem \"Tempo di ripetizione\"")}));
    EXPECT_EQ(index, before) << "after the windows";
    EXPECT_EQ(application->childCount(), before) << "gone when it closes";
}

} // namespace
