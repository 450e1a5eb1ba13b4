#pragma once

#include "platform/controls/control.h"
#include "platform/core/error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {

/// A control array: element 0 exists from the design; loading element k makes a hidden copy of
/// element 0 (size, settings, no picture); unloading removes it. Loading an existing element, or
/// reaching or unloading a missing one, fails. The array's mouse handlers get the element's index.
template <typename T> class ControlArray {
public:
    using IndexedMouseHandler = std::function<void(std::int32_t index, const MouseArgs&)>;

    explicit ControlArray(std::unique_ptr<T> element0) {
        wire(*element0, 0);
        elements_.emplace(0, std::move(element0));
    }

    /// Element k; error 340 when it does not exist.
    T& operator()(std::int32_t k) const {
        // A procedure reaches the same element many times in a row: the last one found is kept.
        if (last_ && lastIndex_ == k)
            return *last_;
        const auto it = elements_.find(k);
        if (it == elements_.end())
            throw Error(err::ElementDoesNotExist);
        lastIndex_ = k;
        last_ = it->second.get();
        return *last_;
    }
    bool exists(std::int32_t k) const {
        return (last_ && lastIndex_ == k) || elements_.count(k) != 0;
    }
    std::int32_t count() const { return static_cast<std::int32_t>(elements_.size()); }
    std::int32_t ubound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }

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
        elements_.emplace(k, std::move(copy));
    }

    /// Unloads element k: error 340 when it does not exist; element 0 stays (error 362).
    void unload(std::int32_t k) {
        const auto it = elements_.find(k);
        if (it == elements_.end())
            throw Error(err::ElementDoesNotExist);
        if (k == 0)
            throw Error(err::CannotUnloadDesignControl);
        // Taken out first: whatever runs while the control goes cannot reach it any more.
        std::unique_ptr<T> gone = std::move(it->second);
        elements_.erase(it);
        if (lastIndex_ == k)
            last_ = nullptr;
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

    std::map<std::int32_t, std::unique_ptr<T>> elements_;
    mutable std::int32_t lastIndex_ = 0;
    mutable T* last_ = nullptr;
};

} // namespace platform
