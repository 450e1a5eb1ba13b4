/*
 * Runs a handler so that no exception leaves it: a failure is shown in an error box before
 * endProgram(1).
 */
#include "platform/dispatch.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/runtime.h"

#include <new>

namespace platform {

void dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
        // Only a handler that returned normally leaves here; every catch falls through.
        return;
    } catch (const Error& e) {
        dialogs().errorBox(e);
    } catch (const std::bad_alloc&) {
        dialogs().errorBox(Error(7, QStringLiteral("Out of memory")));
    } catch (const std::exception& e) {
        dialogs().errorBox(Error(51, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        dialogs().errorBox(Error(51, QStringLiteral("Internal error")));
    }
    endProgram(1);
}

} // namespace platform
