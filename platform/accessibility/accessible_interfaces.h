#pragma once

class QAccessibleInterface;
class QWidget;

namespace platform {

class WindowlessControl;
class WindowlessLayer;

// The interfaces that the accessibility factory hands Qt: a layer with its windowless controls
// as children, the window of a form, and the widget of a picture box.
namespace accessibility {

QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer);
QAccessibleInterface* makeFormInterface(QWidget* window);
QAccessibleInterface* makePictureBoxInterface(QWidget* box);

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
