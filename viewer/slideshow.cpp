#include "viewer/slideshow.h"

#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/controls/runtime.h"
#include "viewer/zoom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace vistolo {

namespace {

bool running = false;
// A start chosen while the show runs: the picture it goes on from, 0 for none.
std::int32_t restartAt = 0;
const ModuleState slideshowState([] {
    running = false;
    restartAt = 0;
});

// Waits the interval while the windows go on painting and answering: the event loop runs until
// the time is up, or until stop() says the wait is of no more use. The thread never sleeps
// blindly, so a click or a close is handled at once.
void waitRunningEvents(std::int32_t milliseconds, const std::function<bool()>& stop) {
    QElapsedTimer clock;
    clock.start();
    QTimer alarm;
    alarm.setSingleShot(true);
    alarm.setTimerType(Qt::PreciseTimer);
    QObject::connect(&alarm, &QTimer::timeout, [] {});
    while (!stop()) {
        const qint64 left = qint64(milliseconds) - clock.elapsed();
        if (left <= 0)
            return;
        // The alarm wakes the loop when nothing else does.
        alarm.start(int(std::min<qint64>(left, 1 << 30)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // An expansion of the tree made meanwhile loads now, not after the show.
        folderRequests().yield();
    }
}

// The picture the show displays after index: the next, or the first after the last.
std::int32_t following(std::int32_t index) {
    const std::int32_t n = FOTO().File1.listCount();
    return index >= n ? 1 : index + 1;
}

// The show from picture start, until a stop request, the viewer's going, or a new folder.
void runShow(std::int32_t start) {
    Foto& f = FOTO();
    std::int32_t counter = start;
    FotoCorrente = start;
    // No stop request is left from before: a new show never ends at its first pass.
    Interrompi = platform::False;
    InRipetizione = platform::True;
    // A closed viewer loads and shows the start picture at once; an open one comes forward.
    ZOOM().show();
    const std::int32_t bound = f.File1.listCount();
    const std::uint64_t fills = SheetFills;
    running = true;
    restartAt = 0;
    struct Running {
        ~Running() {
            running = false;
            restartAt = 0;
        }
    } guard;

    // The show ends by a stop request (the viewer closed), by the viewer gone some other way, or
    // by a new folder on the sheet: its pictures are not the show's any more.
    // A folder click waiting its turn ends the show, as a new folder on the sheet does.
    const auto folderChanged = [&] { return SheetFills != fills || folderRequests().overtaken(); };
    const auto stopRequested = [&] {
        return Interrompi != platform::False || !ZOOM().isLoaded() || folderChanged();
    };
    const auto end = [&] {
        Interrompi = platform::False;
        if (folderChanged() || !ZOOM().isLoaded())
            InRipetizione = platform::False;
    };

    // After events ran: the show ends (never displaying into a closed viewer), goes on from a
    // newly chosen picture, or goes on.
    enum class Next { End, Restart, Continue };
    const auto afterEvents = [&] {
        if (stopRequested()) {
            end();
            return Next::End;
        }
        if (restartAt != 0) {
            counter = restartAt;
            restartAt = 0;
            return Next::Restart;
        }
        return Next::Continue;
    };

    while (counter <= bound) {
        // The picture after this wait is decoded during it, so it appears on time.
        ZOOM().decodeAheadOf(counter);
        // FotoCorrente stays the picture on the screen through the wait, so that a click in the
        // viewer meanwhile steps from what the user sees, as one in the yield after a display
        // does: a left click shows the next picture at once, a right click the one before.
        waitRunningEvents(f.Intervallo, [&] { return stopRequested() || restartAt != 0; });
        Next next = afterEvents();
        if (next == Next::End)
            return;
        if (next == Next::Restart)
            continue;
        // Whatever a click showed during the wait, the show displays its own counter's picture.
        FotoCorrente = counter;
        ZOOM().Visualizza();
        // Clicks and keys in either window, the viewer's closing, the new picture's painting.
        folderRequests().yield();
        next = afterEvents();
        if (next == Next::End)
            return;
        if (next == Next::Restart)
            continue;
        counter = following(counter);
    }
}

} // namespace

bool slideshowRunning() {
    return running;
}

void Ripetizione_Click() {
    if (running) {
        // The show that runs takes the new start at once; a second loop inside the first would
        // outlive the viewer's stop request.
        restartAt = FotoCorrente;
        InRipetizione = platform::True;
        ZOOM().show();
        return;
    }
    // A show chosen while a folder is being filled starts once the fill has ended: it runs over
    // the whole folder, and the fill is not held up beneath it.
    folderRequests().request(RequestLoop::Kind::Later, [start = FotoCorrente] { runShow(start); });
}

void Slideshow_MainWindowClosed() {
    if (running)
        platform::endProgram(0);
}

} // namespace vistolo
