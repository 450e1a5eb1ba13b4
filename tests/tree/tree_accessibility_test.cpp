// The folder tree as a screen reader reads it, and the road from a node found that way to the
// captions of its folder.
#include "support/accessibility.h"
#include "tree_fixture.h"

#include <QAccessible>
#include <QApplication>

namespace {

using namespace tree_tests;
using testing_support::AccessibilityOn;
using testing_support::descendantsOfRole;
using testing_support::findNamed;
using testing_support::showing;

// Drive C named SISTEMA with two pictures in its root and two folders, one with a folder below.
class TreeReading : public TreeFixture {
protected:
    // The files and folders are made before the window starts, because the tree and its first
    // selection are built from what is on the drive then. start puts the fixture's path in after
    // "C=", so "C=c|SISTEMA" becomes C=<fixture>/c|SISTEMA. Its own ASSERT would only leave start
    // itself, hence the check for fatal failures around the call.
    void SetUp() override {
        TreeFixture::SetUp();
        pictures(QStringLiteral("c"), 2);
        folders({QStringLiteral("c/Album/Mare"), QStringLiteral("c/Musica")});
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c|SISTEMA")));
    }

    // Qt keeps the interface it returns and ties it to the widget, so callers use the pointer
    // without deleting it and not beyond the window's life.
    QAccessibleInterface* treeInterface() const {
        return QAccessible::queryAccessibleInterface(tree().treeWidget());
    }

