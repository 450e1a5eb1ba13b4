#pragma once

// The program's main window for the tests that drive the whole program: made and wired as the
// program's start does, shown, and exposed on the test's screen.
#include "app/foto.h"
#include "app/globals.h"
#include "program/foto_events.h"
#include "tree/tree_state.h"

#include <QTest>

#include <memory>

namespace testing_support {

/// Makes the window into foto, wires its events, shows it and waits until it is exposed; false
/// when it never was.
inline bool showProgramWindow(std::unique_ptr<vistolo::Foto>& foto) {
    foto = std::make_unique<vistolo::Foto>();
    program::connectFoto(*foto);
    foto->show();
    return QTest::qWaitForWindowExposed(foto->widget());
}

/// The same after clearing what an earlier test left in the program's shared state.
inline bool startProgramWindow(std::unique_ptr<vistolo::Foto>& foto) {
    vistolo::resetSharedState();
    vistolo::resetTreeState();
    return showProgramWindow(foto);
}

} // namespace testing_support
