#include "platform/controls/treewidget.h"

#include "platform/controls/accessibility_events.h"
#include "platform/controls/treeview.h"
#include "platform/core/error.h"
#include "platform/files/paths.h"
#include "platform/shell/imagelist.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace platform {

namespace {

int compareTexts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

NodeItem::NodeItem(int index, QString key, QString text, int image)
    : QTreeWidgetItem(ItemType)
    , index_(index)
    , key_(std::move(key))
    , text_(std::move(text))
    , image_(image) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void NodeItem::setImage(int image) {
    if (image_ == image)
        return;
    image_ = image;
    emitDataChanged();
}

QVariant NodeItem::data(int column, int role) const {
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return displayName(text_);
        case Qt::DecorationRole: {
            const auto* tree = static_cast<const TreeWidget*>(treeWidget());
            const ImageList* list = tree ? tree->imageList() : nullptr;
            const QPixmap pixmap = list ? list->pixmap(image_) : QPixmap();
            return pixmap.isNull() ? QVariant() : QVariant(pixmap);
        }
        default:
            break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

bool NodeItem::operator<(const QTreeWidgetItem& other) const {
    return compareTexts(text_, static_cast<const NodeItem&>(other).text_) < 0;
}

TreeWidget::TreeWidget(QWidget* parent)
    : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    // Every row is one line of text beside a 16 x 16 image: uniform heights keep thousands of
    // nodes cheap to lay out.
    setUniformRowHeights(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* expanded) {
        raiseExpand(static_cast<NodeItem*>(expanded)->index());
    });
}

NodeItem* TreeWidget::item(int index) const {
    if (index < 1 || index > count())
        return nullptr;
    return items_[static_cast<std::size_t>(index - 1)];
}

NodeItem* TreeWidget::item(const QString& key) const {
    if (key.isEmpty())
        return nullptr;
    return item(keys_.value(key, 0));
}

NodeItem* TreeWidget::add(NodeItem* relative, int relationship, const QString& key,
                          const QString& text, int image) {
    QTreeWidgetItem* parent = invisibleRootItem();
    int position = parent->childCount();
    if (relative) {
        QTreeWidgetItem* siblings = relative->parent() ? relative->parent() : invisibleRootItem();
        switch (relationship) {
        case tvw::First:
            parent = siblings;
            position = 0;
            break;
        case tvw::Last:
            parent = siblings;
            position = siblings->childCount();
            break;
        case tvw::Next:
            parent = siblings;
            position = siblings->indexOfChild(relative) + 1;
            break;
        case tvw::Previous:
            parent = siblings;
            position = siblings->indexOfChild(relative);
            break;
        case tvw::Child:
            parent = relative;
            position = relative->childCount();
            break;
        default:
            throw Error(err::InvalidPropertyValue);
        }
    }
    if (!key.isEmpty() && keys_.contains(key))
        throw Error(err::KeyNotUnique);

    // Under a sorted node the text decides the place, after the children of equal text.
    if (parent != invisibleRootItem() && static_cast<NodeItem*>(parent)->sorted()) {
        int low = 0;
        int high = parent->childCount();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (compareTexts(text, static_cast<NodeItem*>(parent->child(mid))->text()) < 0)
                high = mid;
            else
                low = mid + 1;
        }
        position = low;
    }

    auto* node = new NodeItem(count() + 1, key, text, image);
    items_.push_back(node);
    if (!key.isEmpty())
        keys_.insert(key, node->index());
    parent->insertChild(position, node);
    return node;
}

NodeItem* TreeWidget::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<NodeItem*>(selected.first());
}

int TreeWidget::selectedIndex() const {
    const NodeItem* node = selectedNode();
    return node ? node->index() : 0;
}

void TreeWidget::selectFromCode(NodeItem* node, bool on) {
    ++codeSelections_;
    const int index = node->index();
    if (!on) {
        if (node->isSelected())
            clearSelection();
        return;
    }
    // Opening the ancestors first (top-down, raising Expand) leaves nothing for Qt's own
    // scrolling to the new current item to open.
    ensureVisible(node);
    if (NodeItem* again = item(index))
        setCurrentItem(again);
}

void TreeWidget::sortChildren(NodeItem* node) {
    node->setSorted(true);
    node->sortChildren(0, Qt::AscendingOrder);
}

void TreeWidget::ensureVisible(NodeItem* node) {
    const int index = node->index();
    std::vector<int> ancestors;
    for (NodeItem* up = node->parentNode(); up; up = up->parentNode())
        ancestors.push_back(up->index());
    // Each expansion may run a handler; the items are looked up again after it.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        NodeItem* ancestor = item(*it);
        if (ancestor && !ancestor->isExpanded())
            ancestor->setExpanded(true);
    }
    if (NodeItem* again = item(index))
        scrollToItem(again);
}

