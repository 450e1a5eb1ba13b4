#pragma once

#include <QPoint>

class QAccessibleInterface;
class QWidget;

namespace platform {

class WindowlessControl;
class WindowlessLayer;

// The interfaces that the accessibility factory hands Qt: a layer with its windowless controls
// as children, the window of a form, and the widget of a picture box.
namespace accessibility {

QAccessibleInterface* makeApplicationInterface();
QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer);
QAccessibleInterface* makeFormInterface(QWidget* window);
QAccessibleInterface* makePictureBoxInterface(QWidget* box);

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

/// Announces at once the controls that layers gained and that wait to be announced together.
void announceGathered();

} // namespace accessibility

} // namespace platform
