#pragma once

class QAccessibleInterface;
class QWidget;

namespace platform {

class WindowlessLayer;

// The interfaces that the accessibility factory hands Qt: a layer with its windowless controls
// as children, and the window of a form.
namespace accessibility {

QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer);
QAccessibleInterface* makeFormInterface(QWidget* window);

} // namespace accessibility

} // namespace platform
