// The tree view: nodes by index and key, placement and sorting, and the events that the user's
// clicks and keys raise on real widgets (offscreen).
#include "platform/controls/treeview.h"
#include "platform/core/error.h"
#include "platform/shell/imagelist.h"

#include "support/error_of.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

// Children are numbered from 1, so the loop runs up to and including the count. The order is the
// one shown in the tree.
QString childTexts(const Node& parent) {
    QStringList texts;
    for (int i = 1; i <= parent.children(); ++i)
        texts << parent.child(i).text();
    return texts.join(QLatin1Char(','));
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Holds a tree in a window of its own, together with the events it raised. Tests add nodes, call
// show() when they need real geometry or input, and record() when they check events. Nodes can be
// added before or after either call.
class TreeViewTest : public ::testing::Test {
protected:
    /// Shows the tree in a window of its own, at 10 pixels from the window's corner.
    void show() {
        window.resize(320, 400);
        // 150 twips are 10 pixels, and 300 by 380 pixels leave the same margin on the far sides of
        // the 320 by 400 window.
        tree.move(150, 150, 300 * 15, 380 * 15);
        tree.setVisible(True);
        window.show();
        // A failed ASSERT leaves only show(), so the calling test would still go on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        tree.setFocus();
    }
    QWidget* viewport() const { return tree.treeWidget()->viewport(); }
    // The rectangle is in the viewport's coordinates, which is why clicks are sent to the viewport
    // and not to the tree widget. It changes when nodes open or the tree scrolls, so tests ask for
    // it again at each use.
    QRect rectOf(const Node& node) const {
        return tree.treeWidget()->visualItemRect(tree.treeWidget()->item(node.index()));
    }
    /// Records NodeClick and Expand as the indices they name; NodeClick also notes the index of
    /// the selected node inside the handler.
    void record() {
        tree.onNodeClick = [this](const Node& n) {
            clicks.push_back(n.index());
            // 0 stands for no selection, which is free for that because node indices start at 1.
            selectedInHandler.push_back(tree.selectedItem() ? tree.selectedItem().index() : 0);
        };
        tree.onExpand = [this](const Node& n) { expands.push_back(n.index()); };
    }

    // Declared before the tree: members are destroyed in reverse order, so the tree goes while its
    // parent window still exists.
    QWidget window;
    TreeView tree{QStringLiteral("TreeView1"), &window};
    std::vector<int> clicks;
    std::vector<int> selectedInHandler;
    std::vector<int> expands;
};

} // namespace

