/*
 * Passes what the controls announce about themselves to the one listener installed. Each
 * announcing function tests the same pointer and forwards its arguments unchanged; while no
 * listener is set the announcement is dropped, not kept for a later one.
 */
#include "platform/controls/accessibility_events.h"

namespace platform::accessibility {

namespace {
// Borrowed, not owned: Listener's destructor is protected, so nothing can delete it through this
// pointer. Whoever installs one keeps it alive until setListener replaces or clears it.
Listener* listener = nullptr;
} // namespace

void setListener(Listener* l) {
    listener = l;
}

void controlCreated(const WindowlessControl& c) {
    if (listener)
        listener->controlCreated(c);
}

void controlDestroying(const WindowlessControl& c) {
    if (listener)
        listener->controlDestroying(c);
}

void controlMoved(const WindowlessControl& c) {
    if (listener)
        listener->controlMoved(c);
}

void controlShownOrHidden(const WindowlessControl& c) {
    if (listener)
        listener->controlShownOrHidden(c);
}

void controlRenamed(const WindowlessControl& c) {
    if (listener)
        listener->controlRenamed(c);
}

void controlFocused(const WindowlessControl& c) {
    if (listener)
        listener->controlFocused(c);
}

void captionChanged(QWidget* window) {
    if (listener)
        listener->captionChanged(window);
}

void nodeFocused(QWidget* tree, int node) {
    if (listener)
        listener->nodeFocused(tree, node);
}

void nodeSelected(QWidget* tree, int node, bool selected) {
    if (listener)
        listener->nodeSelected(tree, node, selected);
}

} // namespace platform::accessibility
