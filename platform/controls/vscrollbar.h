#pragma once

#include "platform/controls/control.h"

#include <cstdint>
#include <functional>

namespace platform {

/// A vertical scroll bar. Its maximum may lie below its minimum: the value then runs from the
/// minimum at the top down to the maximum at the bottom. Change is raised whenever the value
/// changes, by the user or by code; Scroll while the thumb is dragged. With a Wheel handler the
/// wheel over the bar raises Wheel and the bar takes no step of its own.
class VScrollBar final : public Control {
public:
    VScrollBar(const QString& name, QWidget* parent);

    std::int32_t min() const { return min_; }
    std::int32_t max() const { return max_; }
    std::int32_t value() const { return value_; }
    std::int32_t smallChange() const { return small_; }
    std::int32_t largeChange() const { return large_; }
    void setMin(std::int32_t v);
    void setMax(std::int32_t v);
    /// A value outside the range fails with error 380.
    void setValue(std::int32_t v);
    /// Changes below 1 fail with error 380.
    void setSmallChange(std::int32_t v);
    void setLargeChange(std::int32_t v);

    std::function<void()> onChange;
    std::function<void()> onScroll;

    /// Whether the Change or Scroll being raised comes from the user's use of the bar (a click on
    /// it, its thumb dragged), not from a value set by code.
    bool changingByUser() const { return byUser_; }

private:
    class Widget;
    void sync();
    void changeValue(std::int32_t v, bool scrolling);
    void clampValue();

    std::int32_t min_ = 0;
    std::int32_t max_ = 32767;
    std::int32_t value_ = 0;
    std::int32_t small_ = 1;
    std::int32_t large_ = 1;
    bool syncing_ = false;
    bool byUser_ = false;
};

} // namespace platform
