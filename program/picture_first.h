#pragma once

#include <QByteArray>

namespace program {

/// A picture named on the command line (`vistolo PICTURE`, what a file manager's "Open with"
/// runs) is shown first: the viewer opens on it as soon as the main window is up, decoded by the
/// viewer's own part decode, and the tree, its opening down to the folder and the sheet follow.
///
/// Starts reading what the viewer needs of path, on the read lane: where it lies in the drives,
/// the picture's header, and its folder's files (for its number in the title and the steps). A
/// path that is no picture file of a drive is left to openFromCommandLine. GUI thread; once.
void beginPictureFirst(const QByteArray& path);

/// Called by the main window's Load once the window has painted: waits, with events running,
/// for the reads begun, opens the viewer on the picture, and returns once its part is on the
/// screen (or failed for good), or the viewer was closed. Nothing without a picture begun, or when
/// it does not load. Each step guarded.
void showPictureFirst();

/// Whether the viewer was opened by showPictureFirst.
bool pictureShownFirst();

} // namespace program
