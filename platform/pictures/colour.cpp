#include "platform/pictures/colour.h"

#include "platform/files/hostfile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QtEndian>

#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace platform::colour {

namespace {

// The largest profile taken: a camera's or a press profile's tables are well within it.
constexpr qint64 MaxProfileBytes = qint64(16) << 20;

// lcms reports a broken profile through its log; a broken profile is bad input, said nothing of.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

void installQuietLog() {
    static const bool installed = [] {
        cmsSetLogErrorHandler(quiet);
        return true;
    }();
    (void)installed;
}

// The screen's profile: null for sRGB.
struct Screen {
    quint64 generation = 0;
    QByteArray digest; ///< of the profile's bytes; empty for sRGB
    cmsHPROFILE handle = nullptr;
    ~Screen() {
        if (handle)
            cmsCloseProfile(handle);
    }
};

QMutex screenMutex;
std::shared_ptr<const Screen> currentScreen = std::make_shared<Screen>();
std::atomic<quint64> screenGeneration{0};

std::shared_ptr<const Screen> screen() {
    QMutexLocker lock(&screenMutex);
    return currentScreen;
}

using Transform = std::shared_ptr<void>;

// The pixel layouts of QImage's 32-bit formats: B, G, R, A in memory on a little-endian machine.
constexpr cmsUInt32Number Bgra = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;

} // namespace

/// A parsed profile, with the transforms from it to the screens it has met.
class Profile {
public:
    Profile(cmsHPROFILE handle, Space space)
        : handle_(handle)
        , space_(space)
        // The profile's perceptual rendering where it has tables for it (a photographer's or a
        // press profile); a matrix profile's is its colorimetric one.
        , intent_(cmsIsCLUT(handle, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)
                      ? INTENT_PERCEPTUAL
                      : INTENT_RELATIVE_COLORIMETRIC) {}
    ~Profile() {
        transforms_.clear();
        cmsCloseProfile(handle_);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    Space space() const { return space_; }

    /// The transform from this profile in layout in to the screen's colours, built on first use
    /// and kept; null when lcms cannot build it.
    Transform transform(const Screen& to, cmsUInt32Number in) const {
        static QMutex building; // lcms reads a profile's tags as it builds from it
        QMutexLocker lock(&building);
        // Transforms to a screen that is no longer the current one are dropped; whoever still
        // converts through one holds it.
        for (auto i = transforms_.begin(); i != transforms_.end();)
            i = i->first.first != to.generation ? transforms_.erase(i) : std::next(i);
        const auto key = std::make_pair(to.generation, in);
        if (const auto found = transforms_.find(key); found != transforms_.end())
            return found->second;
        cmsHPROFILE output = to.handle ? to.handle : cmsCreate_sRGBProfile();
        const cmsUInt32Number flags =
            cmsFLAGS_NOCACHE |
            (T_EXTRA(in) && T_COLORSPACE(in) == PT_RGB ? cmsFLAGS_COPY_ALPHA : 0);
        cmsHTRANSFORM made =
            cmsCreateTransform(handle_, in, output, Bgra, cmsUInt32Number(intent_), flags);
        if (!to.handle)
            cmsCloseProfile(output);
        Transform t = made ? Transform(made, [](void* p) { cmsDeleteTransform(p); }) : Transform();
        transforms_.emplace(key, t);
        return t;
    }

private:
    cmsHPROFILE handle_;
    Space space_;
    int intent_;
    mutable std::map<std::pair<quint64, cmsUInt32Number>, Transform> transforms_;
};

namespace {

cmsUInt32Number layoutOf(Space space, bool invertedInks) {
    switch (space) {
    case Space::Grey:
        return TYPE_GRAY_8;
    case Space::Cmyk:
        return invertedInks ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
    default:
        return Bgra;
    }
}

cmsColorSpaceSignature signatureOf(Space space) {
    switch (space) {
    case Space::Grey:
        return cmsSigGrayData;
    case Space::Cmyk:
        return cmsSigCmykData;
    default:
        return cmsSigRgbData;
    }
}

// Profiles by a digest of what made them, shared by every picture that carries them; an entry
// lives as long as some picture holds its profile.
QMutex profilesMutex;
QHash<QByteArray, std::weak_ptr<const Profile>> profiles;

// The profile made from what key digests: the one met before, else make()'s, kept when it can be
// converted to the screen (its transform built now, on the loading worker). Null when it cannot.
std::shared_ptr<const Profile> shared(const QByteArray& key, Space space,
                                      const std::function<cmsHPROFILE()>& make) {
    {
        QMutexLocker lock(&profilesMutex);
        if (const auto known = profiles.value(key).lock())
            return known;
    }
    installQuietLog();
    cmsHPROFILE handle = make();
    if (!handle)
        return nullptr;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(handle);
    if (cmsGetColorSpace(handle) != signatureOf(space) || kind == cmsSigLinkClass ||
        kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) {
        cmsCloseProfile(handle);
        return nullptr;
    }
    auto profile = std::make_shared<const Profile>(handle, space);
    if (!profile->transform(*screen(), layoutOf(space, false)))
        return nullptr;
    QMutexLocker lock(&profilesMutex);
    if (profiles.size() > 256)
        profiles.removeIf([](const auto& entry) { return entry.value().expired(); });
    profiles.insert(key, profile);
    return profile;
}

// Whether the bytes hold a whole profile: its declared size within them and every tag within
// that size. lcms would clamp a size that claims more and skip a tag that lies outside; such a
// profile is not the one its maker wrote.
bool wholeProfile(QByteArrayView icc) {
    if (icc.size() < 132 || icc.size() > MaxProfileBytes)
        return false;
    const auto be32 = [&](qsizetype at) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(icc.data()) + at);
    };
    const quint32 size = be32(0);
    if (size < 132 || size > icc.size())
        return false;
    const quint64 tags = be32(128);
    if (132 + tags * 12 > size)
        return false;
    for (quint64 i = 0; i < tags; ++i) {
        const quint64 offset = be32(qsizetype(132 + i * 12 + 4));
        const quint64 length = be32(qsizetype(132 + i * 12 + 8));
        if (offset + length > size)
            return false;
    }
    return true;
}

