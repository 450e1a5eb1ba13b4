#pragma once

namespace program {

/// Starts the program: the toolkit, then the main window FOTO with its events wired, whose Load
/// does the rest.
int run(int argc, char** argv);

} // namespace program
