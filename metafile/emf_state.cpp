// The records of enhanced metafiles that change the device context: its modes and colours,
// the saved states, the mapping and the clip.
#include "metafile/emf_records.h"

namespace platform::metafile::emf {

// The modes and colours of the device context, and its saved states.
bool playState(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    // The result tells whether the type belongs to this group, not whether its operands could be
    // read, so a short record still returns true. Operands start at byte 8, after the two 32-bit
    // words for type and size.
    switch (type) {
    case SetBkMode:
        dev.dc().bkMode = int(r.u32(8));
        break;
    case SetPolyFillMode:
        dev.dc().polyFillMode = int(r.u32(8));
        break;
    case SetRop2:
        dev.dc().rop2 = int(r.u32(8));
        break;
    case SetTextAlign:
        dev.dc().textAlign = r.u32(8);
        break;
    case SetTextColor:
        dev.dc().textColor = colorRef(r, 8);
        break;
    case SetBkColor:
        dev.dc().bkColor = colorRef(r, 8);
        break;
    case SetArcDirection:
        dev.dc().arcDirection = int(r.u32(8));
        break;
    case SetMiterLimit:
        dev.dc().miterLimit = r.u32(8);
        break;
    case SaveDc:
        dev.save();
        break;
    case RestoreDc:
        // Read as signed because GDI takes a negative number here as relative: -1 is the state
        // saved last.
        dev.restore(r.i32(8));
        break;
    default:
        return false;
    }
    return true;
}

// The mapping mode, the window, the viewport and the world transform.
bool playMapping(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case SetMapMode:
        dev.setMapMode(int(r.u32(8)));
        break;
    case SetWindowExtEx:
        dev.setWindowExt(pointL(r, 8));
        break;
    case SetWindowOrgEx:
        dev.setWindowOrg(pointL(r, 8));
        break;
    case SetViewportExtEx:
        dev.setViewportExt(pointL(r, 8));
        break;
    case SetViewportOrgEx:
        dev.setViewportOrg(pointL(r, 8));
        break;
    case ScaleViewportExtEx:
    case ScaleWindowExtEx: {
        const double xNum = r.i32(8), xDenom = r.i32(12), yNum = r.i32(16), yDenom = r.i32(20);
        // The four reads are tested together, before any factor reaches the device, so a truncated
        // record leaves both extents as they were.
        if (!r.ok())
            break;
        if (type == ScaleWindowExtEx)
            dev.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            dev.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case SetWorldTransform: {
        const QTransform t = xform(r, 8);
        if (r.ok())
            dev.setWorldTransform(t);
        break;
    }
    case ModifyWorldTransform: {
        const QTransform t = xform(r, 8);
        // The mode follows the matrix: six 4-byte floats from byte 8 end at byte 32.
        const int mode = int(r.u32(32));
        if (r.ok())
            dev.modifyWorldTransform(t, mode);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The clip: rectangles, regions and the path.
bool playClipping(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case OffsetClipRgn:
        dev.offsetClip(pointL(r, 8));
        break;
    case ExcludeClipRect:
        dev.excludeClipRect(rectL(r, 8));
        break;
    case IntersectClipRect:
        dev.intersectClipRect(rectL(r, 8));
        break;
    case ExtSelectClipRgn: {
        const std::size_t cb = r.u32(8);
        const int mode = int(r.u32(12));
        if (!r.ok())
            break;
        // The region data has a header of 32 bytes, so a smaller size holds no region and is not
        // parsed. Both that case and a region that readRegion refuses reach the device as a null
        // pointer, together with the mode.
        const std::optional<Region> rgn = cb >= 32 ? readRegion(r, 16, cb) : std::nullopt;
        // The pointer refers to the local rgn, which is gone when this case ends.
        dev.selectClipRegion(rgn ? &*rgn : nullptr, mode);
        break;
    }
    case SelectClipPath:
        dev.selectClipPath(int(r.u32(8)));
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::emf
