// Every photo in its own colours: pictures carrying profiles of each kind (matrix ones of wide
// spaces, a version 4 profile of tables, grey, CMYK with and without its profile, a BMP's embedded
// profile and calibrated endpoints, an icon's PNG), and broken ones, loaded through the loader; the
// thumbnail's pixel and the viewer's against values worked out apart from the code (the spaces'
// matrices with Bradford's adaptation, or the function a test's table profile samples), within a
// colour difference of 2.
#include "fixtures.h"
#include "jpegwriter.h"

#include "platform/pictures/colour.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <lcms2.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

// The colour difference of CIE 1976 between two sRGB colours.
double deltaE(QRgb one, QRgb other) {
    const auto lab = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        const double r = linear(qRed(c)), g = linear(qGreen(c)), b = linear(qBlue(c));
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
        const auto f = [](double t) {
            return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
        };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(one);
    const auto q = lab(other);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

QByteArray saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

QByteArray rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries,
                      const std::function<cmsToneCurve*()>& curve) {
    cmsToneCurve* c = curve();
    cmsToneCurve* curves[3] = {c, c, c};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(c);
    return saved(profile);
}

constexpr cmsCIExyY D65{0.3127, 0.3290, 1};
constexpr cmsCIExyY D50{0.3457, 0.3585, 1};

QByteArray adobeRgb() {
    return rgbProfile(D65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      [] { return cmsBuildGamma(nullptr, 563.0 / 256); });
}

QByteArray displayP3() {
    // sRGB's curve: the IEC 61966-2-1 parameters of ICC's parametric curve of type 4.
    return rgbProfile(D65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, [] {
        const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    });
}

QByteArray proPhoto() {
    return rgbProfile(D50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                      [] { return cmsBuildGamma(nullptr, 1.8); });
}

QByteArray grey22() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

// A profile of tables (lutAtoBType, version 4) whose device values go to the PCS through what
// sample makes of them: the colours of sRGB, in Lab, for the values sample gives.
using Sampler = std::function<void(const cmsUInt16Number* in, cmsUInt16Number rgb[3])>;

struct SampleCargo {
    cmsHTRANSFORM toLab;
    const Sampler* sample;
};

int sampleLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* c = static_cast<const SampleCargo*>(cargo);
    cmsUInt16Number rgb[3];
    (*c->sample)(in, rgb);
    cmsDoTransform(c->toLab, rgb, out, 1);
    return TRUE;
}

cmsPipeline* tablePipeline(int inputs, const Sampler& sample) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    SampleCargo cargo{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE),
                      &sample};
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), 3);
    cmsStage* table =
        cmsStageAllocCLut16bit(nullptr, inputs == 4 ? 9 : 33, cmsUInt32Number(inputs), 3, nullptr);
    cmsStageSampleCLut16bit(table, sampleLab, &cargo, 0);
    // As version 4's lutAtoBType holds it: curves, the table, curves (both of them identities).
    cmsPipelineInsertStage(pipeline, cmsAT_END,
                           cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsDeleteTransform(cargo.toLab);
    return pipeline;
}

QByteArray tableProfile(cmsColorSpaceSignature space, int inputs, const Sampler& perceptual,
                        const Sampler& colorimetric) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, space == cmsSigCmykData ? cmsSigOutputClass : cmsSigDisplayClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* p = tablePipeline(inputs, perceptual);
    cmsPipeline* c = tablePipeline(inputs, colorimetric);
    cmsWriteTag(profile, cmsSigAToB0Tag, p);
    cmsWriteTag(profile, cmsSigAToB1Tag, c);
    cmsPipelineFree(p);
    cmsPipelineFree(c);
    return saved(profile);
}

// Its perceptual rendering swaps red and blue; its colorimetric one is sRGB itself. A picture
// shown swapped went through the perceptual tables.
QByteArray swappingTables() {
    return tableProfile(
        cmsSigRgbData, 3,
        [](const cmsUInt16Number* in, cmsUInt16Number* rgb) {
            rgb[0] = in[2];
            rgb[1] = in[1];
            rgb[2] = in[0];
        },
        [](const cmsUInt16Number* in, cmsUInt16Number* rgb) {
            for (int i = 0; i < 3; ++i)
                rgb[i] = in[i];
        });
}

// A press of ideal inks: each ink takes its share of one primary, black of all three
// ((1 - C)(1 - K) of red, and so on).
QByteArray idealInks() {
    const Sampler ideal = [](const cmsUInt16Number* in, cmsUInt16Number* rgb) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = cmsUInt16Number(std::lround((65535.0 - in[i]) * (65535.0 - in[3]) / 65535.0));
    };
    return tableProfile(cmsSigCmykData, 4, ideal, ideal);
}