std::shared_ptr<const Profile> fromIcc(QByteArrayView icc, Space space) {
    if (!wholeProfile(icc))
        return nullptr;
    const QByteArrayView whole =
        icc.first(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(icc.data())));
    const QByteArray key =
        "icc:" + QCryptographicHash::hash(whole, QCryptographicHash::Sha256) + char(space);
    return shared(key, space, [&] {
        return cmsOpenProfileFromMem(whole.data(), cmsUInt32Number(whole.size()));
    });
}

bool sound(Chromaticity c) {
    return std::isfinite(c.x) && std::isfinite(c.y) && c.x >= 0 && c.y > 0 && c.x + c.y <= 1;
}

std::shared_ptr<const Profile> fromPrimaries(const Primaries& p) {
    if (!sound(p.white) || !sound(p.red) || !sound(p.green) || !sound(p.blue))
        return nullptr;
    for (const double g : p.gamma)
        if (!std::isfinite(g) || g < 0.1 || g > 10)
            return nullptr;
    QByteArray key = "primaries:";
    for (const double v : {p.white.x, p.white.y, p.red.x, p.red.y, p.green.x, p.green.y, p.blue.x,
                           p.blue.y, p.gamma[0], p.gamma[1], p.gamma[2]})
        key += QByteArray::number(v, 'g', 17) + ',';
    return shared(key, Space::Rgb, [&]() -> cmsHPROFILE {
        const cmsCIExyY white{p.white.x, p.white.y, 1};
        const cmsCIExyYTRIPLE primaries{
            {p.red.x, p.red.y, 1}, {p.green.x, p.green.y, 1}, {p.blue.x, p.blue.y, 1}};
        cmsToneCurve* curves[3] = {cmsBuildGamma(nullptr, p.gamma[0]),
                                   cmsBuildGamma(nullptr, p.gamma[1]),
                                   cmsBuildGamma(nullptr, p.gamma[2])};
        cmsHPROFILE made = curves[0] && curves[1] && curves[2]
                               ? cmsCreateRGBProfile(&white, &primaries, curves)
                               : nullptr;
        for (cmsToneCurve* c : curves)
            if (c)
                cmsFreeToneCurve(c);
        return made;
    });
}

std::shared_ptr<const Profile> pressProfile() {
    // Read once: a machine without it shows CMYK files without a profile unconverted.
    static const std::shared_ptr<const Profile> press = [] {
        const std::optional<QByteArray> bytes = readHostFile(pressProfilePath(), MaxProfileBytes);
        return bytes ? fromIcc(*bytes, Space::Cmyk) : nullptr;
    }();
    return press;
}

// sRGB itself, for an sRGB picture on a screen of another profile.
const Profile& srgb() {
    static const Profile profile(cmsCreate_sRGBProfile(), Space::Rgb);
    return profile;
}

