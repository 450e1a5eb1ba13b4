#pragma once

#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "viewer/look_ahead.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <optional>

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

    /// A picture of the folder shown before the sheet holds its thumbnail: the one a file manager
    /// opens the program with. It is picture index of count, titled as its thumbnail will be.
    struct BeforeSheet {
        platform::PictureRef picture;
        std::int32_t index = 0;
        std::int32_t count = 0;
        QString title;
    };
    /// Opens the viewer on such a picture (FotoCorrente becomes its index). Until sheetReady(),
    /// Visualizza shows it while FotoCorrente is its index and its thumbnail does not exist, and
    /// the clicks step within its count; a step to a picture whose thumbnail is not there yet
    /// keeps the picture shown, as during any fill.
    void showBeforeSheet(BeforeSheet picture);
    /// The sheet holds the folder's thumbnails, the picture's being index (0: it holds none of
    /// it): from now on the viewer shows thumbnails only. The picture on the screen stays when it
    /// is still the current one; a step taken meanwhile shows its picture now. Nothing when the
    /// viewer was closed.
    void sheetReady(std::int32_t index);
    /// Whether the viewer shows a picture before the sheet (showBeforeSheet, not closed since).
    bool showsBeforeSheet() const { return beforeSheet_.has_value(); }

    /// When set, the decode time and interval the look-ahead is sized by instead of those
    /// measured (tests, whose figures must not depend on how fast the machine decodes).
    std::optional<LookAheadPace> fixedPace;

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
    /// would: at a calm pace those on either side of the one shown and the next ones in the
    /// direction of travel; while the clicks come fast one way, the next ones that way and none
    /// behind. How many lie ahead comes from the parts' decode time against the pace
    /// (picturesAhead). Near an end of the folder the places left go to the pictures behind.
    void decodeNeighboursAhead();
    /// Takes in a step of the user's in a direction: its pace and its way.
    void noteStep(int direction);
    /// Where the picture's top-left corner goes so that it is centred in the client area.
    platform::Image::Placement centred(const platform::PictureRef& picture) const;

    /// Places Image1 in the middle of the client area.
    void centreImage();

    std::optional<BeforeSheet> beforeSheet_;
    int direction_ = 1;     ///< +1 after a step forward, -1 after a step back
    bool fast_ = false;     ///< the last step came soon after one the same way
    double intervalMs_ = 0; ///< the time between the last two steps, 0 before a second one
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
