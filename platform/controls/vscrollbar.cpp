#include "platform/controls/vscrollbar.h"

#include "platform/controls/dispatch.h"
#include "platform/core/error.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

namespace platform {

class VScrollBar::Widget final : public QScrollBar, public ControlLink {
public:
    explicit Widget(QWidget* parent)
        : QScrollBar(Qt::Vertical, parent) {}

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        QScrollBar::mouseMoveEvent(e);
        if (control)
            control->raiseMouseMove(*e);
    }
    // A new range or step that leaves the bar looking as it was draws nothing again: a sheet of
    // thousands of rows sets the range at every row while the thumb, at its smallest and at the
    // top, does not move.
    void sliderChange(SliderChange change) override {
        if (change == SliderRangeChange || change == SliderStepsChange) {
            if (look() == shown_)
                return;
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* e) override {
        shown_ = look();
        QScrollBar::paintEvent(e);
    }

    // With a Wheel handler the wheel is the program's, in place of the toolkit's own step, so
    // that the bar moves by what the wheel moves elsewhere.
    void wheelEvent(QWheelEvent* e) override {
        if (control && control->onWheel) {
            control->raiseWheel(*e);
            e->accept();
            return;
        }
        QScrollBar::wheelEvent(e);
    }

private:
    // What the bar's drawing depends on besides its size and the mouse.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }
    Look shown_;
};

VScrollBar::VScrollBar(const QString& name, QWidget* parent)
    : Control(name, new Widget(parent)) {
    auto* w = static_cast<Widget*>(widget());
    // Change comes when the thumb is released, Scroll while it moves.
    w->setTracking(false);
    w->setMouseTracking(true);
    // The widget's own changes are the user's: those from code come in with syncing_ set.
    const auto byUser = [this](int v, bool scrolling) {
        if (syncing_)
            return;
        const bool was = byUser_;
        byUser_ = true;
        changeValue(v, scrolling);
        byUser_ = was;
    };
    QObject::connect(w, &QScrollBar::valueChanged, w, [byUser](int v) { byUser(v, false); });
    QObject::connect(w, &QScrollBar::sliderMoved, w, [byUser](int v) { byUser(v, true); });
    sync();
}

void VScrollBar::changeValue(std::int32_t v, bool scrolling) {
    if (v == value_)
        return;
    value_ = v;
    // Copies: a handler may remove the control.
    if (scrolling) {
        if (std::function<void()> h = onScroll)
            dispatch(h);
    } else if (std::function<void()> h = onChange) {
        dispatch(h);
    }
}

void VScrollBar::sync() {
    auto* w = static_cast<Widget*>(widget());
    syncing_ = true;
    const bool reversed = max_ < min_;
    // Qt draws the bar again whenever the appearance is set, changed or not.
    if (w->invertedAppearance() != reversed)
        w->setInvertedAppearance(reversed);
    w->setInvertedControls(reversed);
    w->setRange(std::min(min_, max_), std::max(min_, max_));
    w->setSingleStep(small_);
    w->setPageStep(large_);
    w->setValue(value_);
    syncing_ = false;
}

void VScrollBar::clampValue() {
    const std::int32_t lo = std::min(min_, max_);
    const std::int32_t hi = std::max(min_, max_);
    const std::int32_t v = std::clamp(value_, lo, hi);
    sync();
    if (v != value_) {
        changeValue(v, false);
        sync();
    }
}

void VScrollBar::setMin(std::int32_t v) {
    min_ = v;
    clampValue();
}

void VScrollBar::setMax(std::int32_t v) {
    max_ = v;
    clampValue();
}

void VScrollBar::setValue(std::int32_t v) {
    if (v < std::min(min_, max_) || v > std::max(min_, max_))
        throw Error(err::InvalidPropertyValue);
    if (v == value_)
        return;
    changeValue(v, false);
    sync();
}

void VScrollBar::setSmallChange(std::int32_t v) {
    if (v < 1)
        throw Error(err::InvalidPropertyValue);
    small_ = v;
    sync();
}

void VScrollBar::setLargeChange(std::int32_t v) {
    if (v < 1)
        throw Error(err::InvalidPropertyValue);
    large_ = v;
    sync();
}

} // namespace platform
