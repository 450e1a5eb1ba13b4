#include "platform/controls/form.h"

#include "platform/controls/accessibility_events.h"
#include "platform/controls/dispatch.h"
#include "platform/controls/menu.h"
#include "platform/core/error.h"
#include "platform/core/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QWidget>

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

// Sees the keys of every widget of the form's window before the widget does (key preview).
class Form::KeyWatcher final : public QObject {
public:
    explicit KeyWatcher(Form* form)
        : form_(form) {}
    Form* form_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWidgetType() &&
            form_ && form_->window_) {
            auto* w = static_cast<QWidget*>(watched);
            QWidget* window = form_->window_.data();
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A key pressed in another window (a popup menu, a box) belongs to it, and so does
            // its release where it lands: the Esc that closes the popup menu is released in the
            // form once the menu has gone, and is no KeyUp of the form.
            if (w->window() != window) {
                if (t == QEvent::KeyPress)
                    pressedElsewhere_.insert(key);
                else
                    pressedElsewhere_.remove(key);
                return false;
            }
            // A key goes to the focus widget first and may travel up to its parents: it is seen
            // once, where it starts.
            QWidget* first = QApplication::focusWidget();
            if (!first || first->window() != window)
                first = window;
            if (w == first && (form_->keyPreview_ == True || w == window)) {
                if (pressedElsewhere_.remove(key) && t == QEvent::KeyRelease)
                    return false;
                return form_->handleKey(*static_cast<QKeyEvent*>(event), t == QEvent::KeyPress);
            }
        }
        return false;
    }

private:
    QSet<int> pressedElsewhere_; ///< keys pressed in another window and not released there
};

Form::Form(const QString& name)
    : name_(name) {
    auto* w = new Window(this);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    window_ = w;
    keyWatcher_ = new KeyWatcher(this);
    qApp->installEventFilter(keyWatcher_);
}

Form::~Form() {
    qApp->removeEventFilter(keyWatcher_);
    delete keyWatcher_;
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
        window_->show(); // raises the first Resize
        applyPending();
    } else {
        window_->raise();
        window_->activateWindow();
    }
}

void Form::unload() {
    if (!loaded_)
        return;
    raiseUnload();
    window_->hide();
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
    // Holding a key repeats presses and releases; only the real release counts as KeyUp.
    if (!press && (e.isAutoRepeat() || keyStillHeld(e)))
        return false;
    const int code = keyCode(e.key());
    const int shift = shiftMask(e.modifiers());
    if (press)
        dispatch([&] { Form_KeyDown(code, shift); });
    else
        dispatch([&] { Form_KeyUp(code, shift); });
    return false;
}

namespace {

QSize frameExtra(const QWidget* w) {
    const QSize extra = w->frameGeometry().size() - w->geometry().size();
    if (!extra.isEmpty() || w->isVisible())
        return extra;
    // A window not yet shown has no frame yet: the window manager adds it on showing. The frame
    // of a window already on screen is the best estimate, so that an outer size set before the
    // first show comes out as asked.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || !other->isWindow())
            continue;
        const QSize e = other->frameGeometry().size() - other->geometry().size();
        if (!e.isEmpty())
            return e;
    }
    return extra;
}

void refuseWhenNotNormal(const QWidget* w) {
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        throw Error(err::CannotSizeMinimized);
}

} // namespace

float Form::left() const {
    return pixelsToTwips(pendingPlace_ ? pendingPlace_->x() : window_->frameGeometry().x());
}

float Form::top() const {
    return pixelsToTwips(pendingPlace_ ? pendingPlace_->y() : window_->frameGeometry().y());
}

float Form::width() const {
    return pixelsToTwips(pendingSize_ ? pendingSize_->width() : window_->frameGeometry().width());
}

float Form::height() const {
    return pixelsToTwips(pendingSize_ ? pendingSize_->height() : window_->frameGeometry().height());
}

void Form::applyPending() {
    const std::optional<QSize> size = std::exchange(pendingSize_, std::nullopt);
    const std::optional<QPoint> place = std::exchange(pendingPlace_, std::nullopt);
    if (size) {
        const QSize extra = frameExtra(window_);
        resizeOuter(std::max(1, size->width() - extra.width()),
                    std::max(1, size->height() - extra.height()));
    }
    if (place)
        window_->move(*place);
}

void Form::moveOuter(QPoint place) {
    window_->move(place);
    if (!window_->isVisible())
        pendingPlace_ = place;
}

void Form::setLeft(float v) {
    refuseWhenNotNormal(window_);
    moveOuter(QPoint(twipsToPixels(v),
                     pendingPlace_ ? pendingPlace_->y() : window_->frameGeometry().y()));
}

void Form::setTop(float v) {
    refuseWhenNotNormal(window_);
    moveOuter(QPoint(pendingPlace_ ? pendingPlace_->x() : window_->frameGeometry().x(),
                     twipsToPixels(v)));
}

void Form::resizeOuter(int width, int height) {
    if (fixedSize_)
        window_->setFixedSize(width, height);
    else
        window_->resize(width, height);
}

void Form::setWidth(float v) {
    refuseWhenNotNormal(window_);
    const QSize extra = frameExtra(window_);
    resizeOuter(std::max(1, twipsToPixels(v) - extra.width()), window_->height());
    if (!window_->isVisible())
        pendingSize_ = window_->size() + extra;
}

void Form::setHeight(float v) {
    refuseWhenNotNormal(window_);
    const QSize extra = frameExtra(window_);
    resizeOuter(window_->width(), std::max(1, twipsToPixels(v) - extra.height()));
    if (!window_->isVisible())
        pendingSize_ = window_->size() + extra;
}

float Form::scaleWidth() const {
    return pixelsToTwips(window_->width());
}

float Form::scaleHeight() const {
    return pixelsToTwips(window_->height());
}

void Form::setClientSize(float w, float h) {
    pendingSize_.reset();
    resizeOuter(twipsToPixels(w), twipsToPixels(h));
}

void Form::setFixedDialogFrame() {
    fixedSize_ = true;
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window_->setFixedSize(window_->size());
}

void Form::centreOnScreen() {
    pendingPlace_.reset();
    const QScreen* screen =
        window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = window_->frameGeometry().size();
    window_->move(area.x() + (area.width() - outer.width()) / 2,
                  area.y() + (area.height() - outer.height()) / 2);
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