void TreeWidget::setImageList(ImageList* list) {
    disconnect(imageListChanged_);
    imageList_ = list;
    if (list)
        imageListChanged_ =
            connect(list, &ImageList::changed, viewport(), qOverload<>(&QWidget::update));
    viewport()->update();
}

NodeItem* TreeWidget::nodeAt(const QPointF& viewportPos) const {
    return static_cast<NodeItem*>(itemAt(viewportPos.toPoint()));
}

QMouseEvent TreeWidget::toWidget(const QMouseEvent& e) const {
    return QMouseEvent(e.type(), viewport()->mapTo(this, e.position()), e.globalPosition(),
                       e.button(), e.buttons(), e.modifiers(), e.pointingDevice());
}

void TreeWidget::mousePressEvent(QMouseEvent* e) {
    if (control) {
        QMouseEvent mapped = toWidget(*e);
        control->raiseMouseDown(mapped);
    }
    // Only the left button selects, as in the Windows tree.
    if (e->button() != Qt::LeftButton)
        return;
    // Taken after MouseDown, which may itself select from code.
    const int before = selectedIndex();
    QTreeWidget::mousePressEvent(e);
    const NodeItem* hit = nodeAt(e->position());
    const int after = selectedIndex();
    // A press on the expander or the indentation of the selected node is no click on it; a press
    // that selected the node, or one on its text, is.
    const bool onNode = hit && after == hit->index() &&
                        (after != before || visualItemRect(hit).contains(e->position().toPoint()));
    pressedNode_ = onNode ? after : 0;
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        QTreeWidget::mouseReleaseEvent(e);
        const int pressed = std::exchange(pressedNode_, 0);
        if (pressed != 0 && selectedIndex() == pressed)
            raiseNodeClick(pressed);
    }
    if (control) {
        QMouseEvent mapped = toWidget(*e);
        control->raiseMouseUp(mapped);
    }
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // The left double click opens or closes a node; other buttons do nothing here.
    if (e->button() == Qt::LeftButton)
        QTreeWidget::mouseDoubleClickEvent(e);
}

void TreeWidget::mouseMoveEvent(QMouseEvent* e) {
    // Moves with a button held are no drag selection: the selection stays where the press put it.
    if (e->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(e);
    if (control) {
        QMouseEvent mapped = toWidget(*e);
        control->raiseMouseMove(mapped);
    }
}

void TreeWidget::keyPressEvent(QKeyEvent* e) {
    const int before = selectedIndex();
    const unsigned codeSelections = codeSelections_;
    QTreeWidget::keyPressEvent(e);
    // The Windows tree raises NodeClick when the keyboard moves the selection (arrows, Home, End,
    // pages, typing a name); not when an Expand handler run by the key selected from code.
    const int after = selectedIndex();
    if (after != 0 && after != before && codeSelections == codeSelections_)
        raiseNodeClick(after);
}

QItemSelectionModel::SelectionFlags TreeWidget::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // One node is selected at a time and the user never deselects it: no Ctrl-click or Ctrl-Space
    // toggling, no selection by moving or releasing the mouse.
    if (event &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TreeWidget::clickNode(int index) {
    NodeItem* node = item(index);
    if (!node)
        return;
    setCurrentItem(node);
    if (selectedIndex() == index)
        raiseNodeClick(index);
}

// QTreeView's own versions add to the item views' only what tells assistive technology of the
// change, numbering the rows after the column header, hidden or not; the tree's interface
// (platform/accessibility) has no header, and hears the nodes themselves.
void TreeWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    if (const NodeItem* node = static_cast<const NodeItem*>(itemFromIndex(current));
        node && hasFocus())
        accessibility::nodeFocused(this, node->index());
}

void TreeWidget::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    for (const QModelIndex& i : deselected.indexes())
        if (const auto* node = static_cast<const NodeItem*>(itemFromIndex(i)))
            accessibility::nodeSelected(this, node->index(), false);
    for (const QModelIndex& i : selected.indexes())
        if (const auto* node = static_cast<const NodeItem*>(itemFromIndex(i)))
            accessibility::nodeSelected(this, node->index(), true);
}

void TreeWidget::raiseNodeClick(int index) {
    if (auto* view = static_cast<TreeView*>(control))
        view->raiseNodeClick(index);
}

void TreeWidget::raiseExpand(int index) {
    if (auto* view = static_cast<TreeView*>(control))
        view->raiseExpand(index);
}

} // namespace platform
