// The player of enhanced metafiles: the header, the run through the records (handing them to
// the EMF+ player where the file carries EMF+ records), and each record to its family.
#include "metafile/emf_player.h"

#include "metafile/emf_records.h"
#include "metafile/emfplus_player.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::metafile {

namespace {

using namespace emf;

constexpr std::uint32_t EmfSignature = 0x464D4520;     // " EMF"
constexpr std::uint32_t EmfPlusSignature = 0x2B464D45; // "EMF+"

// The families of records, each playing its own.
constexpr Family Families[] = {playLines,   playShapes,   playPaths,   playRegions, playState,
                               playMapping, playClipping, playObjects, playBitmaps, playText};

// Bitmap records (and comments, which draw nothing) keep a held blit waiting for its pair.
bool isBlit(std::uint32_t type) {
    return type == BitBlt || type == StretchBlt || type == StretchDiBits ||
           type == SetDiBitsToDevice || type == GdiComment;
}

class EmfPlayer {
public:
    EmfPlayer(ByteReader bytes, GdiDevice& device)
        : bytes_(bytes)
        , dev_(device) {
        const EmfPlusUse use = emfPlusUse(bytes);
        if (use != EmfPlusUse::None)
            plus_ = std::make_unique<EmfPlusPlayer>(device);
        dual_ = use == EmfPlusUse::Dual;
    }

    void play() {
        std::size_t at = 0;
        while (at + 8 <= bytes_.size() && dev_.budget().record()) {
            const std::uint32_t type = bytes_.u32(at);
            const std::uint32_t size = bytes_.u32(at + 4);
            // A record shorter than its own header, or longer than the file, ends the playback:
            // the first would loop for ever, the second reads what is not there.
            if (size < 8 || size > bytes_.size() - at)
                break;
            if (type == Eof)
                break;
            ByteReader record = bytes_.sub(at, size);
            // A dual file's EMF records repeat the EMF+ drawing, save where EMF+ hands over.
            if (dual_ && !handedOver_ && type != GdiComment) {
                at += size;
                continue;
            }
            if (!isBlit(type))
                dev_.flushBlits();
            dispatch(record, type);
            at += size;
        }
    }

private:
    void dispatch(ByteReader r, std::uint32_t type) {
        if (type == GdiComment) {
            comment(r);
            return;
        }
        for (const Family play : Families)
            if (play(r, type, dev_))
                return;
        // Records that do not change the picture, or that we do not play.
    }

    // EMF+ records draw when the file is played through them; other comments draw nothing.
    void comment(ByteReader& r) {
        const std::size_t length = r.u32(8);
        if (plus_ && r.u32(12) == EmfPlusSignature && r.ok() && length >= 4 &&
            length <= r.size() - 12) {
            dev_.flushBlits();
            handedOver_ = plus_->play(r.sub(16, length - 4));
        }
    }

    ByteReader bytes_;
    GdiDevice& dev_;
    std::unique_ptr<EmfPlusPlayer> plus_;
    bool dual_ = false;
    bool handedOver_ = false; // the last EMF+ record was a GetDC
};

} // namespace

bool looksLikeEmf(ByteReader head) {
    return head.u32(0) == emf::Header && head.u32(40) == EmfSignature && head.ok();
}

std::optional<EmfHeader> readEmfHeader(ByteReader r) {
    if (!looksLikeEmf(r))
        return std::nullopt;
    const std::uint32_t size = r.u32(4);
    if (size < 88 || size > r.size())
        return std::nullopt;
    EmfHeader h;
    h.bounds = QRectF(QPointF(r.i32(8), r.i32(12)), QPointF(r.i32(16) + 1.0, r.i32(20) + 1.0));
    h.frame = QRectF(QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)));
    h.handles = r.u16(56);
    const double devX = r.i32(72), devY = r.i32(76);
    double mmX = r.i32(80), mmY = r.i32(84);
    const std::uint32_t offDescription = r.u32(64);
    if (size >= 108 && (offDescription == 0 || offDescription >= 108)) {
        // The micrometre size is the more precise, when it is there and agrees with the other:
        // writers that put the description inside the header leave text in its place.
        const double umX = r.i32(100), umY = r.i32(104);
        auto agrees = [](double um, double mm) { return mm <= 0 || std::abs(um / 1000 - mm) <= 1; };
        if (umX > 0 && umY > 0 && agrees(umX, mmX) && agrees(umY, mmY)) {
            mmX = umX / 1000;
            mmY = umY / 1000;
        }
    }
    if (!r.ok())
        return std::nullopt;
    const double fallback = 96 / 25.4;
    const double ppmX = devX > 0 && mmX > 0 ? devX / mmX : fallback;
    const double ppmY = devY > 0 && mmY > 0 ? devY / mmY : fallback;
    // A reference device of less than a pixel or more than a thousand to the millimetre is
    // nonsense; screen resolution is what such files were drawn for.
    auto sane = [&](double v) { return v >= 0.05 && v <= 1000 ? v : fallback; };
    h.pixelsPerMm = QSizeF(sane(ppmX), sane(ppmY));
    return h;
}

void playEmf(ByteReader bytes, const EmfHeader& header, GdiDevice& device) {
    device.setTableSize(header.handles);
    EmfPlayer(bytes, device).play();
    device.flushBlits();
}

} // namespace platform::metafile
