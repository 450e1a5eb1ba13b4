#pragma once

// The slideshow: the pictures of the folder one after another in the viewer, from the one whose
// thumbnail was right-clicked, one an interval, back to the first after the last, until the
// viewer closes.
namespace vistolo {

/// The popup menu's "Ripetizione": runs the show from FotoCorrente and returns when it has
/// ended. A second start while a show runs does not start another: the running show goes on
/// from the newly chosen picture. Unguarded.
void Ripetizione_Click();

/// Whether a show is running (its loop is on the stack).
bool slideshowRunning();

/// The main window closes: a running show ends, and the program with it (exit code 0); without a
/// show nothing happens here.
void Slideshow_MainWindowClosed();

} // namespace vistolo
