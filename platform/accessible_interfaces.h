#pragma once

class QAccessibleInterface;
class QWidget;

namespace platform {

class WindowlessLayer;

// The interfaces that the accessibility factory hands Qt: a layer with its windowless controls
// as children, the window of a form, and the widget of a picture box.
namespace accessibility {

QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer);
QAccessibleInterface* makeFormInterface(QWidget* window);
QAccessibleInterface* makePictureBoxInterface(QWidget* box);

} // namespace accessibility

} // namespace platform
