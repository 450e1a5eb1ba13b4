#include "platform/controls/windowless_order.h"

#include "platform/controls/windowless.h"

#include <bit>

namespace platform {

namespace {

// The lowest set bit: node i of a Fenwick tree counts the slots i - lowest(i) + 1 .. i.
std::size_t lowest(std::size_t i) {
    return i & (~i + 1);
}

// Fewer gaps than this are never worth a pass of their own.
constexpr std::size_t MinimumGapsToClose = 256;

} // namespace

void ControlOrder::append(WindowlessControl* c) {
    c->orderSlot_ = slots_.size();
    slots_.push_back(c);
    // The new node counts itself and the nodes below it that its range covers.
    const std::size_t node = slots_.size();
    int count = 1;
    for (std::size_t j = node - 1; j > node - lowest(node); j -= lowest(j))
        count += counts_[j - 1];
    counts_.push_back(count);
    ++live_;
}

void ControlOrder::remove(WindowlessControl* c) {
    const std::size_t slot = c->orderSlot_;
    if (slot >= slots_.size() || slots_[slot] != c)
        return;
    slots_[slot] = nullptr;
    add(slot, -1);
    --live_;
    const std::size_t gaps = slots_.size() - static_cast<std::size_t>(live_);
    if (live_ == 0) {
        slots_.clear();
        counts_.clear();
    } else if (gaps >= MinimumGapsToClose && gaps > static_cast<std::size_t>(live_)) {
        compact();
    }
}

void ControlOrder::add(std::size_t slot, int delta) {
    for (std::size_t node = slot + 1; node <= counts_.size(); node += lowest(node))
        counts_[node - 1] += delta;
}

int ControlOrder::countThrough(std::size_t slot) const {
    int count = 0;
    for (std::size_t node = slot + 1; node > 0; node -= lowest(node))
        count += counts_[node - 1];
    return count;
}

int ControlOrder::indexOf(const WindowlessControl* c) const {
    const std::size_t slot = c->orderSlot_;
    if (slot >= slots_.size() || slots_[slot] != c)
        return -1;
    return countThrough(slot) - 1;
}

WindowlessControl* ControlOrder::at(int index) const {
    if (index < 0 || index >= live_)
        return nullptr;
    // Down the tree: the last node whose count stays below index + 1 ends just before the slot.
    std::size_t node = 0;
    int remaining = index + 1;
    for (std::size_t step = std::bit_floor(counts_.size()); step > 0; step >>= 1) {
        if (node + step <= counts_.size() && counts_[node + step - 1] < remaining) {
            node += step;
            remaining -= counts_[node - 1];
        }
    }
    return slots_[node];
}

void ControlOrder::compact() {
    std::vector<WindowlessControl*> kept;
    kept.reserve(static_cast<std::size_t>(live_));
    for (WindowlessControl* c : slots_)
        if (c) {
            c->orderSlot_ = kept.size();
            kept.push_back(c);
        }
    slots_ = std::move(kept);
    // Every slot holds a control: each node counts its whole range.
    counts_.assign(slots_.size(), 1);
    for (std::size_t node = 1; node <= counts_.size(); ++node) {
        const std::size_t parent = node + lowest(node);
        if (parent <= counts_.size())
            counts_[parent - 1] += counts_[node - 1];
    }
}

} // namespace platform
