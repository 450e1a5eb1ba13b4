#pragma once

#include "platform/controls/control.h"
#include "platform/shell/imagelist.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTreeWidget>

#include <vector>

namespace platform {

/// One node of a tree view: a tree widget item that also holds the node's index, key, text and
/// image number. The text is held as given; it is drawn as the user sees names (escaped bytes as
/// the replacement character), and the image is drawn from the tree's image list when painted, so
/// that images added or an image list attached later show without touching the nodes.
class NodeItem final : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;

    NodeItem(int index, QString key, QString text, int image);

    int index() const { return index_; }
    const QString& key() const { return key_; }
    const QString& text() const { return text_; }
    int image() const { return image_; }
    void setImage(int image);
    /// Whether the node keeps its children in order of text.
    bool sorted() const { return sorted_; }
    void setSorted(bool on) { sorted_ = on; }
    /// The parent node; nullptr for a root.
    NodeItem* parentNode() const { return static_cast<NodeItem*>(parent()); }

    QVariant data(int column, int role) const override;
    /// Children sort by text, case-insensitively.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    int index_;
    QString key_;
    QString text_;
    int image_;
    bool sorted_ = false;
};

/// The widget of a tree view. It owns the nodes (every one stays in the tree for the life of the
/// widget, so its index and item never change) and turns the user's input into the tree's events:
/// NodeClick after a click on a node or a move of the selection by the keyboard, Expand whenever a
/// node opens, and the control's mouse events in twips from the widget's corner. A selection made
/// from code raises no NodeClick. Handlers may re-enter the tree; nothing here keeps an item
/// pointer or iterator across a handler's call, only node indices.
class TreeWidget final : public QTreeWidget, public ControlLink {
    Q_OBJECT
public:
    explicit TreeWidget(QWidget* parent);

    int count() const { return static_cast<int>(items_.size()); }
    /// The node with an index, or nullptr outside 1..count().
    NodeItem* item(int index) const;
    /// The node with a key, or nullptr when no node has it (the empty key names none).
    NodeItem* item(const QString& key) const;

    /// Adds a node next to or under another (see TreeView::add); throws 35602 for a key already in
    /// the tree and 380 for an unknown relationship, adding nothing then.
    NodeItem* add(NodeItem* relative, int relationship, const QString& key, const QString& text,
                  int image);

    /// The selected node, or nullptr when none is.
    NodeItem* selectedNode() const;
    /// Selects a node from code (its collapsed ancestors open, as for ensureVisible) or clears
    /// the selection of a selected one; raises no NodeClick.
    void selectFromCode(NodeItem* node, bool on);
    /// Orders a node's children by text and keeps new ones in order from now on.
    void sortChildren(NodeItem* node);
    /// Opens the collapsed ancestors of a node, from the root down, and scrolls to it.
    void ensureVisible(NodeItem* node);

    ImageList* imageList() const { return imageList_.data(); }
    void setImageList(ImageList* list);

    /// Selects a node as a click on it does, raising NodeClick, for assistive technology that
    /// presses it; nothing for an index outside 1..count().
    void clickNode(int index);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    /// The keyboard's node and the selection told to assistive technology by node index
    /// (accessibility_events.h), instead of by Qt's own numbering of the rows.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    /// The node at a point of the viewport, or nullptr.
    NodeItem* nodeAt(const QPointF& viewportPos) const;
    int selectedIndex() const;
    /// A copy of a viewport mouse event placed in the widget's own coordinates.
    QMouseEvent toWidget(const QMouseEvent& e) const;
    void raiseNodeClick(int index);
    void raiseExpand(int index);

    std::vector<NodeItem*> items_; // by index - 1; owned by the widget as its items
    QHash<QString, int> keys_;
    QPointer<ImageList> imageList_;
    QMetaObject::Connection imageListChanged_;
    int pressedNode_ = 0;         // the node a left press selected, until the release
    unsigned codeSelections_ = 0; // counts selections made from code
};

} // namespace platform