    // The nodes read, in the order they are read, with the states that matter.
    QStringList read() const {
        QStringList seen;
        for (QAccessibleInterface* item :
             descendantsOfRole(treeInterface(), QAccessible::TreeItem)) {
            const QAccessible::State s = item->state();
            QString line = item->text(QAccessible::Name);
            // Open is asked first, since a node can report both expanded and expandable; a node
            // that reports neither, such as Musica, gets no mark at all.
            if (s.expanded)
                line += QStringLiteral(" [open]");
            else if (s.expandable)
                line += QStringLiteral(" [closed]");
            // Selection is independent of being open, so its mark is added to the other: "Album
            // [closed] [selected]".
            if (s.selected)
                line += QStringLiteral(" [selected]");
            seen << line;
        }
        return seen;
    }
};

TEST_F(TreeReading, NodesAreReadWithTheirTextsAndStatesInTheOrderShown) {
    // The start selects the first folder of the drive, Album, and so opens the drive.
    EXPECT_EQ(read(),
              (QStringList{QStringLiteral("Desktop [open]"), QStringLiteral("Computer [open]"),
                           QStringLiteral("C: SISTEMA [open]"),
                           QStringLiteral("Album [closed] [selected]"), QStringLiteral("Musica")}));
    // node(4) is Album by the tree's own numbering, while its row as read is 3. Opening it puts
    // Mare between Album and Musica.
    node(4).setExpanded(platform::True);
    EXPECT_EQ(
        read(),
        (QStringList{QStringLiteral("Desktop [open]"), QStringLiteral("Computer [open]"),
                     QStringLiteral("C: SISTEMA [open]"), QStringLiteral("Album [open] [selected]"),
                     QStringLiteral("Mare"), QStringLiteral("Musica")}));
    // Each node where the tree draws it: inside the tree, one under the other.
    const QRect area(tree().treeWidget()->mapToGlobal(QPoint(0, 0)), tree().treeWidget()->size());
    // Starts below zero so that a first node at the very top of the screen still passes; from then
    // on each top must be strictly greater than the last.
    int previousTop = -1;
    // The rectangles of accessible items are in screen coordinates, which is why the tree's area
    // was mapped to global before the comparison. All six nodes are checked, Mare included, as
    // Album is still open here.
    for (QAccessibleInterface* item : descendantsOfRole(treeInterface(), QAccessible::TreeItem)) {
        SCOPED_TRACE(item->text(QAccessible::Name).toStdString());
        EXPECT_TRUE(showing(item));
        EXPECT_TRUE(area.contains(item->rect()));
        EXPECT_GT(item->rect().top(), previousTop);
        previousTop = item->rect().top();
    }
}

TEST_F(TreeReading, TheTreesChildrenAreTheNodesShownOneARowWithoutAHeader) {
    QAccessibleInterface* t = treeInterface();
    EXPECT_EQ(t->role(), QAccessible::Tree);
    EXPECT_EQ(t->text(QAccessible::Name), QStringLiteral("Cartelle"));
    // Walks the children by index, checks that each agrees with the tree about parent, index and
    // row, and returns the names. It uses EXPECT throughout, since ASSERT returns no value and
    // cannot stand in a function that returns a list.
    const auto rows = [t] {
        QStringList names;
        for (int i = 0; i < t->childCount(); ++i) {
            QAccessibleInterface* c = t->child(i);
            EXPECT_EQ(c->role(), QAccessible::TreeItem) << i;
            EXPECT_EQ(c->parent(), t);
            EXPECT_EQ(t->indexOfChild(c), i);
            // Nodes are read as a flat list: even an open folder has no children of its own here,
            // and the folders in it follow as further rows of the tree.
            EXPECT_EQ(c->childCount(), 0);
            EXPECT_EQ(c->tableCellInterface()->rowIndex(), i);
            EXPECT_TRUE(c->tableCellInterface()->columnHeaderCells().isEmpty());
            names << c->text(QAccessible::Name);
        }
        return names;
    };
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Desktop"), QStringLiteral("Computer"),
                                   QStringLiteral("C: SISTEMA"), QStringLiteral("Album"),
                                   QStringLiteral("Musica")}));
    // Rows count from 0, so with five nodes shown the index 5 is the first one out of range.
    EXPECT_EQ(t->child(5), nullptr);
    ASSERT_NE(t->tableInterface(), nullptr);
    EXPECT_EQ(t->tableInterface()->rowCount(), 5);
    EXPECT_EQ(t->tableInterface()->columnCount(), 1);
    // Row 3 is Album, the node selected at start.
    EXPECT_EQ(t->tableInterface()->selectedRows(), QList<int>{3});
    EXPECT_EQ(t->tableInterface()->cellAt(3, 0), t->child(3));
    // Opening Album shows Mare below it; closing it again hides Mare.
    node(4).setExpanded(platform::True);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Desktop"), QStringLiteral("Computer"),
                                   QStringLiteral("C: SISTEMA"), QStringLiteral("Album"),
                                   QStringLiteral("Mare"), QStringLiteral("Musica")}));
    // Closing takes Mare out of the rows again, so the count falls from six to five and Musica
    // moves back from row 5 to row 4.
    node(4).setExpanded(platform::False);
    EXPECT_EQ(t->childCount(), 5);
    EXPECT_TRUE(t->child(3)->state().collapsed);
    EXPECT_EQ(t->child(3)->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(),
                           QStringLiteral("expand or contract")}));
    EXPECT_EQ(t->child(4)->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()})
        << "Musica has nothing to open";
    // A hit test at a node's centre finds it.
    EXPECT_EQ(t->childAt(t->child(4)->rect().center().x(), t->child(4)->rect().center().y()),
              t->child(4));
    // Each line begins with the role, so a header anywhere below the tree would show as a line
    // starting with ColumnHeader.
    for (const QString& line : testing_support::described(t))
        EXPECT_FALSE(line.startsWith(QLatin1String("ColumnHeader"))) << line.toStdString();
}

TEST_F(TreeReading, TheKeyboardsNodeIsToldAsTheFocusNamedAtItsRow) {
    // The tree can only take the keyboard in an active window, so that is set first. The recorder
    // is made after the focus has arrived, which keeps this first arrival out of the
    // announcements.
    platform::TreeWidget* w = tree().treeWidget();
    QApplication::setActiveWindow(foto->widget());
    w->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    AccessibilityOn on;
    struct Case {
        Qt::Key key;
        QString name;
        int row;
    };
    // From Album, which the start selects: down to the last row, which Qt's own numbering, with
    // the header first, would tell one row too far; up to the drive; home to the first.
    for (const Case& c : {Case{Qt::Key_Down, QStringLiteral("Musica"), 4},
                          Case{Qt::Key_Up, QStringLiteral("Album"), 3},
                          Case{Qt::Key_Up, QStringLiteral("C: SISTEMA"), 2},
                          Case{Qt::Key_Home, QStringLiteral("Desktop"), 0}}) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared before every key, so that the counts of one below belong to this key press
        // alone.
        on.announced.clear();
        QTest::keyClick(w, c.key);
        const auto focus = on.of(QAccessible::Focus);
        // Exactly one announcement is expected; the assertion also guards the element access that
        // follows.
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_EQ(focus[0].role, QAccessible::TreeItem);
        EXPECT_EQ(focus[0].name, c.name);
        EXPECT_EQ(focus[0].index, c.row);
        EXPECT_TRUE(treeInterface()->child(c.row)->state().focused);
        // The selection follows the keyboard, so each key also announces one newly selected node,
        // the same one that has the focus.
        const auto selected = on.of(QAccessible::SelectionAdd);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0].name, c.name);
    }
    // The keyboard coming back to the tree is told as its node's focus, not the tree's.
    foto->Frame1.widget()->setFocus();
    // The tree must really have lost the focus before the list is cleared, or setting it again
    // would change nothing and announce nothing.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->hasFocus(); }));
    on.announced.clear();
    w->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    const auto focus = on.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].role, QAccessible::TreeItem);
    // Home was the last key pressed, so Desktop is still the current node when the keyboard
    // returns.
    EXPECT_EQ(focus[0].name, QStringLiteral("Desktop"));
}

