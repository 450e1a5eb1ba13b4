#include "program/startup.h"

#include "app/foto.h"
#include "platform/accessibility/accessibility.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/dispatch.h"
#include "platform/controls/screenprofile.h"
#include "platform/core/memory.h"
#include "platform/core/scheduler.h"
#include "platform/core/supervisor.h"
#include "platform/files/environment.h"
#include "program/commandline.h"
#include "program/foto_events.h"
#include "program/picture_first.h"
#include "program/toolkit_start.h"

#include <QApplication>
#include <QFontMetrics>

#include <memory>
#include <optional>

namespace program {

int run(int argc, char** argv) {
    platform::giveBigBlocksBack();
    // Before Qt reads the environment: without a session bus or a runtime folder, Qt and its
    // libraries would start a bus and make folders.
    platform::prepareSessionEnvironment();
    const CommandLine early = parseCommandLine(argc, argv);
    // --help and --version are answered before the toolkit starts: they need no display.
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerCommandLine(early);
    // Before the toolkit and any thread: the process the user started can then end at once on
    // Esc even while a read is stuck in the kernel.
    platform::superviseProgram();
    choosePlatformOrder();
    auto starting = std::make_optional<ToolkitStart>(early);
    QApplication application(argc, argv);
    // The font system reads its configuration and finds the design font's stand-in on a worker
    // (fonts may be used on any thread), while the windows are made: the main window, which
    // sets that font on its controls, then finds it ready. On the read lane, whose threads are
    // free at the start (a decode's pieces may take every decode thread), for it reads files.
    platform::Scheduler::program().post(platform::Lane::Read, platform::Priority::InSight,
                                        [] { (void)QFontMetrics(vistolo::designFont()).height(); });
    starting.reset();
    // Read again without the toolkit's own options, which it has taken out.
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.action != CommandLine::Action::Start)
        return answerCommandLine(line);
    QApplication::setApplicationName(QStringLiteral("Vistolo"));
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    platform::accessibility::install();
    // Making the window reads its images from the data folder: a failure there (the
    // data missing) shows the error box and ends with code 1, as a failure of Load does.
    // The pictures come in the colours of the screen the program starts on.
    platform::useScreenProfileOf(nullptr);
    std::unique_ptr<vistolo::Foto> foto;
    // A picture named is read at once, while the window is made: the viewer opens on it first.
    if (!line.path.isEmpty())
        beginPictureFirst(line.path);
    platform::dispatch([&] {
        foto = std::make_unique<vistolo::Foto>();
        connectFoto(*foto);
        foto->show();
    });
    if (!line.path.isEmpty())
        platform::dispatch([&] { openFromCommandLine(line.path); });
    // The program ends when its last window closes, or at once on Esc, never waiting for a read
    // that is stuck.
    return platform::endBackgroundWork(QApplication::exec());
}

} // namespace program
