#pragma once

namespace app {

/// Starts the program: the toolkit, then the main window FOTO, whose Load does the rest.
int run(int argc, char** argv);

} // namespace app
