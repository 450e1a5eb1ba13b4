/*
 * Gives access to a TreeWidget's nodes by index, key or small handle. A Node looks its item up
 * again through the tree on each use, so handles hold no item pointer. TreeView turns a relative
 * or key into an item, reports failed lookups as errors and leaves placing and selecting to the
 * widget. The widget calls back raiseNodeClick and raiseExpand, which run the program's handlers
 * through dispatch().
 */
#include "platform/controls/treeview.h"

#include "platform/controls/dispatch.h"
#include "platform/core/error.h"
#include "platform/shell/imagelist.h"

#include <QFont>
#include <QStringList>

namespace platform {

// ---- Node ----

Node::Node(TreeWidget* tree, int index)
    : tree_(tree)
    , index_(index) {}

bool Node::isNull() const {
    return !tree_ || !tree_->item(index_);
}

// The default handle, with no tree and index 0, and one whose tree was destroyed both end in the
// throw, so callers may use the reference unchecked.
NodeItem& Node::item() const {
    NodeItem* node = tree_ ? tree_->item(index_) : nullptr;
    if (!node)
        throw Error(err::ObjectNotSet);
    return *node;
}

int Node::index() const {
    return item().index();
}

QString Node::key() const {
    return item().key();
}

QString Node::text() const {
    return item().text();
}

int Node::image() const {
    return item().image();
}

void Node::setImage(int image) const {
    item().setImage(image);
}

Flag Node::selected() const {
    return flag(item().isSelected());
}

void Node::setSelected(Flag on) const {
    // item() is evaluated before the call is entered, so a null tree_ throws there first.
    tree_->selectFromCode(&item(), on != False);
}

Flag Node::expanded() const {
    return flag(item().isExpanded());
}

void Node::setExpanded(Flag on) const {
    item().setExpanded(on != False);
}

Flag Node::sorted() const {
    return flag(item().sorted());
}

void Node::setSorted(Flag on) const {
    NodeItem& node = item();
    // Turning it on sorts the present children at once; turning it off clears only the flag and
    // leaves their order as it is.
    if (on)
        tree_->sortChildren(&node);
    else
        node.setSorted(false);
}

QString Node::fullPath() const {
    QStringList texts;
    // Walks from the node up to its root, hence the prepend: "c" under "b" under "a" gives a\b\c.
    // A backslash inside a text is not escaped.
    for (const NodeItem* up = &item(); up; up = up->parentNode())
        texts.prepend(up->text());
    return texts.join(QLatin1Char('\\'));
}

void Node::ensureVisible() const {
    tree_->ensureVisible(&item());
}

Node Node::parent() const {
    const NodeItem* up = item().parentNode();
    return up ? Node(tree_, up->index()) : Node();
}

int Node::children() const {
    return item().childCount();
}

Node Node::child(int position) const {
    const NodeItem& node = item();
    // Positions are 1-based, Qt's are 0-based: with three children, 3 reads child(2), while 0 and
    // 4 throw.
    if (position < 1 || position > node.childCount())
        throw Error(err::IndexOutOfBounds);
    return Node(tree_, static_cast<const NodeItem*>(node.child(position - 1))->index());
}

// ---- TreeView ----

TreeView::TreeView(const QString& name, QWidget* parent)
    : Control(name, new TreeWidget(parent)) {}

TreeWidget* TreeView::treeWidget() const {
    return static_cast<TreeWidget*>(widget());
}

TreeWidget& TreeView::tree() const {
    TreeWidget* w = treeWidget();
    if (!w)
        throw Error(err::ObjectNotSet);
    return *w;
}

void TreeView::setImageList(ImageList* list) {
    tree().setImageList(list);
}

ImageList* TreeView::imageList() const {
    return tree().imageList();
}

void TreeView::setFont(const QString& name, float points) {
    fontName_ = name;
    fontSize_ = points;
    QFont font(name);
    font.setStyleHint(QFont::SansSerif);
    // QFont accepts only positive sizes; with zero or less the font keeps its default size, though
    // fontSize() still returns the value given.
    if (points > 0)
        font.setPointSizeF(points);
    tree().setFont(font);
}

Node TreeView::add(const NodeRef& relative, int relationship, const QString& key,
                   const QString& text, int image) {
    TreeWidget& t = tree();
    NodeItem* rel = nullptr;
    if (const int* index = std::get_if<int>(&relative)) {
        rel = t.item(*index);
    } else if (const QString* relKey = std::get_if<QString>(&relative)) {
        rel = t.item(*relKey);
    } else if (const Node* node = std::get_if<Node>(&relative)) {
        // A handle from another tree counts as not found, since its index could match an unrelated
        // node here.
        rel = node->tree_.data() == &t ? t.item(node->index_) : nullptr;
    }
    // Only the empty variant may leave rel null, which adds a root; a failed lookup throws before
    // anything is added.
    if (!rel && !std::holds_alternative<std::monostate>(relative))
        throw Error(err::ElementNotFound);
    return Node(&t, t.add(rel, relationship, key, text, image)->index());
}

int TreeView::nodeCount() const {
    return tree().count();
}

Node TreeView::node(int index) const {
    TreeWidget& t = tree();
    // Checked now so that a bad index fails here and not at the handle's first use.
    if (!t.item(index))
        throw Error(err::IndexOutOfBounds);
    return Node(&t, index);
}

Node TreeView::node(const QString& key) const {
    TreeWidget& t = tree();
    const NodeItem* found = t.item(key);
    if (!found)
        throw Error(err::ElementNotFound);
    return Node(&t, found->index());
}

Node TreeView::selectedItem() const {
    TreeWidget& t = tree();
    const NodeItem* selected = t.selectedNode();
    // Having no selection is a normal state, so it gives a null handle and no error.
    return selected ? Node(&t, selected->index()) : Node();
}

void TreeView::raiseNodeClick(int index) {
    // A copy: the handler may replace itself.
    if (NodeHandler handler = onNodeClick) {
        // The handle guards its tree pointer, so it turns null if the handler destroys the tree.
        const Node n(treeWidget(), index);
        dispatch([&] { handler(n); });
    }
}

void TreeView::raiseExpand(int index) {
    // May nest: a handler that opens further nodes comes back here for each one.
    if (NodeHandler handler = onExpand) {
        const Node n(treeWidget(), index);
        dispatch([&] { handler(n); });
    }
}

} // namespace platform