TEST_F(TreeViewTest, NodesKeepIndicesKeysAndPaths) {
    // The parent may be named by key, by index or by node, and the adds below use all three.
    // Without one, the new node becomes a root.
    const Node c = tree.add({}, tvw::Child, q("C:\\"), q("C:"), 1);
    const Node foto = tree.add(q("C:\\"), tvw::Child, q("C:\\Foto"), q("Foto"), 2);
    const Node mare = tree.add(foto.index(), tvw::Child, QString(), q("mare"), 0);
    const Node d = tree.add({}, 0, q("D:\\"), q("D:"), 1);
    const Node first = tree.add(foto, tvw::Child, q("C:\\Foto\\2001"), q("2001"));

    ASSERT_EQ(tree.nodeCount(), 5);
    const std::vector<Node> added{c, foto, mare, d, first};
    for (int i = 1; i <= 5; ++i) {
        // Indices follow the order of addition, not the place in the tree: D: is a root added
        // fourth, so it is node 4, ahead of the later 2001 under Foto.
        EXPECT_EQ(tree.node(i), added[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(tree.node(i).index(), i);
    }
    EXPECT_EQ(tree.node(q("C:\\Foto")), foto);
    EXPECT_EQ(mare.key(), QString());
    EXPECT_EQ(foto.image(), 2);
    EXPECT_EQ(mare.parent(), foto);
    EXPECT_TRUE(c.parent().isNull());
    EXPECT_EQ(childTexts(foto), q("mare,2001"));
    EXPECT_EQ(first.fullPath(), q("C:\\Foto\\2001"));
    EXPECT_EQ(d.fullPath(), q("D:"));

    // A bad index and an unknown key give different errors. The valid indices here are 1 to 5, so
    // 0 and 6 are the nearest bad ones.
    for (int bad : {0, 6})
        EXPECT_EQ(errorOf([&] { (void)tree.node(bad); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { (void)tree.node(q("E:\\")); }), err::ElementNotFound);
    // One node was added with an empty key, yet an empty key finds nothing: it means no key, and
    // is not a name to look up.
    EXPECT_EQ(errorOf([&] { (void)tree.node(QString()); }), err::ElementNotFound);
    // A default Node refers to nothing. It can be tested for null, but reading a property through
    // it raises an error.
    EXPECT_EQ(errorOf([] { (void)Node().text(); }), err::ObjectNotSet);
    EXPECT_FALSE(tree.selectedItem());
}

TEST_F(TreeViewTest, FailedAddsAddNothing) {
    tree.add({}, tvw::Child, q("root"), q("root"));
    tree.add(q("root"), tvw::Child, q("child"), q("child"));
    TreeView other(QStringLiteral("Other"), &window);
    // This node has index 1 in its own tree, and index 1 exists in the tree under test too. The
    // add must therefore refuse it for its tree, not for its number.
    const Node foreign = other.add({}, tvw::Child, QString(), q("elsewhere"));
    // Two nodes exist while the rows run, so index 3 is the first one past the end. As a relative
    // a bad index gives ElementNotFound, unlike the IndexOutOfBounds of a direct lookup.
    const struct {
        const char* what;
        NodeRef relative;
        int relationship;
        QString key;
        int error;
    } rows[] = {
        {"key of a root", {}, tvw::Child, q("root"), err::KeyNotUnique},
        {"key of a child", q("root"), tvw::Child, q("child"), err::KeyNotUnique},
        {"index past the end", 3, tvw::Child, q("new"), err::ElementNotFound},
        {"index zero", 0, tvw::Child, q("new"), err::ElementNotFound},
        {"unknown key", q("nowhere"), tvw::Child, q("new"), err::ElementNotFound},
        {"empty key as relative", QString(), tvw::Child, q("new"), err::ElementNotFound},
        {"node of another tree", foreign, tvw::Child, q("new"), err::ElementNotFound},
        {"null node", Node(), tvw::Child, q("new"), err::ElementNotFound},
        {"unknown relationship", 1, 5, q("new"), err::InvalidPropertyValue},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(errorOf([&] { tree.add(row.relative, row.relationship, row.key, q("x")); }),
                  row.error);
        // Checked after each row, so a node left behind by one failure cannot hide behind the
        // next.
        EXPECT_EQ(tree.nodeCount(), 2);
        EXPECT_EQ(tree.node(1).children(), 1);
    }
    // Nothing half-added: the key of a failed add is still free.
    EXPECT_EQ(tree.add(1, tvw::Child, q("new"), q("new")).index(), 3);
}

TEST_F(TreeViewTest, RelationshipsPlaceTheNode) {
    const struct {
        int relationship;
        const char* order;
    } rows[] = {
        {tvw::First, "new,a,b,c"},    {tvw::Last, "a,b,c,new"}, {tvw::Next, "a,b,new,c"},
        {tvw::Previous, "a,new,b,c"}, {tvw::Child, "a,b,c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.relationship);
        // A fresh tree for each row keeps the keys a, b and c free and makes the added node the
        // fifth: the parent is 1, the letters are 2 to 4.
        TreeView t(QStringLiteral("T"), &window);
        const Node parent = t.add({}, tvw::Child, QString(), q("parent"));
        for (const char* text : {"a", "b", "c"})
            t.add(parent, tvw::Child, q(text), q(text));
        // The relative is b, the middle child, so the four sibling placements give four different
        // orders. With Child the node goes under b and the parent's own list stays a,b,c.
        const Node added = t.add(q("b"), row.relationship, QString(), q("new"));
        EXPECT_EQ(childTexts(parent), q(row.order));
        EXPECT_EQ(added.index(), 5);
        EXPECT_EQ(added.parent().text(), q(row.relationship == tvw::Child ? "b" : "parent"));
    }
}

TEST_F(TreeViewTest, SortingOrdersChildrenByTextAndKeepsIndices) {
    const Node parent = tree.add({}, tvw::Child, QString(), q("parent"));
    for (const char* text : {"beta", "Gamma", "alpha2", "Beta", "Alpha"})
        tree.add(parent, tvw::Child, QString(), q(text));
    const Node sibling = tree.add({}, tvw::Child, QString(), q("a root after"));
    EXPECT_FALSE(parent.sorted());

    parent.setSorted(True);
    EXPECT_TRUE(parent.sorted());
    // Case-insensitive; equal texts keep their order of addition.
    EXPECT_EQ(childTexts(parent), q("Alpha,alpha2,beta,Beta,Gamma"));
    // Sorting moves nodes on the screen only. The node added second is still node 2, although it
    // now stands third among the children.
    EXPECT_EQ(tree.node(2).text(), q("beta"));
    EXPECT_EQ(tree.node(6).text(), q("Alpha"));
    EXPECT_EQ(tree.node(7), sibling);

    // While set, children go in order whatever relationship adds them.
    tree.add(parent, tvw::Child, QString(), q("delta"));
    // First would put it at the head of the list, but the sorted parent overrides that: it lands
    // behind beta and Beta, the equal texts added earlier.
    tree.add(2, tvw::First, QString(), q("BETA")); // a sibling of "beta"
    tree.add(parent, tvw::Child, QString(), q("_"));
    // The underscore comes before the letters because texts compare as lower case, where it sorts
    // below a. Compared as upper case it would come last.
    EXPECT_EQ(childTexts(parent), q("_,Alpha,alpha2,beta,Beta,BETA,delta,Gamma"));

    // Turning the sorting off moves nothing back. It only lets new children go to the end again,
    // as aaa does.
    parent.setSorted(False);
    tree.add(parent, tvw::Child, QString(), q("aaa"));
    EXPECT_EQ(childTexts(parent), q("_,Alpha,alpha2,beta,Beta,BETA,delta,Gamma,aaa"));
}

TEST_F(TreeViewTest, ManyChildrenUnderASortedNodeStayInOrderAndFindable) {
    const Node parent = tree.add({}, tvw::Child, q("root"), q("root"));
    parent.setSorted(True);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList texts;
    for (int i = 0; i < 3000; ++i) {
        // Base 36 mixes digits and letters in texts of unequal length, which must sort as text and
        // not as numbers: 36 becomes 10 and goes before 2.
        const QString text = QString::number(random.bounded(100000), 36);
        texts << text;
        tree.add(q("root"), tvw::Child, q("k") + QString::number(i), text);
    }
    // Builds the expected order apart from the tree, with the same rule: case ignored, equal texts
    // in order of addition.
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    ASSERT_EQ(parent.children(), 3000);
    // A step of 37 samples the list from child 1 to child 2998. Children count from 1 and the
    // string list from 0, hence i - 1.
    for (int i = 1; i <= 3000; i += 37)
        EXPECT_EQ(parent.child(i).text(), texts[i - 1]) << i;
    // k2999 is the last of 3000 children, and the root took index 1, so its index is 3001.
    EXPECT_EQ(tree.node(q("k2999")).index(), 3001);
}

TEST_F(TreeViewTest, SelectingFromCodeRaisesNoNodeClick) {
    record();
    show();
    const Node a = tree.add({}, tvw::Child, QString(), q("a"));
    const Node b = tree.add(a, tvw::Child, QString(), q("b"));
    const Node c = tree.add(b, tvw::Child, QString(), q("c"));

    // c lies two closed levels down. Selecting it opens a and then b, so Expand arrives for 1 and
    // 2, but not for c itself.
    c.setSelected(True);
    EXPECT_TRUE(c.selected());
    EXPECT_EQ(tree.selectedItem(), c);
    // Selecting a hidden node opens the way to it.
    EXPECT_EQ(expands, (std::vector<int>{1, 2}));
    a.setSelected(True);
    EXPECT_FALSE(c.selected());
    EXPECT_EQ(tree.selectedItem(), a);
    // Code may leave the tree with nothing selected, which the user's clicks and keys may not.
    a.setSelected(False);
    EXPECT_TRUE(tree.selectedItem().isNull());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(TreeViewTest, ClickingANodeRaisesNodeClickAfterSelectingIt) {
    record();
    const Node a = tree.add({}, tvw::Child, QString(), q("a"));
    const Node b = tree.add({}, tvw::Child, QString(), q("b"));
    tree.add(b, tvw::Child, QString(), q("b1"));
    show();

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rectOf(b).center());
    EXPECT_EQ(clicks, (std::vector<int>{2}));
    // The handler already finds node 2 selected, so a program may rely on selectedItem inside
    // NodeClick.
    EXPECT_EQ(selectedInHandler, (std::vector<int>{2}));
    // Again on the selected node: raised again.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rectOf(b).center());
    EXPECT_EQ(clicks, (std::vector<int>{2, 2}));
    // Ctrl does not deselect it.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, rectOf(b).center());
    EXPECT_EQ(tree.selectedItem(), b);
    clicks.clear();

    // Not clicks on a node: the expander, the empty space below the nodes, the right button.
    const QRect rb = rectOf(b);
    // Ten pixels left of the node's rectangle is the indentation, where the expander of b is drawn
    // because b has a child. The click opens b without counting as a click on it.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(rb.left() - 10, rb.center().y()));
    EXPECT_TRUE(b.expanded());
    EXPECT_EQ(expands, (std::vector<int>{2}));
    // Three rows are showing by now, and a height of 300 pixels is well below them.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(rb.center().x(), 300));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rectOf(a).center());
    EXPECT_TRUE(clicks.empty());
    // The right click on a did not move the selection either.
    EXPECT_EQ(tree.selectedItem(), b);
}

TEST_F(TreeViewTest, HandlersMayReenterTheTree) {
    const Node root = tree.add({}, tvw::Child, QString(), q("root"));
    const Node other = tree.add({}, tvw::Child, QString(), q("other"));
    show();
    // The program's way: a click loads the node's children, opens it and lets the screen update.
    int clicked = 0;
    // Runs while the tree is still handling the user's input. It adds nodes, opens one, runs the
    // event loop and moves the selection twice, and none of this may be taken for another move by
    // the user.
    tree.onNodeClick = [&](const Node& n) {
        ++clicked;
        for (int i = 0; i < 50; ++i)
            tree.add(n, tvw::Child, QString(), q("child") + QString::number(i));
        // Raises Expand at once, from inside the click handler, and that handler adds one more
        // child.
        n.setExpanded(True);
        QApplication::processEvents();
        other.setSelected(True);
        n.setSelected(True);
    };
    tree.onExpand = [&](const Node& n) { tree.add(n, tvw::Child, QString(), q("loaded")); };
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rectOf(root).center());
    EXPECT_EQ(clicked, 1);
    // 50 children from the click and one from Expand, so each handler ran once for the root.
    EXPECT_EQ(root.children(), 51);
    EXPECT_EQ(tree.selectedItem(), root);
    // Moving off by keyboard raises it again for the node reached, and only once.
    QTest::keyClick(tree.treeWidget(), Qt::Key_Down);
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(tree.selectedItem().text(), q("child0"));
}

TEST_F(TreeViewTest, KeyboardMovesOfTheSelectionRaiseNodeClick) {
    record();
    for (const char* text : {"a", "b", "c", "d"})
        tree.add({}, tvw::Child, QString(), q(text));
    tree.add(2, tvw::Child, QString(), q("b1")); // hidden: b is closed
    show();
    tree.node(1).setSelected(True);
    // The rows are one session: each key starts from the node where the row before it ended. Down
    // from 2 reaches 3 because b1 is hidden. End and Home pressed again at the ends move nothing
    // and raise nothing. PageDown reaches the last node since all four fit in the view, and C
    // finds its node by the first letter.
    const struct {
        Qt::Key key;
        int selected;
        bool raised;
    } rows[] = {
        {Qt::Key_Down, 2, true},  {Qt::Key_Down, 3, true},     {Qt::Key_Up, 2, true},
        {Qt::Key_End, 4, true},   {Qt::Key_End, 4, false},     {Qt::Key_Home, 1, true},
        {Qt::Key_Home, 1, false}, {Qt::Key_PageDown, 4, true}, {Qt::Key_C, 3, true},
    };
    for (const auto& row : rows) {
        const std::unique_ptr<char[]> keyName(QTest::toString(row.key)); // new[]: ours to free
        SCOPED_TRACE(keyName.get());
        clicks.clear();
        selectedInHandler.clear();
        QTest::keyClick(tree.treeWidget(), row.key);
        EXPECT_EQ(tree.selectedItem().index(), row.selected);
        EXPECT_EQ(clicks, row.raised ? std::vector<int>{row.selected} : std::vector<int>{});
        // Either both are empty, or both hold the node reached: the selection had moved before the
        // handler ran.
        EXPECT_EQ(selectedInHandler, clicks);
    }
    // The user cannot leave the tree without a selection.
    clicks.clear();
    // In a Qt item view, Ctrl+Space can deselect the current item, and here it must not.
    QTest::keyClick(tree.treeWidget(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(tree.selectedItem().index(), 3);
    EXPECT_TRUE(clicks.empty());
    // Opening a node by keyboard raises Expand, and the selection does not move.
    tree.node(2).setSelected(True);
    clicks.clear();
    QTest::keyClick(tree.treeWidget(), Qt::Key_Right);
    // The list was never cleared in this test, so it also shows that none of the earlier moves
    // opened a node.
    EXPECT_EQ(expands, (std::vector<int>{2}));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(TreeViewTest, EnsureVisibleOpensAncestorsFromTheRootDown) {
    record();
    show();
    // A long list above, so that the deep node must be scrolled to.
    for (int i = 0; i < 200; ++i)
        tree.add({}, tvw::Child, QString(), q("filler") + QString::number(i));
    Node n = tree.add({}, tvw::Child, QString(), q("level1"));
    for (int level = 2; level <= 4; ++level)
        n = tree.add(n, tvw::Child, QString(), q("level") + QString::number(level));
    // The 200 fillers take indices 1 to 200 and the four levels 201 to 204. The checks below rely
    // on these numbers.
    ASSERT_EQ(n.index(), 204);
    // Opens the second level while the first is still closed, so ensureVisible meets a chain that
    // is partly open. The Expand raised here is dropped before the real check.
    tree.node(202).setExpanded(True);
    expands.clear();
    // Makes sure that there is something to scroll to, or the visibility check below would prove
    // nothing.
    ASSERT_FALSE(viewport()->rect().intersects(rectOf(tree.node(201))));

    n.ensureVisible();
    // 201 comes before 203, from the root down, and 202 is skipped because it was open already.
    EXPECT_EQ(expands, (std::vector<int>{201, 203}));
    for (int i = 201; i <= 203; ++i)
        EXPECT_TRUE(tree.node(i).expanded()) << i;
    // Only the ancestors are opened, not the node that was asked for.
    EXPECT_FALSE(n.expanded());
    EXPECT_TRUE(viewport()->rect().contains(rectOf(n)));
    EXPECT_TRUE(clicks.empty());
    // Nothing left to open.
    n.ensureVisible();
    EXPECT_EQ(expands.size(), 2u);

    // Expand is raised from code too, once per opening, childless nodes included.
    n.setExpanded(True);
    n.setExpanded(True);
    // The second of the two calls found the node open and raised nothing.
    EXPECT_EQ(expands, (std::vector<int>{201, 203, 204}));
    EXPECT_TRUE(n.expanded());
}

TEST_F(TreeViewTest, MouseEventsCarryTwipsFromTheControlsCorner) {
    const Node a = tree.add({}, tvw::Child, QString(), q("a"));
    show();
    std::vector<MouseArgs> moves, downs, ups;
    tree.onMouseMove = [&](const MouseArgs& m) { moves.push_back(m); };
    tree.onMouseDown = [&](const MouseArgs& m) { downs.push_back(m); };
    tree.onMouseUp = [&](const MouseArgs& m) { ups.push_back(m); };
    const QPoint inViewport = rectOf(a).center();
    // The same point measured from the corner of the control. The handlers must get this one,
    // although Qt reports positions inside the viewport.
    const QPoint inTree = viewport()->mapTo(tree.treeWidget(), inViewport);
    ASSERT_NE(inViewport, inTree); // the frame lies between them

    // Showing the window may have delivered moves of its own, and the checks below read the first
    // entry.
    moves.clear();
    // Built and sent by hand, so that exactly one move arrives, with no button held, before the
    // next line runs.
    QMouseEvent move(QEvent::MouseMove, inViewport, viewport()->mapToGlobal(inViewport),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    ASSERT_EQ(moves.size(), 1u);
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::ShiftModifier, inViewport);

    // With a frame of one pixel, for example, the viewport point 20 is 21 in the control, and the
    // handler must see 21 * 15 = 315.
    EXPECT_EQ(moves[0].x, inTree.x() * 15.0f);
    EXPECT_EQ(moves[0].y, inTree.y() * 15.0f);
    EXPECT_EQ(moves[0].button, 0);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    // The release must name the button that was let go, even though no button is down any more by
    // then.
    for (const MouseArgs& m : {downs[0], ups[0]}) {
        EXPECT_EQ(m.button, mouse::Right);
        EXPECT_EQ(m.shift, mouse::Shift);
        EXPECT_EQ(m.x, inTree.x() * 15.0f);
    }
}

TEST_F(TreeViewTest, NodeImagesComeFromTheAttachedList) {
    const Node folder = tree.add({}, tvw::Child, QString(), q("folder"), 1);
    // Image 7 lies past the end of the two-image list below. Such a number is accepted and simply
    // shows nothing.
    const Node none = tree.add({}, tvw::Child, QString(), q("none"), 7);
    // Reads the picture back from the Qt item, so the test sees what is drawn and not just the
    // stored image number.
    const auto decoration = [&](const Node& n) {
        return tree.treeWidget()->item(n.index())->data(0, Qt::DecorationRole).value<QPixmap>();
    };
    EXPECT_TRUE(decoration(folder).isNull());

    auto list = std::make_unique<ImageList>();
    QImage yellow(16, 16, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The tree gets a plain pointer, and the test stays the owner and decides when the list goes.
    tree.setImageList(list.get());
    EXPECT_EQ(tree.imageList(), list.get());
    // Images added after the list was attached show too.
    list->add(pictureFromImage(yellow));
    list->add(pictureFromImage(blue));
    // Image numbers start at 1, so the node with image 1 shows yellow, the first picture added.
    EXPECT_EQ(decoration(folder).toImage().pixelColor(3, 3), QColor(Qt::yellow));
    EXPECT_TRUE(decoration(none).isNull());
    folder.setImage(2);
    EXPECT_EQ(folder.image(), 2);
    EXPECT_EQ(decoration(folder).toImage().pixelColor(3, 3), QColor(Qt::blue));

    // Deletes the list while it is attached. The tree must notice, forget the pointer and take the
    // pictures off its nodes.
    list.reset();
    EXPECT_EQ(tree.imageList(), nullptr);
    EXPECT_TRUE(decoration(folder).isNull());
}
