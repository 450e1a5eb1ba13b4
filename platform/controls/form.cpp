#include "platform/controls/form.h"

#include "platform/controls/accessibility_events.h"
#include "platform/controls/dispatch.h"
#include "platform/controls/menu.h"
#include "platform/controls/windowframe.h"
#include "platform/core/error.h"
#include "platform/core/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// Whether the key of a release is still held down. While a key is held, the X server repeats
// it as a release and a press at the same moment each time; Qt marks that release as repeated
// only when it sees the press already waiting, which under load it often does not. The server's
// own key state tells them apart: a repeat's key is still down. Elsewhere (no X server) a
// release is a release.
bool keyStillHeld(const QKeyEvent& e) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const quint32 keycode = e.nativeScanCode();
    if (!x11 || !x11->connection() || keycode == 0 || keycode > 255)
        return false;
    xcb_connection_t* connection = x11->connection();
    xcb_query_keymap_reply_t* keys =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keys)
        return false;
    const bool down = (keys->keys[keycode / 8] >> (keycode % 8)) & 1;
    std::free(keys);
    return down;
}

} // namespace

int keyCode(int k) {
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k; // the same codes
    if (k >= Qt::Key_F1 && k <= Qt::Key_F16)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape:
        return key::Escape;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return key::Return;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Space:
        return key::Space;
    case Qt::Key_PageUp:
        return key::PageUp;
    case Qt::Key_PageDown:
        return key::PageDown;
    case Qt::Key_End:
        return key::End;
    case Qt::Key_Home:
        return key::Home;
    case Qt::Key_Left:
        return key::Left;
    case Qt::Key_Up:
        return key::Up;
    case Qt::Key_Right:
        return key::Right;
    case Qt::Key_Down:
        return key::Down;
    case Qt::Key_Menu:
        return key::Menu;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

namespace {

// Activates its window when the window is shown; used once.
class ActivateOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Asked once the show is done: some platforms activate only a window on screen.
            QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::activateWindow,
                                      Qt::QueuedConnection);
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

void activateWhenShown(QWidget* window) {
    if (!window)
        return;
    if (window->isVisible()) {
        // Qt asks the window manager through _NET_ACTIVE_WINDOW; without one it sets the X
        // server's input focus on the window (once the window is mapped), which nothing else
        // would do: a bare X server gives the keys to the window under the pointer.
        window->activateWindow();
        return;
    }
    window->installEventFilter(new ActivateOnShow(window));
}

// The top-level window of a form.
class Form::Window final : public QWidget {
public:
    explicit Window(Form* form)
        : form_(form) {}
    Form* form_;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (form_)
            form_->raiseResize();
    }
    void closeEvent(QCloseEvent* e) override {
        if (form_)
            form_->raiseUnload();
        e->accept();
    }
    // A window that goes (closed or unloaded, not minimized) gives the keyboard back.
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        if (form_ && !e->spontaneous())
            form_->giveKeyboardBack();
    }
    // Presses and releases over the client area where no control lies (the windowless layer
    // passes on those over none of its controls).
    void mousePressEvent(QMouseEvent* e) override {
        if (form_ && form_->loaded_) {
            const MouseArgs a = mouseArgs(*e, false);
            dispatch([&] { form_->Form_MouseDown(a); });
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (form_ && form_->loaded_) {
            const MouseArgs a = mouseArgs(*e, false);
            dispatch([&] { form_->Form_MouseUp(a); });
        }
    }
};

namespace {

// A key as the press and the release of one stroke both name it: the X server's key code where
// there is one, else Qt's key.
quint64 strokeKey(const QKeyEvent& e) {
    return e.nativeScanCode() != 0 ? (quint64(1) << 32) | e.nativeScanCode() : quint64(e.key());
}

// The widget a key event starts at, in the window of the widget it reaches: the window's focus
// widget, else the window itself. A key that is not taken travels on to the parents; it is
// looked at once, where it starts.
bool keyStartsAt(const QWidget* w) {
    const QWidget* window = w->window();
    const QWidget* focus = QApplication::focusWidget();
    return w == (focus && focus->window() == window ? focus : window);
}

} // namespace

// Sees every key of the application before the widget it goes to: it notes which window had the
// press of each key held down, and hands a form the keys of its window (of every widget of it
// with key preview on), a release only when the form's window had its press.
class Form::KeyRouter final : public QObject {
public:
    using QObject::QObject;

