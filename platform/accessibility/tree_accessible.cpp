// The folder tree as assistive technology sees it: a tree whose children are the nodes shown (those
// whose ancestors are all open), one a row in the order drawn, with no column header (Qt's own tree
// counts its one column's header as a child, hidden or not). Each node is a tree item named by its
// text as drawn, with its states (selected, focused, open or closed when it has children, off the
// screen when scrolled away) and its actions: press, as a click on it, and open or close. The tree
// offers the rows as a table of one column too, as Qt's tree does, for readers that ask a cell its
// row. The keyboard's node is told as the focus, with its own interface, when it moves and when the
// keyboard comes to the tree; a node's opening and closing is told as its state's change.
#include "platform/accessibility/accessible_interfaces.h"
#include "platform/controls/treewidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace platform::accessibility {

namespace {

class TreeInterface;

TreeInterface* treeInterfaceOf(TreeWidget* tree);

// The action that opens a closed node or closes an open one, as GTK's trees call it.
QString expandOrContractAction() {
    return QStringLiteral("expand or contract");
}

// One node, by its index, which never changes while the tree lives.
class NodeInterface final : public LeafInterface,
                            public QAccessibleActionInterface,
                            public QAccessibleTableCellInterface {
public:
    NodeInterface(TreeWidget* tree, int node)
        : tree_(tree)
        , node_(node) {}

    bool isValid() const override { return item() != nullptr; }
    QWindow* window() const override { return tree_ ? tree_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return tree_ ? QAccessible::queryAccessibleInterface(tree_.data()) : nullptr;
    }
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    bool isSelected() const override { return item() && item()->isSelected(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int node() const { return node_; }

private:
    NodeItem* item() const { return tree_ ? tree_->item(node_) : nullptr; }

    QPointer<TreeWidget> tree_;
    int node_;
};

// The tree: its rows, worked out again after the nodes shown change, and the nodes' interfaces,
// made when first read and kept for the life of the tree.
class TreeInterface final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TreeInterface(TreeWidget* tree)
        : QAccessibleWidget(tree, QAccessible::Tree) {
        const auto changed = [this] { rowsChanged(); };
        QObject* g = guard_.get();
        QObject::connect(tree, &QTreeWidget::itemExpanded, g, [this](QTreeWidgetItem* node) {
            openedOrClosed(static_cast<NodeItem*>(node));
        });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, g, [this](QTreeWidgetItem* node) {
            openedOrClosed(static_cast<NodeItem*>(node));
        });
        QAbstractItemModel* model = tree->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, g, changed);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, g, changed);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, g, changed);
        QObject::connect(model, &QAbstractItemModel::modelReset, g, changed);
    }

    ~TreeInterface() override {
        for (QAccessible::Id id : std::as_const(made_))
            QAccessible::deleteAccessibleInterface(id);
    }

    TreeWidget* tree() const { return static_cast<TreeWidget*>(widget()); }

    /// A node's interface, made when first asked for; nullptr for no such node.
    QAccessibleInterface* nodeInterface(int node) const {
        if (!tree()->item(node))
            return nullptr;
        if (const QAccessible::Id id = made_.value(node, 0))
            return QAccessible::accessibleInterface(id);
        auto* made = new NodeInterface(tree(), node);
        made_.insert(node, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    /// The row a node is shown on, -1 when it is not shown.
    int rowOf(int node) const {
        refresh();
        return rowOfNode_.value(node, -1);
    }

    int childCount() const override { return rowCount(); }
    QAccessibleInterface* child(int index) const override {
        refresh();
        return index >= 0 && index < rowCount() ? nodeInterface(rows_[std::size_t(index)])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* n = dynamic_cast<const NodeInterface*>(child);
        return n && n->parent() == this ? rowOf(n->node()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = tree()->viewport()->mapFromGlobal(QPoint(x, y));
        const auto* node = static_cast<const NodeItem*>(tree()->itemAt(at));
        return node && tree()->viewport()->rect().contains(at) ? nodeInterface(node->index())
                                                               : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The rows as a table of one column, without headers, caption or summary.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            cells << child(row);
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override {
        refresh();
        return static_cast<int>(rows_.size());
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> found;
        if (const NodeItem* node = tree()->selectedNode(); node && rowOf(node->index()) >= 0)
            found << rowOf(node->index());
        return found;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // A reader's selection is a click on the node, as the user makes it: NodeClick fills the sheet.
    bool selectRow(int row) override {
        const auto* n = dynamic_cast<NodeInterface*>(child(row));
        if (!n)
            return false;
        tree()->clickNode(n->node());
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { rowsChanged(); }

private:
    // The nodes shown, from the top down: a node's children follow it while it is open.
    void refresh() const {
        if (!stale_)
            return;
        stale_ = false;
        rows_.clear();
        rowOfNode_.clear();
        std::vector<QTreeWidgetItem*> pending;
        const QTreeWidgetItem* root = tree()->invisibleRootItem();
        for (int i = root->childCount() - 1; i >= 0; --i)
            pending.push_back(root->child(i));
        while (!pending.empty()) {
            auto* node = static_cast<NodeItem*>(pending.back());
            pending.pop_back();
            if (node->isHidden())
                continue;
            rowOfNode_.insert(node->index(), static_cast<int>(rows_.size()));
            rows_.push_back(node->index());
            if (node->isExpanded())
                for (int i = node->childCount() - 1; i >= 0; --i)
                    pending.push_back(node->child(i));
        }
    }

    // The nodes shown changed: worked out again when next read, and told once the changes of this
    // turn of the event loop are done (an Expand handler adds the folders it finds) as one new
    // child of the tree, the last row, which is the one announcement Qt's bridge has for it: a
    // listener that wants them reads the rows again.
    void rowsChanged() {
        stale_ = true;
        if (toldSoon_ || !QAccessible::isActive())
            return;
        toldSoon_ = true;
        QTimer::singleShot(0, guard_.get(), [this] {
            toldSoon_ = false;
            if (!QAccessible::isActive() || rowCount() == 0)
                return;
            QAccessibleEvent event(child(rowCount() - 1), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&event);
        });
    }

    void openedOrClosed(NodeItem* node) {
        rowsChanged();
        if (!QAccessible::isActive())
            return;
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(nodeInterface(node->index()), changed);
        QAccessible::updateAccessibility(&event);
    }

    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>(); // ends the connections first
    mutable QHash<int, QAccessible::Id> made_;
    mutable std::vector<int> rows_;
    mutable QHash<int, int> rowOfNode_;
    mutable bool stale_ = true;
    bool toldSoon_ = false;
};

TreeInterface* treeInterfaceOf(TreeWidget* tree) {
    return tree ? dynamic_cast<TreeInterface*>(QAccessible::queryAccessibleInterface(tree))
                : nullptr;
}

QString NodeInterface::text(QAccessible::Text t) const {
    const NodeItem* node = item();
    return node && t == QAccessible::Name ? node->data(0, Qt::DisplayRole).toString() : QString();
}

QRect NodeInterface::rect() const {
    const NodeItem* node = item();
    if (!node)
        return {};
    const QRect r = tree_->visualItemRect(node);
    return r.isValid() ? QRect(tree_->viewport()->mapToGlobal(r.topLeft()), r.size()) : QRect();
}

int NodeInterface::rowIndex() const {
    const TreeInterface* tree = treeInterfaceOf(tree_.data());
    return tree ? tree->rowOf(node_) : -1;
}

QAccessible::State NodeInterface::state() const {
    QAccessible::State s;
    const NodeItem* node = item();
    if (!node) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = node->isSelected();
    s.focused = tree_->hasFocus() && tree_->currentItem() == node;
    if (node->childCount() > 0) {
        s.expandable = true;
        s.expanded = node->isExpanded();
        s.collapsed = !node->isExpanded();
    }
    if (!tree_->isVisible() || rowIndex() < 0)
        s.invisible = true;
    else if (!tree_->viewport()->rect().intersects(tree_->visualItemRect(node)))
        s.offscreen = true; // scrolled out of the tree's view
    return s;
}

void* NodeInterface::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

QStringList NodeInterface::actionNames() const {
    const NodeItem* node = item();
    if (!node)
        return {};
    if (node->childCount() > 0)
        return {pressAction(), expandOrContractAction()};
    return {pressAction()};
}

void NodeInterface::doAction(const QString& name) {
    const NodeItem* node = item();
    if (!node)
        return;
    // Run after the call has returned, as the thumbnails' are: a click fills the sheet, and what it
    // opens (a message box that waits for an answer) must not keep the reader that asked waiting.
    const bool press = name == pressAction();
    if (!press && (name != expandOrContractAction() || node->childCount() == 0))
        return;
    QMetaObject::invokeMethod(
        tree_.data(),
        [tree = tree_, index = node_, press] {
            if (!tree)
                return;
            if (press)
                tree->clickNode(index);
            else if (NodeItem* n = tree->item(index))
                n->setExpanded(!n->isExpanded());
        },
        Qt::QueuedConnection);
}

QStringList NodeInterface::keyBindingsForAction(const QString& name) const {
    // The keyboard selects a node by moving to it; there is no key to click the selected one.
    if (name == expandOrContractAction())
        return {QStringLiteral("Right"), QStringLiteral("Left")};
    return {};
}

} // namespace

QAccessibleInterface* makeTreeInterface(QWidget* tree) {
    return new TreeInterface(static_cast<TreeWidget*>(tree));
}

QAccessibleInterface* treeNodeInterface(QWidget* tree, int node) {
    TreeInterface* iface = treeInterfaceOf(qobject_cast<TreeWidget*>(tree));
    return iface ? iface->nodeInterface(node) : nullptr;
}

QAccessibleInterface* keyboardNodeOf(QWidget* tree) {
    auto* t = qobject_cast<TreeWidget*>(tree);
    const auto* node = t ? static_cast<const NodeItem*>(t->currentItem()) : nullptr;
    return node ? treeNodeInterface(tree, node->index()) : nullptr;
}

void hearNodeFocused(QWidget* tree, int node) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = treeNodeInterface(tree, node)) {
        QAccessibleEvent event(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void hearNodeSelected(QWidget* tree, int node, bool selected) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = treeNodeInterface(tree, node)) {
        QAccessibleEvent event(iface,
                               selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace platform::accessibility
