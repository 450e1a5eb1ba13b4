#pragma once

#include "platform/controls/form.h"
#include "platform/controls/image.h"

#include <QElapsedTimer>

#include <cstdint>

namespace vistolo {

/// The viewer: one picture of the folder at its natural size, centred in a window of 99 % of the
/// screen, named in the title bar. It shows the picture object of thumbnail FotoCorrente of the
/// main window and never opens a file. Left and right clicks step forward and back, Esc, a
/// Shift and left click or the close button close it; its closing is a running slideshow's
/// stop request.
class Zoom final : public platform::Form {
public:
    Zoom();

    platform::Image Image1; ///< the picture, at its natural size, centred in the client area

    /// Shows picture FotoCorrente: its picture, its title and its place. Each step guarded: an
    /// index that names no thumbnail keeps the picture and title shown before.
    void Visualizza();

    /// Starts decoding picture index of the main window at its natural size, as Visualizza would
    /// place it, ahead of its display (the slideshow's next picture).
    void decodeAheadOf(std::int32_t index);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void Form_KeyUp(int keyCode, int shift) override;
    void Form_MouseUp(const platform::MouseArgs& args) override;

private:
    void Image1_MouseUp(const platform::MouseArgs& args);
    /// The click on the window or on the picture alike: steps, then closes on Shift and left.
    void stepOnClick(const platform::MouseArgs& args);
    /// Starts the decodes of the pictures it is likely to show next, each placed as Visualizza
    /// would: at a calm pace those on either side of the one shown and the next two in the
    /// direction of travel; while the clicks come fast one way, the next four that way, as many as
    /// decode side by side, and none behind. Near an end of the folder the places left go to the
    /// pictures behind.
    void decodeNeighboursAhead();
    /// Takes in a step of the user's in a direction: its pace and its way.
    void noteStep(int direction);
    /// Where the picture's top-left corner goes so that it is centred in the client area.
    platform::Image::Placement centred(const platform::PictureRef& picture) const;

    int direction_ = 1; ///< +1 after a step forward, -1 after a step back
    bool fast_ = false; ///< the last step came soon after one the same way
    QElapsedTimer sinceStep_;
};

/// The viewer of the running program, made on first use; it lives until releaseZoom().
Zoom& ZOOM();
/// Destroys the viewer (with the main window it belongs to); the next ZOOM() makes a new one.
void releaseZoom();

/// The viewer's side of the slideshow's stop protocol, sent however it closes: a slideshow that
/// runs (InRipetizione set) is asked to stop (InRipetizione cleared, Interrompi set).
void requestSlideshowStop();

} // namespace vistolo
