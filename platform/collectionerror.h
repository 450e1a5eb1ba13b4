#pragma once

#include "platform/error.h"

namespace platform {

// Errors of the common controls' collections (the image list, the tree's nodes) that the core list
// of error numbers does not name.
namespace collection {
/// An index outside the collection. The common controls raise this rather than the generic
/// "invalid property value" (380), and so do we.
constexpr int IndexOutOfBounds = 35600;
/// A handle that refers to no object (a null node).
constexpr int ObjectNotSet = 91;

inline Error indexOutOfBounds() {
    return Error(IndexOutOfBounds, QStringLiteral("Index out of bounds"));
}
inline Error objectNotSet() {
    return Error(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
}
} // namespace collection

} // namespace platform