// Plain inks as a CMYK picture without a profile shows them: through the press profile the
// program reads (the file at colour::pressProfilePath(), its perceptual rendering into sRGB,
// worked out here by lcms from that same file), or with the inks multiplied out where the file
// is missing or does not parse as CMYK.
QRgb throughPressProfile(const std::array<quint8, 4>& inks) {
    const auto multiplied = [&] {
        const auto left = [&](int i) { return 255 - inks[std::size_t(i)]; };
        return qRgb(left(0) * left(3) / 255, left(1) * left(3) / 255, left(2) * left(3) / 255);
    };
    QFile file(QFile::decodeName(colour::pressProfilePath()));
    if (!file.open(QIODevice::ReadOnly))
        return multiplied();
    const QByteArray icc = file.readAll();
    cmsHPROFILE press = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!press)
        return multiplied();
    const bool cmyk = cmsGetColorSpace(press) == cmsSigCmykData;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmyk ? cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8,
                                                INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)
                           : nullptr;
    cmsCloseProfile(srgb);
    cmsCloseProfile(press);
    if (!t)
        return multiplied();
    std::array<quint8, 3> rgb{};
    cmsDoTransform(t, inks.data(), rgb.data(), 1);
    cmsDeleteTransform(t);
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

// A JPEG of one colour (grey 1, RGB 3 or CMYK 4 values), written by libjpeg at full quality;
// a CMYK one with Adobe's segment when adobe says so.
QByteArray flatJpeg(const std::vector<int>& values, bool adobe = true, QSize size = {64, 48}) {
    const int n = int(values.size());
    QByteArray pixels(qsizetype(size.width()) * size.height() * n, Qt::Uninitialized);
    for (qsizetype i = 0; i < pixels.size(); ++i)
        pixels[i] = char(values[std::size_t(i % n)]);
    picture_fixtures::JpegKind kind{"flat", n, 1, 1, false};
    kind.adobeMarker = adobe;
    return picture_fixtures::encodedJpeg(kind, size, pixels, 100);
}

// The bytes of a flat JPEG of these values carrying the profile that profile makes.
std::function<QByteArray()> carrying(std::vector<int> values, QByteArray (*profile)()) {
    return [values = std::move(values), profile] { return withIcc(flatJpeg(values), profile()); };
}

// The bytes of a flat JPEG of red carrying Adobe RGB in chunks of 100 bytes, in the order given.
std::function<QByteArray()> adobeInChunks(QList<int> order) {
    return [order] { return withIcc(flatJpeg({200, 30, 30}), adobeRgb(), 100, order); };
}

void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

// A 24-bit BMP of one colour with a version 5 header, its colour space given by the caller.
QByteArray bmpV5(QRgb colour, const std::function<void(QByteArray& header)>& space,
                 const QByteArray& profile = {}) {
    const int w = 8, h = 6, stride = 24;
    QByteArray header(124, '\0');
    put32(header, 0, 124);
    put32(header, 4, w);
    put32(header, 8, h);
    header[12] = 1;
    header[14] = 24;
    put32(header, 20, stride * h);
    space(header);
    QByteArray pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixels +=
                QByteArray() + char(qBlue(colour)) + char(qGreen(colour)) + char(qRed(colour));
        pixels += QByteArray(stride - 3 * w, '\0');
    }
    if (!profile.isEmpty()) {
        put32(header, 112, quint32(124 + pixels.size())); // from the info header's start
        put32(header, 116, quint32(profile.size()));
        put32(header, 56, 0x4D424544); // 'MBED'
    }
    QByteArray file("BM");
    file += QByteArray(12, '\0');
    put32(file, 2, quint32(14 + 124 + pixels.size() + profile.size()));
    put32(file, 10, 14 + 124);
    return file + header + pixels + profile;
}

// Calibrated endpoints: Adobe RGB's primaries (their XYZ with a D65 white, in 2.30 fixed
// point), every channel of gamma 1.8 (16.16).
void calibratedAdobe18(QByteArray& header) {
    put32(header, 56, 0); // LCS_CALIBRATED_RGB
    const quint32 endpoints[9] = {0x24e82546, 0x1307b338, 0x01bae1bf, 0x0be02fa9, 0x2826b984,
                                  0x04862a89, 0x0c0bf02a, 0x04d19344, 0x3f7212ff};
    for (int i = 0; i < 9; ++i)
        put32(header, 60 + 4 * i, endpoints[i]);
    for (int c = 0; c < 3; ++c)
        put32(header, 96 + 4 * c, quint32(1.8 * 65536));
}

