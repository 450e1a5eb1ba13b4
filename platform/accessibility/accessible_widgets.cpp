// Forms and picture boxes as assistive technology sees them: a form is a window, called by its
// caption, at its outer place; a picture box is a panel. Both are containers, and a reader is
// shown what they hold as their own children: the widgets shown in them, the windowless controls
// of their layer (not the layer, nor a box's client area, which are only the means to draw them).
// What is hidden (a form's helpers that never show,
// a control hidden until it is needed) is left out until it shows.
#include "platform/accessibility/accessible_interfaces.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/windowless.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <vector>

namespace platform::accessibility {

namespace {

// One part of what a container shows: a widget, or the controls of a layer.
struct Part {
    QWidget* widget = nullptr;
    const WindowlessLayer* layer = nullptr;
    int count() const { return layer ? shownControlCount(*layer) : 1; }
};

class ContainerInterface final : public QAccessibleWidget {
public:
    // holder: the widget whose children are what the container holds (a box's client area).
    ContainerInterface(QWidget* w, QAccessible::Role role, QWidget* holder)
        : QAccessibleWidget(w, role)
        , holder_(holder) {}

    QRect rect() const override {
        // A form's place is that of its frame, as its own left, top, width and height are.
        return role() == QAccessible::Window ? widget()->frameGeometry()
                                             : QAccessibleWidget::rect();
    }

    QAccessibleInterface* parent() const override {
        // A box in another box's client area is a child of that box.
        QWidget* up = widget()->isWindow() ? nullptr : widget()->parentWidget();
        return up ? containerOf(*up) : QAccessibleWidget::parent();
    }

    int childCount() const override {
        int n = 0;
        for (const Part& p : parts())
            n += p.count();
        return n;
    }

    QAccessibleInterface* child(int index) const override {
        for (const Part& p : parts()) {
            const int n = p.count();
            if (index < n)
                return p.layer ? shownControl(*p.layer, index)
                               : QAccessible::queryAccessibleInterface(p.widget);
            index -= n;
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        int start = 0;
        for (const Part& p : parts()) {
            if (p.layer) {
                const int i = indexOfShownControl(*p.layer, child);
                if (i >= 0)
                    return start + i;
            } else if (child->object() == p.widget) {
                return start;
            }
            start += p.count();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // From the top: the widgets over the layer, which lies at the bottom; a layer's controls
        // are found by place, not by a walk of all of them.
        const std::vector<Part> all = parts();
        for (auto p = all.rbegin(); p != all.rend(); ++p) {
            if (p->layer) {
                if (QAccessibleInterface* c = shownControlAt(*p->layer, QPoint(x, y)))
                    return c;
            } else if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(p->widget);
                       w && w->rect().contains(x, y)) {
                return w;
            }
        }
        return nullptr;
    }

private:
    std::vector<Part> parts() const {
        std::vector<Part> found;
        for (QObject* o : holder_->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // A popup menu or a box is a window of its own: the application holds it.
            if (!w || w->isHidden() || w->isWindow())
                continue;
            found.push_back({w, dynamic_cast<const WindowlessLayer*>(w)});
        }
        return found;
    }

    QWidget* holder_;
};

} // namespace

// The application: its windows, as Qt has them, and the popup menu open over them, which Qt
// leaves out although it calls the application the menu's parent.
class ApplicationInterface final : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(openMenus().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> menus = openMenus();
        return index - windows < menus.size()
                   ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        const qsizetype menu = openMenus().indexOf(qobject_cast<QWidget*>(child->object()));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + static_cast<int>(menu);
    }

private:
    static QList<QWidget*> openMenus() {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w) && w->isVisible())
                found << w;
        return found;
    }
};

QAccessibleInterface* makeApplicationInterface() {
    return new ApplicationInterface;
}

QAccessibleInterface* makeFormInterface(QWidget* window) {
    return new ContainerInterface(window, QAccessible::Window, window);
}

QAccessibleInterface* makePictureBoxInterface(QWidget* box) {
    // Qt calls a frame a frame, which a screen reader announces as a window: a box is a panel.
    QWidget* client = nullptr;
    for (QObject* o : box->children())
        if ((client = qobject_cast<QWidget*>(o)))
            break;
    return new ContainerInterface(box, QAccessible::Pane, client ? client : box);
}

QAccessibleInterface* containerOf(QWidget& holder) {
    QWidget* box = holder.parentWidget();
    return QAccessible::queryAccessibleInterface(
        box && !holder.isWindow() && PictureBox::isBoxWidget(box) ? box : &holder);
}

void hearCaptionChanged(QWidget* window) {
    // Qt does not announce a new window title by itself.
    if (!window || !QAccessible::isActive())
        return;
    QAccessibleEvent event(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform::accessibility
