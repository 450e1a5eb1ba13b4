#include "app/startup.h"

#include "app/foto.h"
#include "app/title.h"
#include "platform/dialogs.h"

#include <QApplication>

namespace app {

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistolo"));
    platform::setApplicationTitle(QStringLiteral("Vistolo"));
    vistolo::Foto foto;
    foto.show();
    // The program ends when its last window closes, or at once on Esc.
    return QApplication::exec();
}

} // namespace app
