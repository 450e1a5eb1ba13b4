#pragma once

#include <QtGlobal>

#include <cstdint>

namespace vistolo {

/// The most bytes of display images that the thumbnails of a folder keep at once: some 5,000
/// thumbnails of photos, 40 screens of a 1920 x 1080 window, so that a folder of 100,000 fills
/// within 400 MB beside what each thumbnail costs without its pixels (about 2 KB). Past it, those
/// farthest from the viewport give their pixels back (each keeps its picture object, which the
/// viewer shows) and decode them again on the worker pool when they come near the viewport.
constexpr qint64 DisplayImageBudget = qint64(128) << 20;

/// The display images of the sheet's thumbnails, kept within the budget. Runs on the GUI thread.
namespace thumbnailpixels {

/// A fill starts: the thumbnails before it are gone, and so are the decodes asked for them.
void reset();
/// Thumbnail k holds its picture in its place: its pixels count, and past the budget those
/// farthest from the viewport give theirs back.
void placed(std::int32_t k);
/// The sheet moved in the viewport (a scroll, a re-flow): the thumbnails near the viewport whose
/// pixels were given back decode them again, the visible ones first, then those a viewport below
/// and above; each is drawn again when its pixels are back.
void viewportMoved();

/// The bytes of display images that the thumbnails hold, as counted.
qint64 held();
/// How many thumbnails wait for their pixels to be decoded again.
int restoring();
/// How many thumbnails placed with a stand-in (a camera's thumbnail) wait for their own picture.
int replacing();
/// Sets the budget (tests, the benchmark); DisplayImageBudget until then.
void setBudget(qint64 bytes);

} // namespace thumbnailpixels

} // namespace vistolo
