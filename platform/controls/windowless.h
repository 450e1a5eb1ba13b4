#pragma once

#include "platform/controls/control.h"
#include "platform/controls/windowless_order.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

class QHelpEvent;
class QPainter;

namespace platform {

class WindowlessLayer;

/// A control without a window of its own (an image, a label): its container draws it and hands
/// it its mouse events. A container with thousands of them stays as cheap to repaint as one with
/// a few, since none is a widget for the toolkit to walk.
class WindowlessControl : public Control {
public:
    ~WindowlessControl() override;

    /// The container's layer that draws the control, and the control's place in it, in pixels.
    WindowlessLayer* layer() const { return layer_; }
    Container& host() const { return *host_; }
    QRect pixelRect() const;

    /// What assistive technology is told the control is (an image, a label) and what it is called:
    /// the name given, as the user sees names (a label is called by its caption).
    QAccessible::Role accessibleRole() const { return role_; }
    virtual QString accessibleName() const;
    void setAccessibleName(const QString& name);

    /// Whether assistive technology is shown the control among its container's children (a
    /// template that never shows is not). Only controls at the front of their layer's order may
    /// be left out. A copy of the control (a control array's element) is shown.
    bool shownToReaders() const { return shownToReaders_; }
    void setShownToReaders(bool on) { shownToReaders_ = on; }

    /// The text shown while the mouse rests on the control; empty for none. Names in it show as
    /// the user sees names.
    const QString& toolTip() const { return toolTip_; }
    void setToolTip(const QString& text) { toolTip_ = text; }

    /// A point of the control on the screen, through its layer.
    QPoint screenPoint(float x, float y) const override;

    /// Whether assistive technology is offered the control's clicks as its actions: press, a
    /// left click, and show menu, a right click, each raised at its centre as the mouse would.
    /// A copy of the control (a control array's element) takes it over.
    bool offersClicks() const { return offersClicks_; }
    void setOffersClicks(bool on) { offersClicks_ = on; }
    /// Raises a click of a button at the control's centre: MouseDown, then MouseUp.
    void click(int button);

    /// The label that names the control for assistive technology (its caption), and the control
    /// a label names; nullptr for none. Either end going undoes the link.
    const WindowlessControl* label() const { return label_; }
    const WindowlessControl* labelled() const { return labelled_; }
    /// Makes label the control's label, undoing the links either had before.
    void setLabel(WindowlessControl& label);

protected:
    WindowlessControl(const QString& name, Container& host, QAccessible::Role role);

    /// Takes another control's place, size and mouse handlers (a control array's new element).
    void copyPlaceAndHandlers(const WindowlessControl& source);

    /// Draws the control into its rectangle.
    virtual void paint(QPainter& painter, const QRect& rect) const = 0;
    /// Asks for the control to be drawn again.
    void repaint() const;
    /// Tells assistive technology that the control's name changed.
    void nameChanged() const;

    void applyGeometry() override;
    void visibilityChanged() override;

private:
    friend class WindowlessLayer;
    friend class ControlOrder;

    Container* host_;
    QPointer<WindowlessLayer> layer_;
    std::list<WindowlessControl*>::iterator place_; ///< in the layer's list, for quick removal
    QRect shownAt_; ///< where it was last drawn, to clear that place when it moves
    QAccessible::Role role_;
    QString accessibleName_;
    QString toolTip_;
    bool offersClicks_ = false;
    bool shownToReaders_ = true;
    WindowlessControl* label_ = nullptr;    ///< the label that names this control
    WindowlessControl* labelled_ = nullptr; ///< the control this label names
    std::size_t orderSlot_ = 0;             ///< in the layer's order
    std::uint64_t drawOrder_ = 0;           ///< later controls draw over earlier ones
    QRect indexedAt_; ///< the rectangle under which the layer's index files it
};

/// The bottom-most child of a container's client area: draws the container's windowless
/// controls, later ones over earlier ones, and passes them their mouse events (after a press, the
/// pressed control gets the moves and the release, wherever the mouse goes). Events over no
/// control go on to the container itself.
///
/// The layer files its controls by place, in bands of rows, so that a paint or a hit test costs
/// what meets its rectangle, not what the container holds: a sheet of 40,000 thumbnails paints
/// as fast as one of forty. What a change asks to draw again is clipped to the part of the layer
/// that can be seen (a tall sheet inside a small viewport): a change out of sight draws nothing,
/// and what scrolls into sight the toolkit draws anyway.
class WindowlessLayer final : public QWidget {
public:
    explicit WindowlessLayer(QWidget* client);

