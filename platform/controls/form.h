#pragma once

#include "platform/controls/control.h"
#include "platform/core/numbers.h"

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;

namespace platform {

class Menu;

/// Key codes as the program's KeyUp handlers receive them.
namespace key {
constexpr int Return = 13; ///< Return and Enter alike
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int PageUp = 33;
constexpr int PageDown = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Menu = 93; ///< the context menu key
constexpr int F10 = 121;
} // namespace key
/// The toolkit's key code of a Qt key (0 for keys without one).
int keyCode(int qtKey);

/// Makes a top-level window the active one, with the keyboard, as soon as it is shown (at once
/// when it is): the window manager is asked to activate it, and without one the window takes
/// the X server's input focus.
void activateWhenShown(QWidget* window);

/// A window of the program. Its handlers are virtual members named by event, overridden by the
/// concrete form; each runs through dispatch(), so no failure crosses the event loop.
///
/// Loading: the first show() raises Load, then shows the window (which raises the first Resize),
/// before show() returns. Unload raises Unload however the window closes.
///
/// Keys: a form sees the keys typed in its window (with key preview, those of its controls too).
/// A key belongs to the window that had its press: a release whose press went to another window
/// (a popup menu, a box, another form) is no KeyUp here.
class Form : public Container {
public:
    explicit Form(const QString& name);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const QString& name() const { return name_; }
    QWidget* widget() const;
    /// The form whose window an object is; nullptr for any other object.
    static Form* ofWindow(const QObject* object);
    QWidget* clientWidget() const override;

    /// Shows the form modeless; the first show loads it. An open form is only brought to front.
    /// Either way it becomes the active window, with the keyboard.
    void show();
    /// Raises Unload and closes the window; a later show() loads it afresh.
    void unload();
    bool isLoaded() const { return loaded_; }

    /// The outer place and size (frame and title bar included), in twips. A size change may be
    /// refused (error 384, the window is minimized or maximized).
    float left() const;
    float top() const;
    float width() const;
    float height() const;
    void setLeft(float v);
    void setTop(float v);
    void setWidth(float v);
    void setHeight(float v);
    /// The client area's size in twips.
    float scaleWidth() const;
    float scaleHeight() const;
    /// Sets the client area's size, as a form's design does.
    void setClientSize(float width, float height);
    /// Puts the window in the middle of the screen.
    void centreOnScreen();
    /// Leaves the window's place to the window manager or the compositor when it is next shown:
    /// where the program cannot tell where the area that windows may use lies, the compositor
    /// puts the window in it.
    void leavePlaceToSystem();
    /// The fixed dialog frame: a title bar with only the close button, a size the user cannot
    /// change (the program's own size changes still apply).
    void setFixedDialogFrame();

    QString caption() const;
    void setCaption(const QString& text);
    Flag keyPreview() const { return keyPreview_; }
    void setKeyPreview(Flag on) { keyPreview_ = on ? True : False; }
    void setIcon(const QIcon& icon);
    QIcon icon() const;

    /// Shows an invisible menu's items at the mouse, or at a point of the screen (in pixels); the
    /// chosen item raises its Click.
    void popupMenu(Menu& menu);
    void popupMenu(Menu& menu, QPoint screenPoint);

    /// Handlers of the form's events that live outside its class (set by whoever wires the
    /// form's events); a concrete form may instead override the member of the same event.
    std::function<void()> onLoad;
    std::function<void()> onResize;
    std::function<void()> onUnload;
    std::function<void(int keyCode, int shift)> onKeyDown;
    std::function<void(int keyCode, int shift)> onKeyUp;
    /// Mouse events over the client area where no control lies.
    MouseHandler onMouseDown;
    MouseHandler onMouseUp;

protected:
    virtual void Form_Load() {
        if (onLoad)
            onLoad();
    }
    virtual void Form_Resize() {
        if (onResize)
            onResize();
    }
    virtual void Form_Unload() {
        if (onUnload)
            onUnload();
    }
    virtual void Form_KeyDown(int keyCode, int shift) {
        if (onKeyDown)
            onKeyDown(keyCode, shift);
    }
    virtual void Form_KeyUp(int keyCode, int shift) {
        if (onKeyUp)
            onKeyUp(keyCode, shift);
    }
    virtual void Form_MouseDown(const MouseArgs& args) {
        if (onMouseDown)
            onMouseDown(args);
    }
    virtual void Form_MouseUp(const MouseArgs& args) {
        if (onMouseUp)
            onMouseUp(args);
    }

private:
    class Window;
    class KeyRouter;
    friend class Window;
    friend class KeyRouter;

    void raiseResize();
    void raiseUnload();
    void resizeOuter(int width, int height);
    void giveKeyboardBack();
    bool handleKey(QKeyEvent& e, bool press);
    /// The frame around the client area, in pixels: the window manager's, known once the window
    /// is framed, asked of it before (windowframe.h); none without a window manager.
    QMargins frame() const;
    /// The outer place and size (the frame's), and the client area placed within it.
    QRect outerGeometry() const;
    void setOuterGeometry(const QRect& outer);

    QString name_;
    QPointer<QWidget> window_;
    bool loaded_ = false;
    bool unloading_ = false;
    Flag keyPreview_ = False;
    bool fixedSize_ = false;
    /// The frame the window manager said it will put around the window before it was shown; asked
    /// again after the window's kind changes.
    mutable std::optional<QMargins> frameAsked_;
    mutable bool frameWasAsked_ = false;
    /// The window that had the keyboard when this one was shown: it gets it back on closing.
    QPointer<QWidget> keyboardBefore_;
};

} // namespace platform