TEST_F(TreeReading, ANodePressedByAReaderIsClickedAndOneOpenedShowsItsFolders) {
    QAccessibleInterface* musica =
        findNamed(treeInterface(), QAccessible::TreeItem, QStringLiteral("Musica"));
    ASSERT_NE(musica, nullptr);
    musica->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The condition is tried again while events are processed, so a press that takes effect only
    // through a later event is accepted too. On a timeout the folder reached instead is printed.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return vistolo::PercorsoCorrente == QStringLiteral("C:\\Musica");
    })) << vistolo::PercorsoCorrente.toStdString();
    EXPECT_TRUE(musica->state().selected);
    QAccessibleInterface* album =
        findNamed(treeInterface(), QAccessible::TreeItem, QStringLiteral("Album"));
    album->actionInterface()->doAction(QStringLiteral("expand or contract"));
    ASSERT_TRUE(QTest::qWaitFor([album] { return album->state().expanded; }));
    // Row 4 was Musica while Album was closed; with Album open at row 3 it is Mare, and Musica has
    // moved to row 5.
    EXPECT_EQ(treeInterface()->child(4)->text(QAccessible::Name), QStringLiteral("Mare"));
}

TEST_F(TreeReading, ANodeClickedWhereItIsReadShowsTheCaptionsOfItsFolder) {
    QAccessibleInterface* drive =
        findNamed(treeInterface(), QAccessible::TreeItem, QStringLiteral("C: SISTEMA"));
    ASSERT_NE(drive, nullptr);
    QWidget* viewport = tree().treeWidget()->viewport();
    // The node's rectangle is in screen coordinates but mouseClick wants those of the widget it is
    // given, hence the mapping into the viewport. The click is delivered before the call returns,
    // and the checks below rely on the folder being shown by then, without a wait.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      viewport->mapFromGlobal(drive->rect().center()));
    EXPECT_EQ(vistolo::PercorsoCorrente, QStringLiteral("C:\\"));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(foto->widget());
    QStringList captions;
    // Searches the whole window and keeps only the labels that are showing, so hidden ones do not
    // count as captions.
    for (QAccessibleInterface* c : descendantsOfRole(window, QAccessible::StaticText))
        if (showing(c))
            captions << c->text(QAccessible::Name);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp")}));
    const std::vector<QAccessibleInterface*> thumbnails =
        descendantsOfRole(window, QAccessible::Graphic);
    // Unlike the captions, these are not filtered by showing: a hidden picture that could still be
    // read would raise the count above two.
    ASSERT_EQ(thumbnails.size(), 2u) << "two thumbnails; the template is not read";
    EXPECT_EQ(thumbnails[0]->text(QAccessible::Name), QStringLiteral("p1.bmp"));
    // The first ends strictly before the second begins, so the two share no pixel column.
    EXPECT_LT(thumbnails[0]->rect().right(), thumbnails[1]->rect().left()) << "side by side";
    const QRect sheet(foto->Frame1.widget()->mapToGlobal(QPoint(0, 0)),
                      foto->Frame1.widget()->size());
    // The sheet's area is mapped to the screen as well, to compare like with like.
    EXPECT_TRUE(sheet.contains(thumbnails[0]->rect()));
}

} // namespace