    void add(WindowlessControl* c);
    void remove(WindowlessControl* c);
    void invalidate(const QRect& rect);
    /// The topmost visible control at a point of the layer; nullptr when none.
    WindowlessControl* controlAt(const QPoint& p) const;
    /// The controls, visible or not, whose rectangles meet rect (in the layer's pixels), from the
    /// bottom up. Found through the index: the cost follows what meets rect.
    std::vector<WindowlessControl*> controlsMeeting(const QRect& rect) const;
    /// The part of the layer that can be seen: its rectangle within each of its ancestors up to
    /// the window; empty while it or an ancestor is hidden.
    QRect visibleRect() const;
    /// The control that has the focus within the layer, nullptr for none. Its frame, the style's
    /// focus frame round it and its label, is drawn while the keyboard is in the layer's container
    /// (hasKeyboard), and assistive technology is told of it then. A control that goes takes the
    /// focus with it.
    WindowlessControl* focusControl() const { return focus_; }
    void setFocusControl(WindowlessControl* c);
    /// Whether the keyboard focus is on the layer or on a widget that holds it, below its window.
    bool hasKeyboard() const;

    /// How many controls the last paint looked at: what a paint costs.
    std::size_t examinedByLastPaint() const { return examined_; }

    /// The controls in the order they were added (the order they are drawn in, from the bottom
    /// up), hidden ones included: their number, the control at a 0-based place (nullptr outside),
    /// and the place of a control (-1 for one of another layer). Each costs a logarithm.
    int controlCount() const { return order_.size(); }
    WindowlessControl* controlByIndex(int index) const { return order_.at(index); }
    int indexOfControl(const WindowlessControl& c) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    /// Shows the tooltip of the control under a help event, or none; false when that control has
    /// none (or there is no control), so that the container's own tooltip is asked.
    bool showToolTip(QHelpEvent* e);
    MouseArgs argsFor(const WindowlessControl& c, const QMouseEvent& e, bool forMove) const;
    void forward(QMouseEvent* e);
    /// The keyboard came to the layer's container or left it.
    void keyboardMoved(QWidget* from, QWidget* to);
    /// Tells assistive technology of the focus control once the events of the moment have run.
    void announceFocusLater();
    /// What the focus frame goes round: the focus control and its label. Where it is drawn, inside
    /// that, while the keyboard is here.
    QRect focusArea() const;
    QRect focusFrame() const;

    friend class WindowlessControl;
    /// Files c under its rectangle of now (and out of the one before).
    void reindex(WindowlessControl* c);
    void unindex(WindowlessControl* c);
    /// The controls meeting rect, from the bottom up; counts in looked those it looked at.
    std::vector<WindowlessControl*> meeting(const QRect& rect, bool visibleOnly,
                                            std::size_t& looked) const;
    /// Calls visit(c) once for every control filed under a band that rect meets.
    template <typename Visit> void visitNear(const QRect& rect, Visit&& visit) const;

    std::list<WindowlessControl*> controls_; ///< from the bottom up
    ControlOrder order_;                     ///< the same controls, by place in the list
    std::uint64_t nextDrawOrder_ = 0;
    std::unordered_map<int, std::vector<WindowlessControl*>> bands_;
    std::vector<WindowlessControl*> tall_;
    WindowlessControl* pressed_ = nullptr;
    WindowlessControl* focus_ = nullptr;
    bool focusAnnouncing_ = false;
    QRect dirty_; ///< what waits to be drawn again, as one rectangle: cheap however many change
    std::size_t examined_ = 0;
};

/// The layer of a container, made on first use.
WindowlessLayer& windowlessLayerOf(Container& host);

} // namespace platform
