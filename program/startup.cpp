#include "program/startup.h"

#include "app/foto.h"
#include "platform/accessibility/accessibility.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/dispatch.h"
#include "platform/core/memory.h"
#include "platform/files/environment.h"
#include "program/commandline.h"
#include "program/foto_events.h"

#include <QApplication>

namespace program {

int run(int argc, char** argv) {
    platform::giveBigBlocksBack();
    // Before Qt reads the environment: without a session bus or a runtime folder, Qt and its
    // libraries would start a bus and make folders.
    platform::prepareSessionEnvironment();
    // --help and --version are answered before the toolkit starts: they need no display.
    if (const CommandLine early = parseCommandLine(argc, argv);
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerCommandLine(early);
    QApplication application(argc, argv);
    // Read again without the toolkit's own options, which it has taken out.
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.action != CommandLine::Action::Start)
        return answerCommandLine(line);
    QApplication::setApplicationName(QStringLiteral("Vistolo"));
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    platform::accessibility::install();
    vistolo::Foto foto;
    connectFoto(foto);
    foto.show();
    if (!line.path.isEmpty())
        platform::dispatch([&] { openFromCommandLine(line.path); });
    // The program ends when its last window closes, or at once on Esc.
    return QApplication::exec();
}

} // namespace program
