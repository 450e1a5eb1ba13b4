#pragma once

#include <QAccessibleInterface>
#include <QPoint>

class QWidget;

namespace platform {

class WindowlessControl;
class WindowlessLayer;

// The interfaces that the accessibility factory hands Qt: a layer with its windowless controls
// as children, the window of a form, the widget of a picture box and a tree view's.
namespace accessibility {

/// An interface without children, without an object of its own and with texts that are only
/// read: a windowless control, a tree's node.
class LeafInterface : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};

QAccessibleInterface* makeApplicationInterface();
QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer);
QAccessibleInterface* makeFormInterface(QWidget* window);
QAccessibleInterface* makePictureBoxInterface(QWidget* box);
QAccessibleInterface* makeTreeInterface(QWidget* tree);

/// A node of a tree view's widget, by index, as a reader reads it; nullptr for none.
QAccessibleInterface* treeNodeInterface(QWidget* tree, int node);
/// The keyboard's node of a tree view's widget; nullptr for none, or for another widget.
QAccessibleInterface* keyboardNodeOf(QWidget* tree);

// The windowless controls of a layer that a reader is shown (all but the templates at the front
// of its order), as children of the layer's container: how many, the one at a place, a child's
// place among them (-1 for none of them), the one shown at a point of the screen.
int shownControlCount(const WindowlessLayer& layer);
QAccessibleInterface* shownControl(const WindowlessLayer& layer, int index);
int indexOfShownControl(const WindowlessLayer& layer, const QAccessibleInterface* child);
QAccessibleInterface* shownControlAt(const WindowlessLayer& layer, QPoint screen);

/// The interface of the container that a reader is shown what a widget holds in: the picture box
/// whose client area it is, or the widget itself (a form's window).
QAccessibleInterface* containerOf(QWidget& holder);

// What is announced to assistive technology when the controls announce themselves
// (platform/controls/accessibility_events.h).
void hearCreated(const WindowlessControl& c);
void hearDestroying(const WindowlessControl& c);
void hearMoved(const WindowlessControl& c);
void hearShownOrHidden(const WindowlessControl& c);
void hearRenamed(const WindowlessControl& c);
void hearFocused(const WindowlessControl& c);
void hearCaptionChanged(QWidget* window);
void hearNodeFocused(QWidget* tree, int node);
void hearNodeSelected(QWidget* tree, int node, bool selected);

/// Announces at once the controls that layers gained and that wait to be announced together.
void announceGathered();

} // namespace accessibility

} // namespace platform
