#pragma once

#include "platform/core/error.h"

/// The number of the platform error that a call throws, or 0 when it throws none.
template <typename F> int errorOf(F&& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}
