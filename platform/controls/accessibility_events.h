#pragma once

class QWidget;

namespace platform {

class WindowlessControl;

/// What the controls tell assistive technology (a screen reader, or any tool that reads the
/// screen through AT-SPI) about themselves beyond what Qt sees: the windowless controls' lives,
/// forms' captions and the keyboard's node of a tree view. The accessibility layer above listens
/// once it is installed; until then, and in a program without it, each announcement costs one test.
namespace accessibility {

class Listener {
public:
    /// A windowless control was made (it is in its layer already), is about to go (it still is),
    /// was moved or resized, was shown or hidden, or was given another name.
    virtual void controlCreated(const WindowlessControl& c) = 0;
    virtual void controlDestroying(const WindowlessControl& c) = 0;
    virtual void controlMoved(const WindowlessControl& c) = 0;
    virtual void controlShownOrHidden(const WindowlessControl& c) = 0;
    virtual void controlRenamed(const WindowlessControl& c) = 0;
    /// A windowless control took the focus of its layer while the keyboard is there, or the
    /// keyboard came to its layer.
    virtual void controlFocused(const WindowlessControl& c) = 0;
    /// A form's caption, its window's title, changed.
    virtual void captionChanged(QWidget* window) = 0;
    /// The keyboard's node of a tree view (its widget) moved while the keyboard is in the tree.
    virtual void nodeFocused(QWidget* tree, int node) = 0;
    /// A node of a tree view was selected, or lost the selection.
    virtual void nodeSelected(QWidget* tree, int node, bool selected) = 0;

protected:
    ~Listener() = default;
};

/// The listener that hears every announcement from now on (null: nobody).
void setListener(Listener* listener);

void controlCreated(const WindowlessControl& c);
void controlDestroying(const WindowlessControl& c);
void controlMoved(const WindowlessControl& c);
void controlShownOrHidden(const WindowlessControl& c);
void controlRenamed(const WindowlessControl& c);
void controlFocused(const WindowlessControl& c);
void captionChanged(QWidget* window);
void nodeFocused(QWidget* tree, int node);
void nodeSelected(QWidget* tree, int node, bool selected);

} // namespace accessibility

} // namespace platform
