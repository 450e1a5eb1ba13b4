#pragma once

#include <cstddef>
#include <vector>

namespace platform {

class WindowlessControl;

/// The windowless controls of a layer in the order they were added, with each control's place in
/// that order found in logarithmic time both ways: the control at a place, and the place of a
/// control. Assistive technology walks a sheet of 40,000 thumbnails by these places, and every
/// control that comes or goes is announced with its place, so neither may cost a walk of the
/// list. Adding is at the end; removing leaves a gap that a count tree skips, and the gaps are
/// closed in one pass once they outnumber the controls.
class ControlOrder {
public:
    void append(WindowlessControl* c);
    void remove(WindowlessControl* c);

    int size() const { return live_; }
    /// The control at a place, 0-based; nullptr outside 0..size() - 1.
    WindowlessControl* at(int index) const;
    /// The place of a control of this order.
    int indexOf(const WindowlessControl* c) const;

private:
    /// The number of controls in slots 0..slot.
    int countThrough(std::size_t slot) const;
    void add(std::size_t slot, int delta);
    void compact();

    std::vector<WindowlessControl*> slots_; ///< nullptr where a control was removed
    std::vector<int> counts_; ///< a Fenwick tree over the slots: counts_[i - 1] is node i
    int live_ = 0;
};

} // namespace platform
