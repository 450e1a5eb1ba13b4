/*
 * Runs a handler and turns whatever it throws into one Error for the dialog service to show.
 */
#include "platform/controls/dispatch.h"

#include "platform/controls/dialogs.h"
#include "platform/controls/runtime.h"
#include "platform/core/error.h"

#include <new>

namespace platform {

void dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return;
    } catch (const Error& e) {
        dialogs().errorBox(e);
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, which would otherwise report it as
        // InternalError.
        dialogs().errorBox(Error(err::OutOfMemory));
    } catch (const std::exception& e) {
        dialogs().errorBox(Error(err::InternalError, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        dialogs().errorBox(Error(err::InternalError));
    }
    // Reached only after a failure; success has returned above.
    endProgram(1);
}

} // namespace platform
