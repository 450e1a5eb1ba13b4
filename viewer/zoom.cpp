#include "viewer/zoom.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/controls/runtime.h"
#include "platform/controls/screenprofile.h"
#include "platform/core/guard.h"
#include "platform/core/twips.h"
#include "viewer/look_ahead.h"
#include "viewer/viewer_title.h"

#include <algorithm>
#include <memory>

namespace vistolo {

using platform::guarded::step;

namespace {

std::unique_ptr<Zoom> viewer;

// Steps the same way less than this apart make a fast pace: ten clicks a second or more, or
// each click as soon as the picture shows; two a second is calm.
constexpr qint64 FastStepMs = 300;

} // namespace

Zoom& ZOOM() {
    if (!viewer)
        viewer = std::make_unique<Zoom>();
    return *viewer;
}

void releaseZoom() {
    viewer.reset();
}

void requestSlideshowStop() {
    if (InRipetizione != platform::False) {
        InRipetizione = platform::False;
        Interrompi = platform::True;
    }
}

Zoom::Zoom()
    : Form(QStringLiteral("ZOOM"))
    , Image1(QStringLiteral("Image1"), *this) {
    setCaption(QStringLiteral(" Zoom"));
    setKeyPreview(platform::True);
    // The main window's icon, when there is one to take it from.
    setIcon(platform::guarded::valueOr([] { return FOTO().icon(); }, QIcon()));
    setFixedDialogFrame();
    setClientSize(10935, 8370);
    centreOnScreen();

    Image1.move(60, 90, 10845, 8565);
    Image1.setBorderSingle(platform::False);
    Image1.setStretch(platform::False);
    Image1.setVisible(platform::True);
    Image1.onMouseUp = [this](const platform::MouseArgs& a) { Image1_MouseUp(a); };
}

void Zoom::Form_Load() {
    // Loaded afresh each time: the design's caption until the first title.
    setCaption(QStringLiteral(" Zoom"));
    // The screen that holds the main window, whichever of several it is.
    const Foto& f = FOTO();
    const float screenW = platform::screenWidth(f);
    const float screenH = platform::screenHeight(f);
    setWidth(static_cast<float>(double(screenW) * 0.99));
    setHeight(static_cast<float>(double(screenH) * 0.99));
    // The window may have been given another size than asked.
    const float w = width();
    const float h = height();
    if (platform::screenPlaceKnown(f)) {
        setLeft(platform::screenLeft(f) + (screenW - w) / 2);
        setTop(platform::screenTop(f) + (screenH - h) / 2);
    } else {
        // Only the compositor knows where the area it keeps for windows lies: it puts the window
        // there, which a place worked out on the whole screen could leave under a panel.
        leavePlaceToSystem();
    }
    // The pictures in the colours of that screen, as the desktop announces them now.
    platform::useScreenProfileOf(f.widget());
    direction_ = 1;
    fast_ = false;
    intervalMs_ = 0;
    sinceStep_.invalidate();
    Visualizza();
}

platform::Image::Placement Zoom::centred(const platform::PictureRef& picture) const {
    // The picture's own size as the image control takes it (stretch off, no border).
    const QSize n = picture ? picture->naturalPixels() : QSize();
    const float w = platform::pixelsToTwips(n.width());
    const float h = platform::pixelsToTwips(n.height());
    return {picture, (scaleWidth() - w) / 2, (scaleHeight() - h) / 2};
}

void Zoom::Visualizza() {
    if (beforeSheet_ && FotoCorrente == beforeSheet_->index && !FOTO().Foto1.exists(FotoCorrente)) {
        step([&] { Image1.setPicture(beforeSheet_->picture); });
        step([&] { setCaption(beforeSheet_->title); });
        centreImage();
        return;
    }
    step([&] { Image1.setPicture(FOTO().Foto1(FotoCorrente).picture()); });
    step([&] {
        setCaption(
            viewerTitle(FotoCorrente, PercorsoCorrente, FOTO().Label1(FotoCorrente).caption()));
    });
    centreImage();
    step([&] { decodeNeighboursAhead(); });
}

void Zoom::centreImage() {
    // Centred in the client area, where the control lies (not on the outer size, which would
    // put it a frame and half a title bar off the middle).
    step([&] { Image1.setLeft((scaleWidth() - Image1.width()) / 2); });
    step([&] { Image1.setTop((scaleHeight() - Image1.height()) / 2); });
}

void Zoom::showBeforeSheet(BeforeSheet picture) {
    FotoCorrente = picture.index;
    beforeSheet_ = std::move(picture);
    show();
}

void Zoom::sheetReady(std::int32_t index) {
    if (!beforeSheet_)
        return;
    const BeforeSheet shown = std::move(*beforeSheet_);
    beforeSheet_.reset();
    // The sheet does not show the picture (another folder was clicked meanwhile): what is on
    // the screen stays.
    if (!isLoaded() || index <= 0)
        return;
    if (FotoCorrente != shown.index || index != shown.index) {
        // A step was taken meanwhile, or the sheet has the picture elsewhere: its thumbnail's.
        if (FotoCorrente == shown.index)
            FotoCorrente = index;
        Visualizza();
        return;
    }
    // The same file, shown already: its part is not decoded again. The title is the thumbnail's.
    step([&] {
        setCaption(viewerTitle(FotoCorrente, PercorsoCorrente, FOTO().Label1(index).caption()));
    });
    step([&] { decodeNeighboursAhead(); });
}

void Zoom::decodeNeighboursAhead() {
    const Foto& f = FOTO();
    const std::int32_t k = FotoCorrente;
    // A part is the window's area at most.
    const QWidget* w = widget();
    const qreal dpr = w->devicePixelRatioF();
    const qint64 partBytes = qint64(qRound(w->width() * dpr)) * qRound(w->height() * dpr) * 4;
    const LookAheadPace pace =
        fixedPace.value_or(LookAheadPace{Image1.naturalDecodeMs(), intervalMs_});
    const int forward = picturesAhead(pace.decodeMs, pace.intervalMs, fast_, partBytes);
    std::vector<std::int32_t> order;
    if (fast_) {
        for (int n = 1; n <= forward; ++n)
            order.push_back(k + n * direction_);
    } else {
        order = {k + direction_, k - direction_};
        for (int n = 2; n <= forward; ++n)
            order.push_back(k + n * direction_);
    }
    const auto exists = [&](std::int32_t i) { return i >= 1 && f.Foto1.exists(i); };
    const std::size_t wanted = order.size();
    order.erase(std::remove_if(order.begin(), order.end(), [&](auto i) { return !exists(i); }),
                order.end());
    // At an end of the folder the way back is all that can come next: the places left go to
    // the pictures behind, the nearest first.
    for (std::int32_t n = 1; order.size() < wanted && exists(k - n * direction_); ++n)
        if (std::find(order.begin(), order.end(), k - n * direction_) == order.end())
            order.push_back(k - n * direction_);
    std::vector<platform::Image::Placement> ahead;
    for (const std::int32_t next : order)
        ahead.push_back(centred(f.Foto1(next).picture()));
    Image1.decodeAhead(ahead);
}

void Zoom::noteStep(int direction) {
    intervalMs_ = sinceStep_.isValid() ? double(sinceStep_.elapsed()) : 0;
    fast_ = direction == direction_ && sinceStep_.isValid() && intervalMs_ < FastStepMs;
    sinceStep_.start();
    direction_ = direction;
}

void Zoom::decodeAheadOf(std::int32_t index) {
    const Foto& f = FOTO();
    if (index >= 1 && f.Foto1.exists(index))
        Image1.decodeAhead({centred(f.Foto1(index).picture())});
}

void Zoom::stepOnClick(const platform::MouseArgs& args) {
    using platform::mouse::Left;
    using platform::mouse::Right;
    if (args.button == Left) {
        FotoCorrente = FotoCorrente + 1;
        // Before the sheet, File1 does not list the folder yet: the picture's folder counts.
        const std::int32_t n = beforeSheet_ ? beforeSheet_->count : FOTO().File1.listCount();
        if (FotoCorrente > n)
            FotoCorrente = n;
        noteStep(1);
        Visualizza();
    }
    if (args.button == Right) {
        FotoCorrente = FotoCorrente - 1;
        if (FotoCorrente < 0)
            FotoCorrente = 0;
        noteStep(-1);
        Visualizza();
    }
    if (args.button == Left && args.shift == platform::mouse::Shift)
        unload();
}

void Zoom::Form_MouseUp(const platform::MouseArgs& args) {
    stepOnClick(args);
}

void Zoom::Image1_MouseUp(const platform::MouseArgs& args) {
    stepOnClick(args);
}

void Zoom::Form_KeyUp(int keyCode, int shift) {
    (void)shift;
    if (keyCode != platform::key::Escape)
        return;
    requestSlideshowStop();
    unload();
}

void Zoom::Form_Unload() {
    requestSlideshowStop();
    // Opened again, the viewer shows the sheet's pictures.
    beforeSheet_.reset();
    // A closed viewer holds no picture, nor any decoded part of one.
    Image1.setPicture(nullptr);
}

} // namespace vistolo