    static void installOnce() {
        static QPointer<KeyRouter> router;
        if (!router && qApp) {
            router = new KeyRouter(qApp);
            qApp->installEventFilter(router);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t != QEvent::KeyPress && t != QEvent::KeyRelease) || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!keyStartsAt(w))
            return false;
        auto& e = *static_cast<QKeyEvent*>(event);
        QWidget* window = w->window();
        const bool press = t == QEvent::KeyPress;
        // Holding a key repeats presses and releases; only the real release ends the stroke.
        const bool released = !press && !e.isAutoRepeat() && !keyStillHeld(e);
        bool ownPress = true;
        if (press)
            pressedIn_.insert(strokeKey(e), window);
        else if (released)
            ownPress = pressedIn_.take(strokeKey(e)) == window;
        Form* form = Form::ofWindow(window);
        if (!form || !form->loaded_ || (form->keyPreview_ != True && w != window))
            return false;
        if (press || (released && ownPress))
            form->handleKey(e, press);
        return false;
    }

private:
    // The window that had the press of each key held down.
    QHash<quint64, QPointer<QWidget>> pressedIn_;
};

Form::Form(const QString& name)
    : name_(name) {
    auto* w = new Window(this);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    window_ = w;
    KeyRouter::installOnce();
}

Form::~Form() {
    if (auto* w = static_cast<Window*>(window_.data())) {
        w->form_ = nullptr;
        delete w;
    }
}

QWidget* Form::widget() const {
    return window_;
}

Form* Form::ofWindow(const QObject* object) {
    const auto* window = dynamic_cast<const Window*>(object);
    return window ? window->form_ : nullptr;
}

QWidget* Form::clientWidget() const {
    return window_;
}

void Form::show() {
    if (!loaded_) {
        loaded_ = true;
        dispatch([this] { Form_Load(); });
        if (!loaded_) // Load unloaded the form again
            return;
    }
    if (!window_->isVisible()) {
        QWidget* active = QApplication::activeWindow();
        keyboardBefore_ = active != window_ ? active : nullptr;
        window_->show(); // raises the first Resize
    } else {
        window_->raise();
    }
    activateWhenShown(window_);
}

void Form::unload() {
    if (!loaded_)
        return;
    raiseUnload();
    window_->hide();
}

void Form::giveKeyboardBack() {
    // Only the window that has the keyboard gives it on; the one it came from takes it back,
    // else another window of the program that is open.
    QWidget* active = QApplication::activeWindow();
    if (active && active != window_)
        return;
    QWidget* next =
        keyboardBefore_ && keyboardBefore_->isVisible() ? keyboardBefore_.data() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (next)
            break;
        if (w != window_ && w->isVisible() && ofWindow(w))
            next = w;
    }
    if (next)
        next->activateWindow();
}

void Form::raiseUnload() {
    if (!loaded_ || unloading_)
        return;
    unloading_ = true;
    dispatch([this] { Form_Unload(); });
    unloading_ = false;
    loaded_ = false;
}

void Form::raiseResize() {
    if (loaded_)
        dispatch([this] { Form_Resize(); });
}

bool Form::handleKey(QKeyEvent& e, bool press) {
    const int code = keyCode(e.key());
    const int shift = shiftMask(e.modifiers());
    if (press)
        dispatch([&] { Form_KeyDown(code, shift); });
    else
        dispatch([&] { Form_KeyUp(code, shift); });
    return false;
}

namespace {

// The frame Qt knows around a window that the window manager has framed; none before.
QMargins knownFrame(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void refuseWhenNotNormal(const QWidget* w) {
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        throw Error(err::CannotSizeMinimized);
}

} // namespace

QMargins Form::frame() const {
    const QMargins known = knownFrame(window_);
    if (!known.isNull() || (window_->isVisible() && !frameAsked_))
        return known;
    if (!frameWasAsked_) {
        frameWasAsked_ = true;
        frameAsked_ = frameExtentsAskedOfWindowManager(window_);
    }
    // Not framed yet: the frame comes on showing, and the window manager tells beforehand what
    // it will be. Without one that tells, another window of the program that is framed is the
    // best estimate (the same window manager frames them alike).
    if (frameAsked_)
        return *frameAsked_;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window_ && other->isVisible() && ofWindow(other)) {
            const QMargins theirs = knownFrame(other);
            if (!theirs.isNull())
                return theirs;
            // A window manager that tells Qt nothing of its frame: the server's tree shows it.
            if (const std::optional<QMargins> drawn = frameInServerTree(other))
                return *drawn;
        }
    }
    return {};
}

