// The main window and its popup menu as a screen reader reads them.
#include "app/foto.h"
#include "app/globals.h"
#include "app/title.h"
#include "platform/core/twips.h"
#include "support/accessibility.h"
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

class FotoReading : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::startProgramWindow(made)); }
    Foto& foto() const { return *made; }

    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<Foto> made;
};

TEST_F(FotoReading, TheWindowIsReadWithItsTitleAtItsOuterPlace) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(foto().widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), vistolo::mainTitle());
    EXPECT_EQ(window->rect(),
              QRect(platform::twipsToPixels(foto().left()), platform::twipsToPixels(foto().top()),
                    platform::twipsToPixels(foto().width()),
                    platform::twipsToPixels(foto().height())));
    EXPECT_EQ(window->rect(), foto().widget()->frameGeometry());
    EXPECT_FALSE(window->state().invisible);
    // A title set later is read, and announced.
    AccessibilityOn on;
    foto().setCaption(QStringLiteral("altro titolo"));
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("altro titolo"));
    ASSERT_EQ(on.of(QAccessible::NameChanged, QAccessible::Window).size(), 1u);
}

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
    EXPECT_EQ(seen.afterTwoDowns, QStringLiteral("Tempo di ripetizione"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape closed it";
}

} // namespace
