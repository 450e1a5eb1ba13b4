#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <memory>
#include <optional>

// A picture's colours as its file describes them, and their conversion to the screen's, through
// Little CMS 2. A file says what its numbers mean with an embedded ICC profile (JPEG, BMP, the PNG
// images of icons), with the chromaticities of its primaries and the gammas of its channels (a
// calibrated BMP, a PNG's cHRM and gAMA), or not at all, and then it is sRGB. The decodes hand
// their images here on the worker that made them; the screen's profile is the one the desktop
// announces, else sRGB.
namespace platform::colour {

/// The channels a picture's numbers are in.
enum class Space { Rgb, Grey, Cmyk };

/// A chromaticity, as a PNG's cHRM or a calibrated BMP's endpoints give it.
struct Chromaticity {
    double x = 0;
    double y = 0;
};

/// An RGB space given by its white, its primaries and a gamma for each channel: a channel's
/// value v stands for the intensity v^gamma.
struct Primaries {
    Chromaticity white;
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
    double gamma[3] = {2.2, 2.2, 2.2};
};

/// What a file says of its colours, as read from its header.
struct Facts {
    Space space = Space::Rgb;
    /// A CMYK file whose inks are stored inverted (0 for full ink), as Adobe's applications
    /// write them (a JPEG with an Adobe segment).
    bool invertedInks = false;
    /// The embedded profile, whole; empty when the file has none.
    QByteArray icc;
    /// The file names an embedded profile that cannot be read whole (it lies past the file's end
    /// or claims more than any profile holds): its numbers are shown as they are.
    bool brokenProfile = false;
    /// The primaries and gammas it gives instead of a profile.
    std::optional<Primaries> primaries;
};

class Profile;

/// How a decode's image is turned into the screen's colours. The default is an sRGB picture.
struct Conversion {
    /// The picture's profile; null for sRGB (or, with unconverted, for none at all).
    std::shared_ptr<const Profile> profile;
    Space space = Space::Rgb;
    bool invertedInks = false;
    /// The file's own description is broken (a truncated or hostile profile, one of another
    /// space than the picture's): its numbers are shown as they are.
    bool unconverted = false;
};

/// The conversion for what a file says: its embedded profile where that is sound and of the
/// picture's space, else its primaries, else sRGB (a CMYK file without a profile goes through the
/// press profile). A profile that does not parse, is cut short, claims more bytes than it has, is
/// of another space or cannot be converted from gives an unconverted picture. Profiles are shared
/// between the pictures that carry the same bytes; a rejected one keeps nothing. Thread-safe.
Conversion conversionFor(const Facts& facts);

/// The picture's image in the screen's colours. The image is what its decode made: Format_RGB32,
/// Format_ARGB32 (the alpha kept) or premultiplied, Format_Grayscale8, or, for a CMYK picture,
/// its inks (C, M, Y, K bytes in memory order) held in a Format_RGB32 image. An sRGB picture on
/// an sRGB screen is returned as it is; an unconverted CMYK one has its inks multiplied out.
/// Thread-safe: the transform of each pair of profiles is built once and shared.
QImage toScreen(QImage image, const Conversion& conversion);

/// The screen's profile: the bytes of the ICC profile the desktop announces for the screen the
/// windows are on; empty (or a profile that does not parse as RGB) for sRGB. Decodes made after
/// it changes use the new one.
void setScreenProfile(const QByteArray& icc);
/// A number that changes whenever the screen's profile does, for keys of decodes kept.
quint64 screenProfileGeneration();

/// The press profile a CMYK file without one goes through (Ghostscript's default CMYK profile,
/// from Debian's libgs-common); its path. A machine without it shows such files unconverted.
QByteArray pressProfilePath();

} // namespace platform::colour
