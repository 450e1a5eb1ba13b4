#pragma once

#include "platform/controls/control.h"
#include "platform/core/error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {

/// A control array: element 0 exists from the design; loading element k makes a hidden copy of
/// element 0 (size, settings, no picture); unloading removes it. Loading an existing element, or
/// reaching or unloading a missing one, fails. The array's mouse handlers get the element's index.
template <typename T> class ControlArray {
public:
    using IndexedMouseHandler = std::function<void(std::int32_t index, const MouseArgs&)>;

    explicit ControlArray(std::unique_ptr<T> element0) {
        wire(*element0, 0);
        dense_.push_back(std::move(element0));
        count_ = 1;
    }

    /// Element k; error 340 when it does not exist.
    T& operator()(std::int32_t k) const {
        T* element = find(k);
        if (!element)
            throw Error(err::ElementDoesNotExist);
        return *element;
    }
    bool exists(std::int32_t k) const { return find(k) != nullptr; }
    std::int32_t count() const { return count_; }
    std::int32_t ubound() const {
        if (!sparse_.empty())
            return sparse_.rbegin()->first;
        return dense_.empty() ? -1 : static_cast<std::int32_t>(dense_.size()) - 1;
    }

    /// Loads element k as a copy of element 0: error 360 when it exists, 340 without element 0.
    void load(std::int32_t k) {
        if (exists(k))
            throw Error(err::ObjectAlreadyLoaded);
        if (k < 0)
            throw Error(err::SubscriptOutOfRange);
        const T& source = (*this)(0);
        std::unique_ptr<T> copy = T::copyOf(source, source.name());
        copy->setVisible(False);
        wire(*copy, k);
        store(k, std::move(copy));
        ++count_;
    }

    /// Unloads element k: error 340 when it does not exist; element 0 stays (error 362).
    void unload(std::int32_t k) {
        if (!exists(k))
            throw Error(err::ElementDoesNotExist);
        if (k == 0)
            throw Error(err::CannotUnloadDesignControl);
        // Taken out first: whatever runs while the control goes cannot reach it any more.
        std::unique_ptr<T> gone = take(k);
        --count_;
    }

    IndexedMouseHandler onMouseDown;
    IndexedMouseHandler onMouseMove;
    IndexedMouseHandler onMouseUp;

private:
    void wire(T& element, std::int32_t k) {
        element.onMouseDown = [this, k](const MouseArgs& a) {
            if (IndexedMouseHandler h = onMouseDown)
                h(k, a);
        };
        element.onMouseMove = [this, k](const MouseArgs& a) {
            if (IndexedMouseHandler h = onMouseMove)
                h(k, a);
        };
        element.onMouseUp = [this, k](const MouseArgs& a) {
            if (IndexedMouseHandler h = onMouseUp)
                h(k, a);
        };
    }

    // Elements are reached by their index in constant time, however many there are: those
    // numbered from 0 up lie in a vector whose last slot always holds one; an index far beyond
    // them (more than twice as many slots, and a thousand more) is kept apart, so that a stray
    // big index costs no vector of its size.
    static constexpr std::size_t SparseGap = 1024;

    T* find(std::int32_t k) const {
        if (k < 0)
            return nullptr;
        if (static_cast<std::size_t>(k) < dense_.size())
            return dense_[static_cast<std::size_t>(k)].get();
        const auto it = sparse_.find(k);
        return it == sparse_.end() ? nullptr : it->second.get();
    }

    void store(std::int32_t k, std::unique_ptr<T> element) {
        const auto slot = static_cast<std::size_t>(k);
        if (slot < dense_.size()) {
            dense_[slot] = std::move(element);
            return;
        }
        if (slot > 2 * dense_.size() + SparseGap) {
            sparse_.emplace(k, std::move(element));
            return;
        }
        dense_.resize(slot + 1);
        dense_[slot] = std::move(element);
        // Those kept apart that the vector now reaches move into it.
        while (!sparse_.empty() &&
               static_cast<std::size_t>(sparse_.begin()->first) < dense_.size()) {
            dense_[static_cast<std::size_t>(sparse_.begin()->first)] =
                std::move(sparse_.begin()->second);
            sparse_.erase(sparse_.begin());
        }
    }

    std::unique_ptr<T> take(std::int32_t k) {
        const auto slot = static_cast<std::size_t>(k);
        if (slot >= dense_.size()) {
            const auto it = sparse_.find(k);
            std::unique_ptr<T> gone = std::move(it->second);
            sparse_.erase(it);
            return gone;
        }
        std::unique_ptr<T> gone = std::move(dense_[slot]);
        // The vector ends at its last element: each empty slot is given up once.
        while (!dense_.empty() && !dense_.back())
            dense_.pop_back();
        return gone;
    }

    std::vector<std::unique_ptr<T>> dense_;
    std::map<std::int32_t, std::unique_ptr<T>> sparse_;
    std::int32_t count_ = 0;
};

} // namespace platform