// A CMYK picture's inks multiplied out, as it shows without a profile to go through.
QImage inksMultiplied(const QImage& inks, bool inverted) {
    QImage out(inks.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < inks.height(); ++y) {
        const uchar* in = inks.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < inks.width(); ++x, in += 4) {
            // Inverted inks hold what is left of the paper; plain ones how much ink covers it.
            const auto left = [&](int i) { return inverted ? in[i] : 255 - in[i]; };
            const int k = left(3);
            row[x] = qRgb(k * left(0) / 255, k * left(1) / 255, k * left(2) / 255);
        }
    }
    return out;
}

} // namespace

Conversion conversionFor(const Facts& facts) {
    Conversion c;
    c.space = facts.space;
    c.invertedInks = facts.invertedInks;
    if (facts.brokenProfile) {
        c.unconverted = true;
    } else if (!facts.icc.isEmpty()) {
        c.profile = fromIcc(facts.icc, facts.space);
        c.unconverted = !c.profile;
    } else if (facts.primaries && facts.space == Space::Rgb) {
        c.profile = fromPrimaries(*facts.primaries);
        c.unconverted = !c.profile;
    } else if (facts.space == Space::Cmyk) {
        c.profile = pressProfile();
        c.unconverted = !c.profile;
    }
    return c;
}

QImage toScreen(QImage image, const Conversion& conversion) {
    if (image.isNull())
        return image;
    if (conversion.unconverted || (!conversion.profile && conversion.space == Space::Cmyk))
        return conversion.space == Space::Cmyk ? inksMultiplied(image, conversion.invertedInks)
                                               : image;
    const std::shared_ptr<const Screen> to = screen();
    if (!conversion.profile && !to->handle)
        return image; // sRGB on an sRGB screen
    const Profile& from = conversion.profile ? *conversion.profile : srgb();
    const Space space = from.space();

    // The image in the layout the transform reads: a palette's colours alone, grey as bytes,
    // colours unpremultiplied, inks as they are.
    if (space == Space::Rgb &&
        (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
         image.format() == QImage::Format_MonoLSB)) {
        QList<QRgb> colours = image.colorTable();
        const Transform t = from.transform(*to, Bgra);
        if (!t)
            return image;
        cmsDoTransform(t.get(), colours.data(), colours.data(), cmsUInt32Number(colours.size()));
        image.setColorTable(colours);
        return image;
    }
    QImage in = image;
    if (space == Space::Grey && in.format() != QImage::Format_Grayscale8)
        in = in.convertToFormat(QImage::Format_Grayscale8);
    else if (space == Space::Rgb && in.format() != QImage::Format_RGB32 &&
             in.format() != QImage::Format_ARGB32)
        in =
            in.convertToFormat(in.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const Transform t = from.transform(*to, layoutOf(space, conversion.invertedInks));
    if (!t || in.isNull())
        return image;
    QImage out;
    if (space == Space::Rgb) {
        out = std::move(in); // converted in place
    } else {
        out = QImage(in.size(), QImage::Format_RGB32);
        if (out.isNull())
            return image;
        out.fill(0xFFFFFFFFu); // the transform writes no alpha
    }
    uchar* const outBits = out.bits();
    const uchar* const inBits = space == Space::Rgb ? outBits : in.constBits();
    cmsDoTransformLineStride(
        t.get(), inBits, outBits, cmsUInt32Number(out.width()), cmsUInt32Number(out.height()),
        cmsUInt32Number(space == Space::Rgb ? out.bytesPerLine() : in.bytesPerLine()),
        cmsUInt32Number(out.bytesPerLine()), 0, 0);
    if (space == Space::Grey && image.hasAlphaChannel()) {
        // Grey with alpha (an icon's PNG): the colours converted, the alpha as it was.
        out = std::move(out).convertToFormat(QImage::Format_ARGB32);
        out.setAlphaChannel(image.convertToFormat(QImage::Format_Alpha8));
    }
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        out = std::move(out).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

void setScreenProfile(const QByteArray& icc) {
    installQuietLog();
    auto made = std::make_shared<Screen>();
    if (!icc.isEmpty() && wholeProfile(icc)) {
        made->digest = QCryptographicHash::hash(icc, QCryptographicHash::Sha256);
        cmsHPROFILE handle = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        if (handle && cmsGetColorSpace(handle) == cmsSigRgbData &&
            cmsIsIntentSupported(handle, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT))
            made->handle = std::exchange(handle, nullptr);
        if (handle)
            cmsCloseProfile(handle);
    }
    if (!made->handle)
        made->digest.clear();
    QMutexLocker lock(&screenMutex);
    if (currentScreen->digest == made->digest)
        return; // the same screen: its transforms stand
    made->generation = ++screenGeneration;
    currentScreen = std::move(made);
}

quint64 screenProfileGeneration() {
    return screenGeneration.load();
}

QByteArray pressProfilePath() {
    return QByteArrayLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

} // namespace platform::colour
