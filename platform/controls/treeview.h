#pragma once

#include "platform/controls/control.h"
#include "platform/controls/treewidget.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <variant>

namespace platform {

/// Where an added node goes relative to the node it is added by.
namespace tvw {
constexpr int First = 0;    ///< first among the relative's siblings
constexpr int Last = 1;     ///< last among the relative's siblings
constexpr int Next = 2;     ///< right after the relative
constexpr int Previous = 3; ///< right before the relative
constexpr int Child = 4;    ///< last child of the relative
} // namespace tvw

/// A node of a tree view, held by its tree and index: a small value that stays safe to hold and
/// copy. Nodes are never removed from a tree, so a handle names the same node for the life of
/// the tree; once the tree is gone (and for the default handle) every call but isNull() fails
/// with error 91. Setters are const: they change the node, not the handle.
class Node {
public:
    Node() = default;

    bool isNull() const;
    explicit operator bool() const { return !isNull(); }

    /// The 1-based place in order of addition; never changes.
    int index() const;
    QString key() const;
    QString text() const;
    /// The number of the node's image in the tree's image list (0 or a number with no image
    /// draws none).
    int image() const;
    void setImage(int image) const;
    Flag selected() const;
    /// Selecting from code opens the node's collapsed ancestors (raising Expand for each), scrolls
    /// to it and raises no NodeClick; deselecting the selected node leaves none selected.
    void setSelected(Flag on) const;
    Flag expanded() const;
    /// Opening a node raises Expand when it was closed, whether it has children or not.
    void setExpanded(Flag on) const;
    Flag sorted() const;
    /// Setting it orders the node's children by text (case-insensitively, equal texts keeping
    /// their order) and keeps children added later in order while it stays set.
    void setSorted(Flag on) const;
    /// The texts from the root down to the node, joined by "\".
    QString fullPath() const;
    /// Opens the node's collapsed ancestors from the root down (raising Expand for each) and
    /// scrolls the tree to the node.
    void ensureVisible() const;

    /// The parent node; a null node for a root.
    Node parent() const;
    /// The number of children and a child by its 1-based place in display order (error 35600
    /// outside 1..children()).
    int children() const;
    Node child(int position) const;

    friend bool operator==(const Node& a, const Node& b) {
        return a.tree_.data() == b.tree_.data() && a.index_ == b.index_;
    }

private:
    friend class TreeView;
    Node(TreeWidget* tree, int index);
    NodeItem& item() const;

    QPointer<TreeWidget> tree_;
    int index_ = 0;
};

/// What an added node is placed by: nothing (a root), a node index, a key, or a node.
using NodeRef = std::variant<std::monostate, int, QString, Node>;

using NodeHandler = std::function<void(const Node&)>;

/// A tree view: one column of nodes with images from an attached image list, no header; nodes
/// without children show no expander. Events run through dispatch(): NodeClick after the user
/// made a node the selected one (a click on it, again on the selected one too, or a move of the
/// selection by the keyboard), never for a selection made from code; Expand whenever a node opens,
/// by the user or from code; the mouse events of Control, in twips from the control's corner.
class TreeView final : public Control {
public:
    TreeView(const QString& name, QWidget* parent);

    TreeWidget* treeWidget() const;

    /// Attaches an image list (or detaches it, with nullptr); node images are drawn from it. The
    /// tree holds it weakly: a list that goes away draws no images.
    void setImageList(ImageList* list);
    ImageList* imageList() const;

    /// The font of the nodes' texts; a family the host lacks is replaced by a sans font.
    void setFont(const QString& name, float points);
    const QString& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }

    /// Adds a node and returns it. With no relative the node is the last root and the
    /// relationship is not looked at; otherwise it goes by the relative as tvw:: says (under a
    /// sorted parent its text decides its place among the children instead). Fails and adds
    /// nothing with 35601 when the relative names no node, 380 for another relationship, 35602
    /// when the key (case-sensitive; empty means none) is already in the tree.
    Node add(const NodeRef& relative, int relationship, const QString& key, const QString& text,
             int image = 0);

    int nodeCount() const;
    /// A node by index (35600 outside 1..nodeCount()) or by key (35601 when no node has it).
    Node node(int index) const;
    Node node(const QString& key) const;
    /// The selected node; a null node when none is.
    Node selectedItem() const;

    NodeHandler onNodeClick;
    NodeHandler onExpand;

    /// Raise the events; the widget calls these.
    void raiseNodeClick(int index);
    void raiseExpand(int index);

private:
    TreeWidget& tree() const;

    QString fontName_;
    float fontSize_ = 0;
};

} // namespace platform
