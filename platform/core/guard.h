#pragma once

#include "platform/core/error.h"

#include <optional>
#include <utility>

// Guarded procedures run every statement as a step of its own: a failing step is abandoned and the
// procedure goes on with the next one. These helpers are the only place where the logic catches a
// platform failure.
namespace platform::guarded {

/// Runs one step; a failure is recorded as the last error and skipped. Returns whether it ran.
template <typename F> bool step(F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const Error& e) {
        setLastError(e);
        return false;
    }
}

/// The test of a conditional: a test that fails enters the branch, as if it held.
template <typename F> bool test(F&& condition) {
    try {
        return static_cast<bool>(std::forward<F>(condition)());
    } catch (const Error& e) {
        setLastError(e);
        return true;
    }
}

/// A value read in a guarded step, or the fallback when reading it fails.
template <typename F, typename T> auto valueOr(F&& f, T fallback) -> decltype(f()) {
    try {
        return std::forward<F>(f)();
    } catch (const Error& e) {
        setLastError(e);
        return fallback;
    }
}

/// Runs f as a step whose failure is handed back rather than recorded: work on a worker thread,
/// whose outcome another thread takes later. Nothing when f ran.
template <typename F> std::optional<Error> failureOf(F&& f) {
    try {
        std::forward<F>(f)();
        return std::nullopt;
    } catch (const Error& e) {
        return e;
    }
}

} // namespace platform::guarded