QRect Form::outerGeometry() const {
    return window_->geometry().marginsAdded(frame());
}

void Form::setOuterGeometry(const QRect& outer) {
    // The client area is placed, not the frame: Qt then tells the window manager so (static
    // gravity), and the frame comes out where it was asked, whether or not the window is framed
    // yet.
    const QMargins m = frame();
    const QRect inner(outer.left() + m.left(), outer.top() + m.top(),
                      std::max(1, outer.width() - m.left() - m.right()),
                      std::max(1, outer.height() - m.top() - m.bottom()));
    if (inner.size() != window_->size())
        resizeOuter(inner.width(), inner.height());
    window_->setGeometry(inner);
}

float Form::left() const {
    return pixelsToTwips(outerGeometry().x());
}

float Form::top() const {
    return pixelsToTwips(outerGeometry().y());
}

float Form::width() const {
    return pixelsToTwips(outerGeometry().width());
}

float Form::height() const {
    return pixelsToTwips(outerGeometry().height());
}

void Form::setLeft(float v) {
    refuseWhenNotNormal(window_);
    QRect r = outerGeometry();
    r.moveLeft(twipsToPixels(v));
    setOuterGeometry(r);
}

void Form::setTop(float v) {
    refuseWhenNotNormal(window_);
    QRect r = outerGeometry();
    r.moveTop(twipsToPixels(v));
    setOuterGeometry(r);
}

void Form::resizeOuter(int width, int height) {
    if (fixedSize_)
        window_->setFixedSize(width, height);
    else
        window_->resize(width, height);
}

void Form::setWidth(float v) {
    refuseWhenNotNormal(window_);
    QRect r = outerGeometry();
    r.setWidth(twipsToPixels(v));
    setOuterGeometry(r);
}

void Form::setHeight(float v) {
    refuseWhenNotNormal(window_);
    QRect r = outerGeometry();
    r.setHeight(twipsToPixels(v));
    setOuterGeometry(r);
}

float Form::scaleWidth() const {
    return pixelsToTwips(window_->width());
}

float Form::scaleHeight() const {
    return pixelsToTwips(window_->height());
}

void Form::setClientSize(float w, float h) {
    resizeOuter(twipsToPixels(w), twipsToPixels(h));
}

void Form::setFixedDialogFrame() {
    fixedSize_ = true;
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window_->setFixedSize(window_->size());
    // Another kind of window may get another frame.
    frameWasAsked_ = false;
    frameAsked_.reset();
}

void Form::centreOnScreen() {
    const QScreen* screen =
        window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect outer = outerGeometry();
    outer.moveTo(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
    setOuterGeometry(outer);
}

void Form::leavePlaceToSystem() {
    // A window that was placed keeps asking for that place (the position in its size hints) for
    // as long as its native window lives: it is made again, with no place of its own.
    window_->setAttribute(Qt::WA_Moved, false);
    if (!window_->isVisible() && window_->windowHandle())
        window_->windowHandle()->destroy();
}

QString Form::caption() const {
    return window_->windowTitle();
}

void Form::setCaption(const QString& text) {
    window_->setWindowTitle(text);
    accessibility::captionChanged(window_);
}

void Form::setIcon(const QIcon& icon) {
    window_->setWindowIcon(icon);
}

QIcon Form::icon() const {
    return window_->windowIcon();
}

void Form::popupMenu(Menu& menu) {
    popupMenu(menu, QCursor::pos());
}

void Form::popupMenu(Menu& menu, QPoint screenPoint) {
    QMenu qmenu(window_);
    // A screen reader names a popup menu by its window title.
    qmenu.setTitle(menu.caption());
    qmenu.setWindowTitle(menu.caption());
    QList<QAction*> actions;
    for (int i = 0; i < menu.count(); ++i) {
        MenuItem& item = menu.item(i);
        QAction* a = qmenu.addAction(item.caption());
        a->setEnabled(item.enabled() == True);
        a->setVisible(item.visible() == True);
        actions << a;
    }
    QAction* chosen = qmenu.exec(screenPoint);
    const int index = static_cast<int>(actions.indexOf(chosen));
    if (index >= 0)
        menu.item(index).click();
}

} // namespace platform
