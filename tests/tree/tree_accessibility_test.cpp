// The folder tree as a screen reader reads it, and the road from a node found that way to the
// captions of its folder.
#include "support/accessibility.h"
#include "tree_fixture.h"

#include <QAccessible>

namespace {

using namespace tree_tests;
using testing_support::descendantsOfRole;
using testing_support::findNamed;
using testing_support::showing;

// Drive C named SISTEMA with two pictures in its root and two folders, one with a folder below.
class TreeReading : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        pictures(QStringLiteral("c"), 2);
        folders({QStringLiteral("c/Album/Mare"), QStringLiteral("c/Musica")});
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c|SISTEMA")));
    }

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
            if (s.expanded)
                line += QStringLiteral(" [open]");
            else if (s.expandable)
                line += QStringLiteral(" [closed]");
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
    node(4).setExpanded(platform::True);
    EXPECT_EQ(
        read(),
        (QStringList{QStringLiteral("Desktop [open]"), QStringLiteral("Computer [open]"),
                     QStringLiteral("C: SISTEMA [open]"), QStringLiteral("Album [open] [selected]"),
                     QStringLiteral("Mare"), QStringLiteral("Musica")}));
    // Each node where the tree draws it: inside the tree, one under the other.
    const QRect area(tree().treeWidget()->mapToGlobal(QPoint(0, 0)), tree().treeWidget()->size());
    int previousTop = -1;
    for (QAccessibleInterface* item : descendantsOfRole(treeInterface(), QAccessible::TreeItem)) {
        SCOPED_TRACE(item->text(QAccessible::Name).toStdString());
        EXPECT_TRUE(showing(item));
        EXPECT_TRUE(area.contains(item->rect()));
        EXPECT_GT(item->rect().top(), previousTop);
        previousTop = item->rect().top();
    }
}

TEST_F(TreeReading, ANodeClickedWhereItIsReadShowsTheCaptionsOfItsFolder) {
    QAccessibleInterface* drive =
        findNamed(treeInterface(), QAccessible::TreeItem, QStringLiteral("C: SISTEMA"));
    ASSERT_NE(drive, nullptr);
    QWidget* viewport = tree().treeWidget()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      viewport->mapFromGlobal(drive->rect().center()));
    EXPECT_EQ(vistolo::PercorsoCorrente, QStringLiteral("C:\\"));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(foto->widget());
    QStringList captions;
    for (QAccessibleInterface* c : descendantsOfRole(window, QAccessible::StaticText))
        if (showing(c))
            captions << c->text(QAccessible::Name);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp")}));
    const std::vector<QAccessibleInterface*> thumbnails =
        descendantsOfRole(window, QAccessible::Graphic);
    ASSERT_EQ(thumbnails.size(), 2u) << "two thumbnails; the template is not read";
    EXPECT_EQ(thumbnails[0]->text(QAccessible::Name), QStringLiteral("p1.bmp"));
    EXPECT_LT(thumbnails[0]->rect().right(), thumbnails[1]->rect().left()) << "side by side";
    const QRect sheet(foto->Frame1.widget()->mapToGlobal(QPoint(0, 0)),
                      foto->Frame1.widget()->size());
    EXPECT_TRUE(sheet.contains(thumbnails[0]->rect()));
}

} // namespace