// An icon of one PNG image, 16 x 16 of one colour, written by Qt in the colour space given (its
// iCCP chunk).
QByteArray pngIcon(QRgb colour, const QColorSpace& space) {
    QImage image = solidImage(QSize(16, 16), colour);
    image.setColorSpace(space);
    const QByteArray png = qtWritten(image, "png");
    QByteArray file(6 + 16, '\0');
    file[2] = 1; // an icon
    file[4] = 1; // of one image
    file[6] = 16;
    file[7] = 16;
    file[10] = 1;
    file[12] = 32;
    put32(file, 14, quint32(png.size()));
    put32(file, 18, 22);
    return file + png;
}

struct Case {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
    QRgb expected;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"Adobe RGB", "adobe.jpg", carrying({200, 30, 30}, adobeRgb), qRgb(233, 24, 24)},
        {"Display P3", "p3.jpg", carrying({170, 120, 80}, displayP3), qRgb(179, 117, 72)},
        {"ProPhoto", "prophoto.jpg", carrying({120, 60, 40}, proPhoto), qRgb(181, 50, 47)},
        {"version 4, perceptual tables", "tables.jpg", carrying({200, 100, 30}, swappingTables),
         qRgb(30, 100, 200)},
        {"grey of gamma 2.2", "grey.jpg", carrying({128}, grey22), qRgb(129, 129, 129)},
        {"chunks in another order", "chunks.jpg", adobeInChunks({3, 1, 6, 5, 2, 4}),
         qRgb(233, 24, 24)},
        {"a chunk missing: no profile", "missing.jpg", adobeInChunks({1, 2, 4, 5, 6}),
         qRgb(200, 30, 30)},
        {"a chunk doubled: no profile", "doubled.jpg", adobeInChunks({1, 2, 2, 3, 4, 5, 6}),
         qRgb(200, 30, 30)},
        {"truncated profile: unconverted", "truncated.jpg",
         [] {
             return withIcc(flatJpeg({200, 30, 30}), adobeRgb().left(adobeRgb().size() - 40));
         },
         qRgb(200, 30, 30)},
        {"tag past the end: unconverted", "hostile.jpg",
         [] {
             QByteArray icc = adobeRgb();
             qToBigEndian<quint32>(quint32(icc.size()) - 4, icc.data() + 132 + 4);
             return withIcc(flatJpeg({200, 30, 30}), icc);
         },
         qRgb(200, 30, 30)},
        {"gigantic declared size: unconverted", "gigantic.jpg",
         [] {
             QByteArray icc = adobeRgb();
             qToBigEndian<quint32>(0x7FFFFFF0, icc.data());
             return withIcc(flatJpeg({200, 30, 30}), icc);
         },
         qRgb(200, 30, 30)},
        {"grey profile on colours: unconverted", "wrongspace.jpg", carrying({200, 30, 30}, grey22),
         qRgb(200, 30, 30)},
        {"no profile: sRGB", "plain.jpg",
         [] {
             return flatJpeg({200, 30, 30});
         },
         qRgb(200, 30, 30)},
        {"CMYK with its profile, Adobe's inverted inks", "cmyk-adobe.jpg",
         carrying({255 - 40, 255 - 160, 255 - 200, 255 - 20}, idealInks), qRgb(198, 88, 51)},
        {"CMYK with its profile, plain inks", "cmyk-plain.jpg",
         [] {
             return withIcc(flatJpeg({40, 160, 200, 20}, false), idealInks());
         },
         qRgb(198, 88, 51)},
        {"CMYK without a profile: the press profile", "cmyk-press.jpg",
         [] {
             return flatJpeg({0, 255, 255, 0}, false);
         },
         throughPressProfile({0, 255, 255, 0})},
        {"BMP with an embedded profile", "embedded.bmp",
         [] {
             return bmpV5(
                 qRgb(200, 30, 30), [](QByteArray&) {}, adobeRgb());
         },
         qRgb(233, 24, 24)},
        {"BMP with calibrated endpoints", "calibrated.bmp",
         [] { return bmpV5(qRgb(200, 30, 30), calibratedAdobe18); }, qRgb(243, 40, 40)},
        {"BMP of sRGB", "srgb.bmp",
         [] { return bmpV5(qRgb(200, 30, 30), [](QByteArray& h) { put32(h, 56, 0x73524742); }); },
         qRgb(200, 30, 30)},
        {"BMP with a profile past its end: unconverted", "cut.bmp",
         [] {
             QByteArray file = bmpV5(
                 qRgb(200, 30, 30), [](QByteArray&) {}, adobeRgb());
             return file.left(file.size() - 100);
         },
         qRgb(200, 30, 30)},
        {"icon's PNG with iCCP", "adobe.ico",
         [] { return pngIcon(qRgb(200, 30, 30), QColorSpace(QColorSpace::AdobeRgb)); },
         qRgb(233, 24, 24)},
    };
    return table;
}

