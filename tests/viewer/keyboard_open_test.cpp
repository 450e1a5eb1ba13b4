// The viewer and the popup menu reached without a mouse: Return, Enter and Space on the focused
// thumbnail act as a left click on it, the Menu key and Shift+F10 as a right click, through its
// own MouseUp; a screen reader does the same through the thumbnail's actions, hears the focus move
// and reads each caption as its thumbnail's label.
#include "viewer_fixture.h"

#include "sheet/thumbnail_focus.h"
#include "support/accessibility.h"
#include "support/popupmenu.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

using namespace viewer_tests;
using testing_support::AccessibilityOn;
using vistolo::FotoCorrente;
using vistolo::ZOOM;

class KeyboardOpen : public ViewerFixture {
protected:
    /// Shows the folder and takes the keyboard into the sheet as Tab does, the focus moved on to
    /// thumbnail k.
    void intoTheSheet(int pictures, std::int32_t k) {
        showFolder(QStringLiteral("Foto"), pictures);
        // The main window has the keyboard again (the viewer closed before may have had it).
        foto->widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(foto->widget()));
        foto->TreeView1.setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(foto->Frame1.hasFocus());
        // A refill of the folder keeps the thumbnail focused before: Home starts from the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        for (std::int32_t i = 1; i < k; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_EQ(vistolo::focusedThumbnail(), k);
    }
    QAccessibleInterface* thumbnail(int k) const {
        return QAccessible::queryAccessibleInterface(foto->Foto1(0).layer())->child(2 * k);
    }
};

struct MenuSeen {
    QStringList items;
    QRect at;
};

// Once the popup menu shows: what it holds and where, then it is closed choosing nothing.
void closeWhenShown(MenuSeen& seen) {
    testing_support::whenPopupMenuShows([&seen](QMenu* menu) {
        for (QAction* a : menu->actions())
            seen.items << a->text();
        seen.at = menu->geometry();
        menu->close();
    });
}

const QStringList menuItems{QStringLiteral("Ripetizione"), QStringLiteral("Tempo di ripetizione")};

TEST_F(KeyboardOpen, ReturnEnterAndSpaceOpenTheViewerOnTheFocusedThumbnail) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        intoTheSheet(4, 3);
        FotoCorrente = 1;
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(FotoCorrente, 3);
        ASSERT_TRUE(ZOOM().isLoaded());
        EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Foto\\p3.bmp"));
        EXPECT_EQ(ZOOM().Image1.picture(), foto->Foto1(3).picture());
        // The viewer's keys stay its own: only Esc acts there.
        QWidget* viewer = ZOOM().widget();
        for (const Qt::Key other : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Right, Qt::Key_Menu})
            QTest::keyClick(viewer, other);
        EXPECT_EQ(FotoCorrente, 3);
        EXPECT_TRUE(ZOOM().isLoaded());
        QTest::keyClick(viewer, Qt::Key_Escape);
        EXPECT_FALSE(ZOOM().isLoaded());
    }
}

TEST_F(KeyboardOpen, TheMenuKeyAndShiftF10OpenThePopupMenuAtTheFocusedThumbnail) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case c :
         {Case{Qt::Key_Menu, Qt::NoModifier}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(c.key);
        intoTheSheet(6, 5);
        FotoCorrente = 1;
        MenuSeen seen;
        closeWhenShown(seen);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(FotoCorrente, 5) << "set before the menu opens";
        EXPECT_EQ(seen.items, menuItems);
        const platform::Image& t = foto->Foto1(5);
        const QRect place(t.layer()->mapToGlobal(t.pixelRect().topLeft()), t.pixelRect().size());
        // At the thumbnail's middle, moved as little as keeps the menu on the screen.
        EXPECT_TRUE(seen.at.intersects(place)) << "at the thumbnail";
        EXPECT_FALSE(seen.at.contains(QCursor::pos())) << "not at the mouse";
        EXPECT_FALSE(ZOOM().isLoaded()) << "the right click opens no viewer";
    }
    // The keyboard is the sheet's again once the menu has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return foto->Frame1.hasFocus(); }));
    // F10 without Shift is no right click.
    FotoCorrente = 1;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_EQ(FotoCorrente, 1);
}

TEST_F(KeyboardOpen, AScreenReadersPressOpensTheViewerOnTheThumbnailItsShowMenuThePopupMenu) {
    showFolder(QStringLiteral("Foto"), 4);
    AccessibilityOn on;
    QAccessibleActionInterface* actions = thumbnail(3)->actionInterface();
    ASSERT_NE(actions, nullptr) << "a thumbnail offers actions";
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                   QAccessibleActionInterface::showMenuAction()}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(foto->Foto1(0).layer())
                  ->child(2 * 3 + 1)
                  ->actionInterface(),
              nullptr)
        << "a caption offers none";

    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(ZOOM().isLoaded()) << "the action returns before the click runs";
    ASSERT_TRUE(QTest::qWaitFor([] { return ZOOM().isLoaded(); }));
    EXPECT_EQ(FotoCorrente, 3);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Foto\\p3.bmp"));
    EXPECT_EQ(vistolo::focusedThumbnail(), 3) << "the click moved the focus there";
    // The viewer's title is announced as it changes.
    bool titleHeard = false;
    for (const auto& a : on.of(QAccessible::NameChanged, QAccessible::Window))
        titleHeard |= a.name == ZOOM().caption();
    EXPECT_TRUE(titleHeard);
    ZOOM().unload();

    MenuSeen seen;
    closeWhenShown(seen);
    thumbnail(2)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.items.isEmpty(); }));
    EXPECT_EQ(seen.items, menuItems);
    EXPECT_EQ(FotoCorrente, 2);
    EXPECT_FALSE(ZOOM().isLoaded());
}

TEST_F(KeyboardOpen, AScreenReaderHearsTheFocusMoveAndReadsEachCaptionAsItsThumbnailsLabel) {
    showFolder(QStringLiteral("Foto"), 4);
    AccessibilityOn on;
    foto->TreeView1.setFocus();
    QCoreApplication::processEvents();
    on.announced.clear();
    // The events of each moment run in between, as for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return on.of(QAccessible::Focus, QAccessible::Graphic).size() == 1; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return on.of(QAccessible::Focus, QAccessible::Graphic).size() == 2; }));
    // Tab lands on the thumbnail: the viewport that took the keyboard is not told first.
    std::vector<QString> focusOrder;
    for (const auto& a : on.of(QAccessible::Focus))
        focusOrder.push_back(a.name);
    EXPECT_EQ(focusOrder,
              (std::vector<QString>{QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp")}));
    EXPECT_TRUE(thumbnail(2)->state().focused);
    EXPECT_TRUE(thumbnail(2)->state().focusable);
    EXPECT_FALSE(thumbnail(1)->state().focused);
    EXPECT_TRUE(thumbnail(1)->state().focusable);

    // Labelled by its caption; the caption the label for it.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        QAccessibleInterface* caption =
            QAccessible::queryAccessibleInterface(foto->Foto1(0).layer())->child(2 * k + 1);
        const auto labels = thumbnail(k)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first, caption);
        EXPECT_EQ(labels[0].second, QAccessible::Label);
        const auto labelled = caption->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled[0].first, thumbnail(k));
        EXPECT_EQ(labelled[0].second, QAccessible::Labelled);
    }
    // The keyboard back in the tree: no thumbnail is focused for a screen reader.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(thumbnail(2)->state().focused);
}

} // namespace
