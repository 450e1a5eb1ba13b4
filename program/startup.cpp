#include "program/startup.h"

#include "app/foto.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "program/foto_events.h"

#include <QApplication>

namespace program {

int run(int argc, char** argv) {
    // Before Qt reads the environment: without a session bus or a runtime folder, Qt and its
    // libraries would start a bus and make folders.
    platform::prepareSessionEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistolo"));
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    vistolo::Foto foto;
    connectFoto(foto);
    foto.show();
    // The program ends when its last window closes, or at once on Esc.
    return QApplication::exec();
}

} // namespace program