class Colours : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override {
        colour::setScreenProfile({});
        DecodeCache::instance().clear();
    }
    PictureRef load(const QString& name, const QByteArray& bytes) {
        return loadPictureFromHost(QFile::encodeName(temp.write(name, bytes)), 0, 0, QSize(8, 8));
    }
    testing_support::TempFolder temp;
};

// The thumbnail's pixel and the viewer's (a part at natural size) at the picture's centre.
std::pair<QRgb, QRgb> shownPixels(const Picture& picture) {
    const QColor thumbnail = displayCentre(picture, QSize(8, 8));
    const QSize natural = picture.naturalPixels();
    const QImage part =
        picture.regionAt(natural, QRect(natural.width() / 2 - 2, natural.height() / 2 - 2, 4, 4));
    return {thumbnail.isValid() ? thumbnail.rgb() : 0u,
            part.isNull() ? 0u : part.pixel(2, 2) | 0xFF000000u};
}

TEST_P(Colours, TheThumbnailAndTheViewerShowThePictureInItsColours) {
    const Case& c = cases().at(GetParam());
    const PictureRef picture = load(QString::fromLatin1(c.file), c.bytes());
    ASSERT_TRUE(picture) << c.name;
    const auto [thumbnail, viewer] = shownPixels(*picture);
    EXPECT_LE(deltaE(thumbnail, c.expected), 2.0)
        << c.name << ": thumbnail " << qRed(thumbnail) << "," << qGreen(thumbnail) << ","
        << qBlue(thumbnail);
    EXPECT_LE(deltaE(viewer, c.expected), 2.0)
        << c.name << ": viewer " << qRed(viewer) << "," << qGreen(viewer) << "," << qBlue(viewer);
}

INSTANTIATE_TEST_SUITE_P(Table, Colours, ::testing::Range(size_t(0), cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& row) {
                             QByteArray name = cases().at(row.param).file;
                             name.replace('.', '_').replace('-', '_');
                             return std::string(name.constData());
                         });

// On a screen that announces Adobe RGB an sRGB picture is converted to it, and so is one with a
// profile of its own; with none announced again, sRGB is shown as it is.
TEST_F(Colours, TheScreensProfileIsWhatEveryPictureIsConvertedTo) {
    colour::setScreenProfile(adobeRgb());
    const PictureRef plain = load(QStringLiteral("plain.jpg"), flatJpeg({200, 30, 30}));
    const PictureRef adobe =
        load(QStringLiteral("adobe.jpg"), withIcc(flatJpeg({200, 30, 30}), adobeRgb()));
    ASSERT_TRUE(plain && adobe);
    const auto [thumbnail, viewer] = shownPixels(*plain);
    // sRGB's (200, 30, 30) in Adobe RGB, as the matrices give it.
    EXPECT_LE(deltaE(thumbnail, qRgb(171, 35, 35)), 2.0) << qRed(thumbnail);
    EXPECT_LE(deltaE(viewer, qRgb(171, 35, 35)), 2.0) << qRed(viewer);
    // A picture in the screen's own space is shown with its own numbers.
    EXPECT_LE(deltaE(shownPixels(*adobe).second, qRgb(200, 30, 30)), 2.0);

    colour::setScreenProfile({});
    DecodeCache::instance().clear();
    const PictureRef again = load(QStringLiteral("again.jpg"), flatJpeg({200, 30, 30}));
    EXPECT_LE(deltaE(shownPixels(*again).second, qRgb(200, 30, 30)), 2.0);
}

// A screen profile that is not a whole RGB profile is no profile: sRGB.
TEST_F(Colours, ABrokenScreenProfileIsSrgb) {
    for (const QByteArray& broken : {adobeRgb().left(200), grey22(), QByteArray("junk")}) {
        colour::setScreenProfile(broken);
        DecodeCache::instance().clear();
        const PictureRef plain = load(QStringLiteral("plain.jpg"), flatJpeg({200, 30, 30}));
        ASSERT_TRUE(plain);
        EXPECT_LE(deltaE(shownPixels(*plain).second, qRgb(200, 30, 30)), 2.0);
    }
}

} // namespace
