#pragma once

#include "platform/core/numbers.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace platform {

/// Mouse buttons and shift masks as the program's handlers receive them.
namespace mouse {
constexpr int Left = 1;
constexpr int Right = 2;
constexpr int Middle = 4;
constexpr int Shift = 1;
constexpr int Ctrl = 2;
constexpr int Alt = 4;
} // namespace mouse

/// A mouse event of a control: button (mouse::Left, ...; for moves the buttons held), shift mask,
/// and the position in twips from the control's top-left corner (negative left of or above it).
struct MouseArgs {
    int button = 0;
    int shift = 0;
    float x = 0;
    float y = 0;
};
using MouseHandler = std::function<void(const MouseArgs&)>;
/// A key pressed while a control has the focus: the toolkit's key code and the shift mask.
using KeyHandler = std::function<void(int keyCode, int shift)>;
/// A turn of the mouse wheel or a two-finger scroll over a control, vertical only: the angle in
/// eighths of a degree (120 a notch of a common wheel) and, from devices that give it (touchpads),
/// the distance in pixels; both positive away from the user (up, towards the top). The shift mask
/// as for the mouse.
struct WheelArgs {
    int angle = 0;
    int pixels = 0;
    int shift = 0;
};
using WheelHandler = std::function<void(const WheelArgs&)>;
/// How the keyboard focus came to a control: by Tab or Shift+Tab, by a click, or otherwise (from
/// code, a window's activation).
enum class FocusReason { Keyboard, Mouse, Other };
using FocusHandler = std::function<void(FocusReason reason)>;

/// The button, shift mask and twip position of a Qt mouse event.
MouseArgs mouseArgs(const QMouseEvent& event, bool forMove);
/// The shift mask of Qt's keyboard modifiers.
int shiftMask(Qt::KeyboardModifiers modifiers);

/// A control of a form: a Qt widget placed and sized in twips. The twip values are held exactly as
/// set (single-precision floats); the widget's pixel geometry is derived from them for display.
/// The mouse handlers are set by the form that owns the control and are run through dispatch().
class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const QString& name() const { return name_; }
    QWidget* widget() const { return widget_; }

    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(float v);
    void setTop(float v);
    virtual void setWidth(float v);
    virtual void setHeight(float v);
    /// Places the control in one go (what the toolkit's Move does).
    void move(float left, float top, float width, float height);

    Flag visible() const { return visible_; }
    void setVisible(Flag v);
    /// Holds the drawing of the control and what it holds while many of its contents move at
    /// once: nothing of it is drawn until the hold ends, and then all of it once. Unlike a
    /// control hidden for the time, it keeps the keyboard focus, and assistive technology sees
    /// nothing go and come.
    void holdDrawing(bool held);
    /// Gives the keyboard focus to the control.
    void setFocus();
    /// Whether the keyboard focus is on the control or on what it holds.
    bool hasFocus() const;
    /// Whether Tab and Shift+Tab stop at the control; one that is not a stop still takes the focus
    /// from a click or from code.
    Flag tabStop() const;
    void setTabStop(Flag on);
    /// The control never takes the keyboard focus: Tab passes it over, and a click on it leaves
    /// the keyboard where it was.
    void refuseFocus();
    /// Passes the keyboard focus that the control is given (by a click, from code) on to another
    /// control, which then has it in its place; nullptr for none.
    void setFocusProxy(Control* other);
    /// A point of the control, in twips from its top-left corner, on the screen in pixels.
    virtual QPoint screenPoint(float x, float y) const;

    MouseHandler onMouseDown;
    MouseHandler onMouseMove;
    MouseHandler onMouseUp;
    KeyHandler onKeyDown;
    /// Without it the wheel goes on to the container (or the toolkit's own use of it).
    WheelHandler onWheel;
    /// The control took the keyboard focus.
    FocusHandler onGotFocus;

    /// Raises the control's mouse events from Qt's; control widgets call these.
    void raiseMouseDown(QMouseEvent& e);
    void raiseMouseMove(QMouseEvent& e);
    void raiseMouseUp(QMouseEvent& e);
    void raiseMouseDown(const MouseArgs& a);
    void raiseMouseMove(const MouseArgs& a);
    void raiseMouseUp(const MouseArgs& a);
    /// Raises KeyDown from Qt's key press; false when the control handles no keys, so that the
    /// key goes on to its container.
    bool raiseKeyDown(const QKeyEvent& e);
    /// Raises Wheel from Qt's vertical wheel event; false when the control handles no wheel or
    /// the event is horizontal only, so that it goes on to the container.
    bool raiseWheel(const QWheelEvent& e);
    /// Raises GotFocus from Qt's focus-in reason.
    void raiseGotFocus(Qt::FocusReason reason);

protected:
    /// The widget is created by the subclass (parented to its container) and handed over here;
    /// it is hidden until the control is made visible. Windowless controls have none.
    Control(QString name, QWidget* widget);
    /// Puts the twip geometry onto the widget.
    virtual void applyGeometry();
    /// Called after the size changed, for controls that draw differently by size.
    virtual void sizeChanged() {}
    /// Called after the visible flag changed.
    virtual void visibilityChanged() {}

    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;

private:
    QString name_;
    QPointer<QWidget> widget_;
    Flag visible_ = False;
};

/// Mixed into the widgets of controls: the control they belong to, cleared when the control goes
/// (its widget is deleted later, so that a control can be removed from inside its own event).
class ControlLink {
public:
    virtual ~ControlLink() = default;
    Control* control = nullptr;
};

/// Where a control's widget goes: the client area of a form or of a container control; its
/// windowless controls are drawn in that area too.
class Container {
public:
    virtual ~Container() = default;
    virtual QWidget* clientWidget() const = 0;
};

} // namespace platform
