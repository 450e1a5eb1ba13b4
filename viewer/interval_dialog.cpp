#include "viewer/interval_dialog.h"

#include "app/foto.h"
#include "platform/controls/dialogs.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"

#include <optional>

namespace vistolo {

const char* const IntervalPrompt =
    "Immettere i Secondi di intervallo\r\nquesti sono gli ultimi immessi";

void Tempodiripetizione_Click() {
    Foto& f = FOTO();
    // The box proposes the interval in whole seconds, ties to even: 1500 ms and 2500 ms both
    // propose 2, and 500 ms or less proposes 0, which is not accepted.
    const std::int32_t before = f.Intervallo;
    const QString proposal = platform::signBlank(platform::toInt32(before / 1000.0));
    for (;;) {
        // No title of its own: the box shows the application's.
        const QString answer =
            platform::inputBox(QString::fromUtf8(IntervalPrompt), QString(), proposal);
        // Cancel gives the empty text, as an emptied field does: the interval stays as it was,
        // in milliseconds.
        if (answer.isEmpty()) {
            f.Intervallo = before;
            return;
        }
        const double seconds = platform::leadingNumber(answer);
        if (seconds > 0) {
            // An answer beyond the 32-bit interval (more than 24 days) is asked again.
            const std::optional<std::int32_t> milliseconds = platform::guarded::valueOr(
                [&] { return std::optional(platform::toInt32(seconds * 1000)); },
                std::optional<std::int32_t>());
            if (milliseconds) {
                f.Intervallo = *milliseconds;
                return;
            }
        }
    }
}

} // namespace vistolo
