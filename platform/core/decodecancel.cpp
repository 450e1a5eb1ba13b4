#include "platform/core/decodecancel.h"

namespace platform::decodecancel {

namespace {

thread_local const std::atomic<bool>* current = nullptr;

} // namespace

Scope::Scope(const std::atomic<bool>& flag)
    : outer_(current) {
    current = &flag;
}

Scope::~Scope() {
    current = outer_;
}

bool requested() {
    return current && current->load(std::memory_order_relaxed);
}

} // namespace platform::decodecancel
