// The records of 16-bit metafiles that change the device context: its modes and colours, the
// saved states, the mapping and the clip.
#include "metafile/wmf_records.h"

namespace platform::metafile::wmf {

// The modes and colours of the device context, and its saved states.
bool playState(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case SaveDc:
        dev.save();
        break;
    case RestoreDc:
        // Read signed, so a stored 0xFFFF reaches the device as -1, not as 65535.
        dev.restore(r.i16(p));
        break;
    case SetBkMode:
        dev.dc().bkMode = r.u16(p);
        break;
    case SetRop2:
        dev.dc().rop2 = r.u16(p);
        break;
    case SetPolyFillMode:
        dev.dc().polyFillMode = r.u16(p);
        break;
    case SetTextCharExtra:
        // Signed as well: the extra space may be negative and draw the characters closer together.
        dev.dc().charExtra = r.i16(p);
        break;
    case SetTextAlign:
        dev.dc().textAlign = r.u16(p);
        break;
    case SetBkColor:
        dev.dc().bkColor = colorRef(r, p);
        break;
    case SetTextColor:
        dev.dc().textColor = colorRef(r, p);
        break;
    default:
        // False sends dispatch on to the next family; true below ends its search, even when a
        // parameter could not be read.
        return false;
    }
    return true;
}

// The mapping mode, the window and the viewport.
bool playMapping(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case SetMapMode:
        dev.setMapMode(r.u16(p));
        break;
    case SetWindowOrg:
        dev.setWindowOrg(pointYX(r, p));
        break;
    case SetWindowExt:
        dev.setWindowExt(pointYX(r, p));
        break;
    case SetViewportOrg:
        dev.setViewportOrg(pointYX(r, p));
        break;
    case SetViewportExt:
        dev.setViewportExt(pointYX(r, p));
        break;
    case OffsetWindowOrg:
        dev.offsetWindowOrg(pointYX(r, p));
        break;
    case OffsetViewportOrg:
        dev.offsetViewportOrg(pointYX(r, p));
        break;
    case ScaleWindowExt:
    case ScaleViewportExt: {
        // Both records store four signed words, y before x and each denominator before its
        // numerator: 2, 1, 4, 3 scales y by 1/2 and x by 3/4.
        const double yDenom = r.i16(p);
        const double yNum = r.i16(p + 2);
        const double xDenom = r.i16(p + 4);
        const double xNum = r.i16(p + 6);
        // A record too short for all four words leaves the extents alone, yet still counts as
        // played.
        if (!r.ok())
            break;
        if (function == ScaleWindowExt)
            dev.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            dev.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The clip: rectangles and regions.
bool playClipping(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case SelectClipRegion: {
        const Region* rgn = regionObject(dev, r.u16(p));
        // An empty slot and one that holds a pen or a brush both end here, and the device is given
        // no region.
        if (!rgn) {
            dev.selectClipRegion(nullptr, gdi::RgnCopy);
        } else {
            // The table keeps the region in logical units, and the mapping in force at this moment
            // places it. Selecting the same region again after a window change can therefore give
            // another clip.
            Region device{dev.toDevice().map(rgn->path)};
            dev.selectClipRegion(&device, gdi::RgnCopy);
        }
        break;
    }
    // Unlike the region above, the offset and the rectangles below are handed over as read, with
    // no mapping here.
    case OffsetClipRgn:
        dev.offsetClip(pointYX(r, p));
        break;
    case ExcludeClipRect:
        // The words 50, 80, 10, 20 become left 20, top 10, right 80, bottom 50; reversed edges are
        // not swapped.
        dev.excludeClipRect(rectBRTL(r, p));
        break;
    case IntersectClipRect:
        dev.intersectClipRect(rectBRTL(r, p));
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::wmf
