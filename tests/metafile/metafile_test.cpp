// The metafile player on small metafiles made from records: what each kind of record draws,
// checked on the pixels of the rendering, and what damaged and hostile files do.
#include "metafile/dib.h"
#include "metafile/metafile.h"
#include "metafile/text_encoding.h"
#include "record_builder.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRandomGenerator>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using metafile_test::EmfBuilder;
using metafile_test::EmfPlusBuilder;
using metafile_test::fillOnly;
using metafile_test::put16;
using metafile_test::put32;
using metafile_test::wmf;
using metafile_test::WmfBuilder;
using platform::metafile::Metafile;

namespace {

constexpr QRgb Red = 0xffff0000;
constexpr QRgb Green = 0xff00ff00;
constexpr QRgb Blue = 0xff0000ff;
constexpr QRgb Black = 0xff000000;
constexpr QRgb White = 0xffffffff;
constexpr QRgb None = 0; // transparent: nothing drawn

/// What one part of the rendering must show.
struct Check {
    enum Kind { Pixel, Ink, Empty } kind;
    QRect where; ///< one pixel for Pixel
    QRgb colour = 0;
};
Check pixel(int x, int y, QRgb c) {
    return {Check::Pixel, QRect(x, y, 1, 1), c};
}
Check ink(QRect r) {
    return {Check::Ink, r};
}
Check empty(QRect r) {
    return {Check::Empty, r};
}

bool near(QRgb a, QRgb b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= 8; };
    return close(qAlpha(a), qAlpha(b)) && close(qRed(a), qRed(b)) && close(qGreen(a), qGreen(b)) &&
           close(qBlue(a), qBlue(b));
}

QImage renderAt(const QByteArray& bytes, QSize size = QSize(100, 100)) {
    const auto m = Metafile::parse(bytes);
    if (!m)
        return {};
    return m->render(size).convertToFormat(QImage::Format_ARGB32);
}

void expectChecks(const QImage& image, const std::vector<Check>& checks) {
    ASSERT_FALSE(image.isNull());
    for (const Check& c : checks) {
        bool anyInk = false;
        for (int y = c.where.top(); y <= c.where.bottom(); ++y)
            for (int x = c.where.left(); x <= c.where.right(); ++x)
                anyInk |= qAlpha(image.pixel(x, y)) > 0;
        switch (c.kind) {
        case Check::Pixel:
            EXPECT_TRUE(near(image.pixel(c.where.topLeft()), c.colour))
                << "at " << c.where.x() << "," << c.where.y() << ": " << std::hex
                << image.pixel(c.where.topLeft()) << " instead of " << c.colour;
            break;
        case Check::Ink:
            EXPECT_TRUE(anyInk) << "nothing drawn in " << c.where.x() << "," << c.where.y() << " "
                                << c.where.width() << "x" << c.where.height();
            break;
        case Check::Empty:
            EXPECT_FALSE(anyInk) << "something drawn in " << c.where.x() << "," << c.where.y()
                                 << " " << c.where.width() << "x" << c.where.height();
            break;
        }
    }
}

QImage twoByTwo() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, Red);
    image.setPixel(1, 0, Green);
    image.setPixel(0, 1, Blue);
    image.setPixel(1, 1, White);
    return image;
}

// An enhanced metafile that draws with the EMF+ records given and no EMF drawing of its own.
QByteArray emfPlusOnly(EmfPlusBuilder plus) {
    return EmfBuilder().bytes(plus.comment()).build();
}

struct RecordCase {
    const char* name;
    std::function<QByteArray()> make;
    std::vector<Check> checks;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordCases, DrawWhatTheRecordsSay) {
    expectChecks(renderAt(GetParam().make()), GetParam().checks);
}

const RecordCase recordCases[] = {
    {"EmfPlusFillRectWithColour",
     [] {
         EmfPlusBuilder p;
         p.header().fillRect(0xffff0000, QRectF(20, 20, 60, 60));
         return emfPlusOnly(p);
     },
     {pixel(50, 50, Red), pixel(22, 22, Red), pixel(10, 10, None), pixel(90, 50, None)}},
    {"EmfPlusHalfTransparentBrush",
     [] {
         EmfPlusBuilder p;
         p.header().fillRect(0xffffffff, QRectF(0, 0, 100, 100));
         p.fillRect(0x800000ff, QRectF(0, 0, 50, 100));
         return emfPlusOnly(p);
     },
     {pixel(25, 50, qRgb(127, 127, 255)), pixel(75, 50, White)}},
    {"EmfPlusBrushObjectUnderWorldTransform",
     [] {
         EmfPlusBuilder p;
         p.header().solidBrush(3, 0xff0000ff);
         p.setWorldTransform(QTransform(2, 0, 0, 2, 50, 0));
         p.fillEllipse(3, QRectF(0, 10, 20, 20)); // 50..90 across, 20..60 down
         return emfPlusOnly(p);
     },
     {pixel(70, 40, Blue), pixel(30, 40, None), pixel(70, 80, None)}},
    {"EmfPlusPenDrawsLines",
     [] {
         EmfPlusBuilder p;
         p.header().pen(1, 6, 0xff00ff00);
         p.drawLines(1, {QPointF(10, 50), QPointF(90, 50)});
         return emfPlusOnly(p);
     },
     {pixel(50, 50, Green), pixel(50, 52, Green), pixel(50, 60, None), pixel(5, 50, None)}},
    {"EmfPlusPathFilled",
     [] {
         EmfPlusBuilder p;
         p.header().solidBrush(0, 0xffff0000);
         p.polygonPath(1, {QPointF(10, 10), QPointF(90, 10), QPointF(10, 90)});
         p.fillPath(1, 0);
         return emfPlusOnly(p);
     },
     {pixel(25, 25, Red), pixel(75, 75, None)}},
    {"EmfPlusClipRect",
     [] {
         EmfPlusBuilder p;
         p.header().setClipRect(QRectF(0, 0, 50, 100));
         p.fillRect(0xffff0000, QRectF(0, 0, 100, 100));
         return emfPlusOnly(p);
     },
     {pixel(25, 50, Red), pixel(75, 50, None)}},
    {"EmfPlusString",
     [] {
         EmfPlusBuilder p;
         p.header().font(2, 40, QStringLiteral("DejaVu Sans"));
         p.drawString(2, 0xff000000, QRectF(10, 10, 0, 0), QStringLiteral("HH"));
         return emfPlusOnly(p);
     },
     {ink(QRect(10, 15, 50, 35)), empty(QRect(0, 70, 100, 30)), empty(QRect(0, 0, 8, 100))}},
    // Text squeezed below half a pixel one way cannot be seen; Qt's glyph rasteriser fails on
    // it (found by the fuzzer).
    {"EmfPlusStringSqueezedBelowAPixelDrawsNothing",
     [] {
         EmfPlusBuilder p;
         p.header().font(2, 40, QStringLiteral("DejaVu Sans"));
         p.setWorldTransform(QTransform(0.005, 0, 0, 1, 10, 10));
         p.drawString(2, 0xff000000, QRectF(0, 0, 0, 0), QStringLiteral("HHHHHHHH"));
         return emfPlusOnly(p);
     },
     {empty(QRect(0, 0, 100, 100))}},
    {"EmfPlusTextureBrush",
     [] {
         EmfPlusBuilder p;
         p.header().textureBrush(5, Green).fillRectWith(5, QRectF(20, 20, 60, 60));
         return emfPlusOnly(p);
     },
     {pixel(50, 50, Green), pixel(10, 10, None)}},
    // A dual file: the EMF+ records draw; the EMF records repeat them and are passed over,
    // save those after a GetDC.
    {"EmfPlusDualDrawsThroughEmfPlusAndHandsOverAtGetDc",
     [] {
         EmfPlusBuilder plus;
         plus.header(true).fillRect(0xffff0000, QRectF(0, 0, 50, 50));
         EmfPlusBuilder getDc;
         getDc.record(0x4004, 0, {});
         EmfBuilder e;
         e.bytes(plus.comment()).createBrush(1, 0, Blue).selectObject(1).rectangle(0, 0, 100, 50);
         e.bytes(getDc.comment()).createBrush(2, 0, Green).selectObject(2);
         return e.rectangle(50, 50, 100, 100).build();
     },
     {pixel(25, 25, Red), pixel(75, 75, Green), pixel(75, 25, None)}},
    // EMF+ coordinates are the reference device's pixels, whatever mapping the EMF records of
    // a GetDC section set.
    {"EmfPlusDualIgnoresTheEmfMapping",
     [] {
         EmfPlusBuilder header;
         header.header(true).record(0x4004, 0, {});
         EmfPlusBuilder plus;
         plus.fillRect(0xffff0000, QRectF(50, 50, 50, 50));
         EmfBuilder e;
         e.bytes(header.comment()).record(17, {8}).record(9, {200, 200}).record(11, {100, 100});
         return e.bytes(plus.comment()).build();
     },
     {pixel(75, 75, Red), pixel(30, 30, None)}},
    // A record this player cannot draw leaves a dual file to its EMF records.
    {"EmfPlusDualWithAnUnknownRecordPlaysTheEmfRecords",
     [] {
         EmfPlusBuilder p;
         p.header(true).record(0x4038, 0, QByteArray(16, '\0')).fillRect(0xffff0000,
                                                                        QRectF(0, 0, 100, 100));
         EmfBuilder e;
         e.bytes(p.comment()).createBrush(1, 0, Blue).selectObject(1).rectangle(0, 0, 50, 50);
         return e.build();
     },
     {pixel(25, 25, Blue), pixel(75, 75, None)}},
    {"WmfRectangle",
     [] {
         WmfBuilder w = wmf();
         return fillOnly(w, Red).rectangle(20, 20, 80, 80).build();
     },
     {pixel(50, 50, Red), pixel(22, 22, Red), pixel(10, 10, None), pixel(90, 50, None)}},
    {"WmfEllipse",
     [] {
         WmfBuilder w = wmf();
         return fillOnly(w, Blue).ellipse(10, 10, 90, 90).build();
     },
     {pixel(50, 50, Blue), pixel(50, 12, Blue), pixel(14, 14, None), pixel(86, 86, None)}},
    {"WmfPolygon",
     [] {
         WmfBuilder w = wmf();
         return fillOnly(w, Green).polygon({{10, 90}, {50, 10}, {90, 90}}).build();
     },
     {pixel(50, 70, Green), pixel(15, 20, None), pixel(85, 20, None)}},
    {"WmfWidePolyline",
     [] {
         WmfBuilder w = wmf();
         return w.createPen(0, 10, Black).selectObject(0)
             .polygon({{10, 50}, {90, 50}}, 0x0325)
             .build();
     },
     {pixel(50, 50, Black), pixel(50, 47, Black), pixel(50, 35, None), pixel(50, 65, None)}},
    {"WmfThinLineIsDrawn",
     [] {
         WmfBuilder w = wmf();
         return w.record(0x0214, {50, 0}).record(0x0213, {50, 100}).build(); // MoveTo, LineTo
     },
     {ink(QRect(0, 49, 100, 2)), empty(QRect(0, 0, 100, 45)), empty(QRect(0, 55, 100, 45))}},
    {"WmfRoundRect",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Red);
         return w.record(0x061C, {40, 40, 90, 90, 10, 10}).build(); // corners 40 x 40
     },
     {pixel(50, 50, Red), pixel(50, 11, Red), pixel(11, 11, None), pixel(88, 88, None)}},
    {"WmfPieTakesTheCounterClockwiseSweep",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Blue);
         // From 3 o'clock to 12 o'clock: the upper right quarter.
         return w.record(0x081A, {10, 50, 50, 90, 90, 90, 10, 10}).build();
     },
     {pixel(65, 35, Blue), pixel(35, 35, None), pixel(35, 65, None), pixel(65, 65, None)}},
    {"WmfChord",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Green);
         // From 12 o'clock to 6 o'clock counter-clockwise: the left half.
         return w.record(0x0830, {90, 50, 10, 50, 90, 90, 10, 10}).build();
     },
     {pixel(30, 50, Green), pixel(70, 50, None)}},
    {"WmfArcDrawsOnlyTheCurve",
     [] {
         WmfBuilder w = wmf();
         w.createPen(0, 6, Black).selectObject(0);
         return w.record(0x0817, {10, 50, 50, 90, 90, 90, 10, 10}).build();
     },
     {ink(QRect(75, 20, 15, 15)), pixel(60, 40, None), empty(QRect(10, 55, 40, 30))}},
    {"WmfPolyPolygonAlternateLeavesAHole",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Red).setPolyFillMode(1);
         return w.record(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70,
                                  30, 70})
             .build();
     },
     {pixel(20, 20, Red), pixel(50, 50, None)}},
    {"WmfPolyPolygonWindingFillsIt",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Red).setPolyFillMode(2);
         return w.record(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70,
                                  30, 70})
             .build();
     },
     {pixel(20, 20, Red), pixel(50, 50, Red)}},
    {"WmfHatchedBrushLeavesGaps",
     [] {
         WmfBuilder w = wmf();
         w.setBkMode(1).createPen(5, 0, 0).selectObject(0).createBrush(2, Black, 4).selectObject(1);
         return w.rectangle(0, 0, 100, 100).build();
     },
     {ink(QRect(0, 0, 100, 100)), empty(QRect(5, 4, 3, 3)) /* between the cross lines */}},
    {"WmfSaveAndRestoreBringBackTheBrush",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Red).record(0x001E, {}).createBrush(0, Blue).selectObject(2);
         return w.record(0x0127, {0xffff}).rectangle(0, 0, 100, 100).build(); // RestoreDC(-1)
     },
     {pixel(50, 50, Red)}},
    {"WmfAnisotropicWindowMapsToTheFrame",
     [] {
         WmfBuilder w;
         w.setMapMode(8).setWindowOrg(0, 0).setWindowExt(1000, 1000);
         return fillOnly(w, Red).rectangle(0, 0, 500, 500).build();
     },
     {pixel(25, 25, Red), pixel(75, 25, None), pixel(25, 75, None)}},
    {"WmfNegativeWindowExtentTurnsThePictureOver",
     [] {
         WmfBuilder w;
         w.setMapMode(8).setWindowOrg(0, 1000).setWindowExt(1000, -1000);
         return fillOnly(w, Red).rectangle(0, 0, 500, 500).build();
     },
     {pixel(25, 75, Red), pixel(25, 25, None), pixel(75, 75, None)}},
    {"WmfStretchDibPutsTheTopRowOnTop",
     [] { return wmf().stretchDib(QRect(0, 0, 100, 100), twoByTwo()).build(); },
     {pixel(20, 20, Red), pixel(80, 20, Green), pixel(20, 80, Blue), pixel(80, 80, White)}},
    {"WmfIntersectClipRect",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Green).record(0x0416, {100, 50, 0, 0}); // bottom, right, top, left
         return w.rectangle(0, 0, 100, 100).build();
     },
     {pixel(25, 50, Green), pixel(75, 50, None)}},
    {"WmfExcludeClipRect",
     [] {
         WmfBuilder w = wmf();
         fillOnly(w, Green).record(0x0415, {60, 60, 40, 40});
         return w.rectangle(0, 0, 100, 100).build();
     },
     {pixel(20, 20, Green), pixel(50, 50, None)}},
    {"WmfTextLeftAligned",
     [] {
         WmfBuilder w = wmf();
         return w.createFont(-20, "DejaVu Sans").selectObject(0).setBkMode(1).setTextAlign(0)
             .textOut(50, 40, "MMM")
             .build();
     },
     {ink(QRect(52, 40, 40, 20)), empty(QRect(0, 0, 49, 100)), empty(QRect(0, 0, 100, 38))}},
    {"WmfTextRightAligned",
     [] {
         WmfBuilder w = wmf();
         return w.createFont(-20, "DejaVu Sans").selectObject(0).setBkMode(1).setTextAlign(2)
             .textOut(50, 40, "MMM")
             .build();
     },
     {ink(QRect(10, 40, 38, 20)), empty(QRect(51, 0, 49, 100))}},
    {"WmfTextCentredOnItsBaseline",
     [] {
         WmfBuilder w = wmf();
         return w.createFont(-20, "DejaVu Sans").selectObject(0).setBkMode(1).setTextAlign(6 | 24)
             .textOut(50, 60, "MMM")
             .build();
     },
     {ink(QRect(25, 45, 20, 14)), ink(QRect(55, 45, 20, 14)), empty(QRect(0, 62, 100, 38))}},
    {"WmfOpaqueTextFillsItsCell",
     [] {
         WmfBuilder w = wmf();
         w.record(0x0201, {0x00ff, 0x0000}); // SetBkColor red
         return w.createFont(-20, "DejaVu Sans").selectObject(0).setBkMode(2).textOut(10, 10, "..")
             .build();
     },
     {pixel(12, 14, Red)}},
    {"WmfEscapementTurnsTheText",
     [] {
         WmfBuilder w = wmf();
         // 90 degrees counter-clockwise: the text rises from the reference point.
         return w.createFont(-16, "DejaVu Sans", 900).selectObject(0).setBkMode(1)
             .setTextAlign(24)
             .textOut(50, 95, "MMMMM")
             .build();
     },
     {ink(QRect(35, 40, 15, 50)), empty(QRect(55, 0, 45, 100)), empty(QRect(0, 0, 100, 20))}},
    {"WmfEscapementUnderAnUpwardYAxis",
     [] {
         WmfBuilder w;
         w.setWindowOrg(0, 100).setWindowExt(100, -100);
         // With y growing upwards, three quarters of a turn is written for the text that rises
         // from its reference point on the page.
         return w.createFont(16, "DejaVu Sans", 2700).selectObject(0).setBkMode(1)
             .setTextAlign(24)
             .textOut(50, 5, "MMMMM")
             .build();
     },
     {ink(QRect(35, 40, 15, 50)), empty(QRect(55, 0, 45, 100)), empty(QRect(0, 0, 100, 20))}},
    {"EmfRectangleAndEllipse",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008); // the null pen
         e.rectangle(0, 0, 50, 100).createBrush(2, 0, Blue).selectObject(2).ellipse(50, 0, 100, 100);
         return e.build();
     },
     {pixel(25, 50, Red), pixel(75, 50, Blue), pixel(52, 2, None)}},
    {"EmfPolygon16",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Green).selectObject(1).selectObject(0x80000008);
         QByteArray p(16, '\0');
         put32(p, 3);
         for (int v : {10, 90, 50, 10, 90, 90})
             put16(p, v);
         return e.raw(86, p).build();
     },
     {pixel(50, 70, Green), pixel(15, 20, None)}},
    {"EmfPolyPolygon32",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Green).selectObject(1).selectObject(0x80000008);
         e.record(8, {0, 0, 0, 0, 2, 6, 3, 3, 0, 0, 40, 0, 0, 40, 100, 100, 60, 100, 100, 60});
         return e.build();
     },
     {pixel(10, 10, Green), pixel(90, 90, Green), pixel(50, 50, None)}},
    {"EmfPolyBezier",
     [] {
         EmfBuilder e;
         e.createPen(1, 0, 8, Black).selectObject(1);
         return e.poly(2, {{0, 50}, {33, 50}, {66, 50}, {100, 50}}).build();
     },
     {pixel(50, 50, Black), pixel(50, 20, None)}},
    {"EmfWorldTransformScales",
     [] {
         EmfBuilder e;
         QByteArray x;
         for (float f : {0.5f, 0.f, 0.f, 0.5f, 0.f, 0.f}) {
             quint32 bits;
             std::memcpy(&bits, &f, 4);
             put32(x, bits);
         }
         e.raw(35, x);
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008);
         return e.rectangle(0, 0, 100, 100).build();
     },
     {pixel(25, 25, Red), pixel(75, 25, None), pixel(25, 75, None)}},
    {"EmfHiMetricModeTurnsYUp",
     [] {
         EmfBuilder e;
         e.record(17, {3}); // MM_HIMETRIC: 0.01 mm, y up; the viewport origin at the bottom
         e.record(12, {0, 100});
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008);
         // 1 cm square from the origin up: 37.8 pixels of this 96 dpi reference device.
         return e.rectangle(0, 0, 1000, 1000).build();
     },
     {pixel(18, 80, Red), pixel(18, 50, None), pixel(50, 80, None)}},
    {"EmfPathFill",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Blue).selectObject(1);
         e.record(59, {});
         e.poly(3, {{0, 0}, {100, 0}, {0, 100}});
         e.record(60, {});
         return e.record(62, {0, 0, 100, 100}).build();
     },
     {pixel(20, 20, Blue), pixel(80, 80, None)}},
    {"EmfClipPath",
     [] {
         EmfBuilder e;
         e.record(59, {}).ellipse(0, 0, 100, 100).record(60, {}).record(67, {5}); // RGN_COPY
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008);
         return e.rectangle(0, 0, 100, 100).build();
     },
     {pixel(50, 50, Red), pixel(3, 3, None), pixel(97, 97, None)}},
    {"EmfClipRegionAndReset",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008);
         // Clip to the region of one rectangle, the left half; draw; reset; draw the bottom.
         e.record(75, {48, 5, 32, 1, 1, 16, 0, 0, 50, 100, 0, 0, 50, 100});
         e.rectangle(0, 0, 100, 50);
         e.record(75, {0, 5});
         return e.rectangle(0, 80, 100, 100).build();
     },
     {pixel(25, 25, Red), pixel(75, 25, None), pixel(75, 90, Red)}},
    {"EmfStretchDiBits",
     [] { return EmfBuilder().stretchDiBits(QRect(0, 0, 100, 100), twoByTwo()).build(); },
     {pixel(20, 20, Red), pixel(80, 20, Green), pixel(20, 80, Blue), pixel(80, 80, White)}},
    {"EmfSrcAndMasksWhatIsThere",
     [] {
         EmfBuilder e;
         e.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008);
         e.rectangle(0, 0, 100, 100);
         return e.stretchDiBits(QRect(0, 0, 100, 100), twoByTwo(), 0x008800C6).build();
     },
     {pixel(20, 20, Red), pixel(80, 20, Black), pixel(80, 80, Red)}},
    {"EmfOpacityAndColourBlitsMakeOneTransparentBitmap",
     [] {
         QImage opacity(2, 2, QImage::Format_RGB32);
         opacity.fill(qRgb(128, 128, 128));
         opacity.setPixel(1, 0, qRgb(0, 0, 0)); // transparent there
         QImage colour(2, 2, QImage::Format_RGB32);
         colour.fill(Red);
         EmfBuilder e;
         e.stretchDiBits(QRect(0, 0, 100, 100), opacity, 0x00EE0086);
         return e.stretchDiBits(QRect(0, 0, 100, 100), colour, 0x008800C6).build();
     },
     {pixel(20, 80, 0x80ff0000), pixel(85, 15, None)}},
    {"EmfTextWide",
     [] {
         EmfBuilder e;
         e.createFont(1, -24, QStringLiteral("DejaVu Sans")).selectObject(1).record(18, {1});
         return e.textOutW(10, 10, QStringLiteral("\u0416\u0416\u0416")).build();
     },
     {ink(QRect(10, 10, 50, 24)), empty(QRect(0, 50, 100, 50))}},
    {"EmfOpaqueRectangleOfText",
     [] {
         EmfBuilder e;
         e.record(25, {EmfBuilder::color(Green)});
         return e.textOutW(0, 0, QString(), 2, QRect(20, 20, 60, 60)).build();
     },
     {pixel(50, 50, Green), pixel(10, 10, None)}},
};

INSTANTIATE_TEST_SUITE_P(Metafile, RecordCases, ::testing::ValuesIn(recordCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Shadings are tiled out of opaque text rectangles: tiles that meet between two pixels must
// leave no seam of half-covered pixels.
TEST(MetafileText, OpaqueRectanglesMeetWithoutASeam) {
    EmfBuilder e;
    e.record(25, {EmfBuilder::color(Green)});
    e.textOutW(0, 0, QString(), 2, QRect(0, 0, 50, 100));
    e.textOutW(0, 0, QString(), 2, QRect(50, 0, 100, 100));
    const QImage image = renderAt(e.build(), QSize(73, 73)); // the tiles meet at x = 36.5
    ASSERT_FALSE(image.isNull());
    for (int x = 34; x <= 38; ++x)
        EXPECT_EQ(image.pixel(x, 30), QColor(Green).rgba()) << "at x = " << x;
}

// Text hundreds of pixels big is filled from its outlines (Qt's glyph images of it took
// gigabytes): it is drawn where and as big as a glyph would be.
TEST(MetafileText, HugeTextIsDrawnFromOutlines) {
    EmfBuilder e;
    e.createFont(1, -80, QStringLiteral("DejaVu Sans")).selectObject(1).record(18, {1});
    const QImage image = renderAt(e.textOutW(0, 0, QStringLiteral("I")).build(), QSize(400, 400));
    expectChecks(image, {ink(QRect(0, 40, 150, 200)), empty(QRect(200, 0, 200, 400)),
                         empty(QRect(0, 330, 400, 70))});
}

// EMF+ text hundreds of pixels big is filled from outlines, laid out as the glyphs would be:
// "IIII IIII" does not fit the box's width and breaks into two lines.
TEST(MetafileEmfPlus, HugeStringIsLaidOutFromOutlines) {
    EmfPlusBuilder p;
    p.header().font(2, 40, QStringLiteral("DejaVu Sans"));
    p.drawString(2, 0xff000000, QRectF(0, 0, 100, 100), QStringLiteral("IIII IIII"));
    const QImage image = renderAt(emfPlusOnly(p), QSize(800, 800)); // an em of 320 pixels
    expectChecks(image, {ink(QRect(0, 40, 380, 200)), ink(QRect(0, 420, 380, 200)),
                         empty(QRect(450, 0, 350, 800))});
}

// Run-length codes name entries of a table whose size the bit count sets: RLE4 with another
// bit count would read past the table, and is refused (found by the fuzzer). With four bits
// and two colours given, code 15 is black.
TEST(MetafileHostile, RunLengthBitmapsNeedTheirBitCount) {
    auto dib = [](int bitCount) {
        QByteArray info;
        for (std::int64_t v : {40, 4, 1}) // size, width, height
            put32(info, v);
        put16(info, 1); // planes
        put16(info, bitCount);
        for (std::int64_t v : {2, 4, 0, 0, 2, 0}) // RLE4, image size, resolution, two colours
            put32(info, v);
        put32(info, 0x00ffffff);                                     // white
        put32(info, 0x000000ff);                                     // blue
        static const QByteArray bits("\x02\x11\x02\xff\x00\x01", 6); // 1, 1, then 15, 15
        auto view = [](const QByteArray& b) {
            return platform::metafile::ByteReader(reinterpret_cast<const unsigned char*>(b.data()),
                                                  std::size_t(b.size()));
        };
        return platform::metafile::decodeDib(view(info), view(bits)).image;
    };
    EXPECT_TRUE(dib(1).isNull());
    EXPECT_TRUE(dib(24).isNull());
    const QImage image = dib(4);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));
}

// ---- natural size and rendering size -----------------------------------------------------

// Text in a dingbat font shows the Unicode character its code stands for, not a letter.
TEST(MetafileText, DingbatCodesDrawTheirUnicodeCharacters) {
    struct Row {
        const char* face;
        QString text;
        char32_t unicode;
    };
    const Row rows[] = {
        {"Wingdings", QStringLiteral("l"), 0x26AB},      // a black circle
        {"Wingdings 2", QString(QChar(0xF098)), 0x25CF}, // the same code in private use
        {"Webdings", QStringLiteral("3"), 0x23F4},       // a triangle pointing left
    };
    auto draw = [](const QString& face, const QString& text) {
        EmfBuilder e;
        e.createFont(1, -60, face).selectObject(1).record(18, {1}).textOutW(20, 20, text);
        return renderAt(e.build());
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face);
        const QImage dingbat = draw(QLatin1String(row.face), row.text);
        const QImage unicode =
            draw(QStringLiteral("DejaVu Sans"), QString::fromUcs4(&row.unicode, 1));
        const QImage letter = draw(QStringLiteral("DejaVu Sans"), row.text);
        ASSERT_FALSE(dingbat.isNull());
        EXPECT_EQ(dingbat, unicode);
        EXPECT_NE(dingbat, letter);
    }
}

// A dingbat whose character one of the fonts standing in for its face has is drawn with that
// font's glyph, never as the box of a missing glyph (the rendering of a character that no font
// has). The stand-ins are the fonts the player names, whatever else the machine has.
TEST(MetafileText, DingbatsWithAGlyphInSomeInstalledFontNeverDrawTheBox) {
    auto standIns = [](platform::metafile::SymbolFont kind) {
        QList<QRawFont> fonts;
        for (const QString& family : platform::metafile::standInFamilies(kind)) {
            QFont font(family);
            font.setPixelSize(40);
            const QRawFont raw = QRawFont::fromFont(font);
            if (raw.isValid() && raw.familyName() == family)
                fonts.append(raw);
        }
        return fonts;
    };
    auto draw = [](const char* face, const QString& text) {
        EmfBuilder e;
        e.createFont(1, -40, QLatin1String(face)).selectObject(1).record(18, {1});
        return renderAt(e.textOutW(20, 20, text).build());
    };
    const char32_t nowhere = 0x10FFFD; // a private character no font draws
    const QImage box = draw("Wingdings", QString::fromUcs4(&nowhere, 1));
    struct Font {
        const char* face;
        platform::metafile::SymbolFont kind;
    };
    int drawn = 0;
    for (const Font& f : {Font{"Wingdings", platform::metafile::SymbolFont::Wingdings},
                          Font{"Wingdings 2", platform::metafile::SymbolFont::Wingdings2},
                          Font{"Webdings", platform::metafile::SymbolFont::Webdings}}) {
        const QList<QRawFont> installed = standIns(f.kind);
        ASSERT_FALSE(installed.isEmpty()) << f.face;
        for (char16_t code = 0x21; code <= 0xFF; ++code) {
            const QString text = platform::metafile::mapSymbolText(QString(QChar(code)), f.kind);
            const char32_t unicode = text.toUcs4().value(0);
            const bool somewhere = std::any_of(installed.begin(), installed.end(), [&](auto& raw) {
                return raw.supportsCharacter(unicode);
            });
            if (!somewhere || unicode == code)
                continue;
            SCOPED_TRACE(std::string(f.face) + " code " + std::to_string(int(code)));
            EXPECT_NE(draw(f.face, QString(QChar(code))), box);
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
}

bool anyInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The symbol fonts are drawn with stand-ins named by family, never with what the system's font
// matching gives for their own names (the tests' font configuration gives DejaVu Sans for
// "Symbol", a machine with more fonts another Symbol): Symbol with OpenSymbol, the Wingdings and
// Webdings with DejaVu Sans, and Symbola for the pictographs DejaVu Sans lacks.
TEST(MetafileText, SymbolFontsAreDrawnWithStandInsNamedByFamily) {
    using platform::metafile::fontForFace;
    using platform::metafile::SymbolFont;
    const QString openSymbol = QStringLiteral("OpenSymbol");
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    const QString symbola = QStringLiteral("Symbola");
    EXPECT_EQ(QFontInfo(fontForFace(QStringLiteral("Symbol"))).family(), openSymbol);
    EXPECT_EQ(QFontInfo(fontForFace(QStringLiteral(" symbol "))).family(), openSymbol);
    for (const char* face : {"Wingdings", "Wingdings 2", "Webdings"})
        EXPECT_EQ(QFontInfo(fontForFace(QLatin1String(face))).family(), dejaVu) << face;
    EXPECT_EQ(platform::metafile::standInFamilies(SymbolFont::Symbol),
              (QStringList{openSymbol, dejaVu, symbola}));
    EXPECT_EQ(platform::metafile::standInFamilies(SymbolFont::Webdings),
              (QStringList{dejaVu, symbola, openSymbol}));
    EXPECT_TRUE(platform::metafile::standInFamilies(SymbolFont::None).isEmpty());
    EXPECT_EQ(QFontInfo(fontForFace(QStringLiteral("DejaVu Serif"))).family(),
              QStringLiteral("DejaVu Serif"))
        << "other faces as named";

    // Drawn: Symbol's "a" is OpenSymbol's alpha, in EMF and in EMF+ text.
    auto emf = [](const QString& face, const QString& text) {
        EmfBuilder e;
        e.createFont(1, -60, face).selectObject(1).record(18, {1});
        return renderAt(e.textOutW(20, 20, text).build());
    };
    const QImage alpha = emf(openSymbol, QStringLiteral("\u03b1"));
    ASSERT_TRUE(anyInk(alpha));
    EXPECT_EQ(emf(QStringLiteral("Symbol"), QStringLiteral("a")), alpha);
    EXPECT_NE(emf(dejaVu, QStringLiteral("\u03b1")), alpha) << "the fonts' alphas differ";
    auto plus = [](const QString& face, const QString& text) {
        EmfPlusBuilder p;
        p.header().font(2, 40, face).drawString(2, 0xff000000, QRectF(10, 10, 0, 0), text);
        return renderAt(emfPlusOnly(p));
    };
    EXPECT_EQ(plus(QStringLiteral("Symbol"), QStringLiteral("a")),
              plus(openSymbol, QStringLiteral("\u03b1")));
    // A Wingdings pictograph that DejaVu Sans lacks is Symbola's.
    const char32_t pencil = 0x1F589; // Wingdings "!"
    QTextLayout layout(QString::fromUcs4(&pencil, 1), fontForFace(QStringLiteral("Wingdings")));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].rawFont().familyName(), symbola);
}

// An explicit width stretches Symbol text by the Symbol font's own average width, also when
// another font stands in for it: a width equal to that average leaves the glyphs as they are,
// and half of it halves them.
TEST(MetafileText, SymbolTextStretchesByTheSymbolFontsAverageWidth) {
    ASSERT_EQ(QFontInfo(platform::metafile::fontForFace(QStringLiteral("Symbol"))).family(),
              QStringLiteral("OpenSymbol"))
        << "OpenSymbol stands in for Symbol";
    auto inkWidth = [](int width) {
        EmfBuilder e;
        e.createFont(1, -50, QStringLiteral("Symbol"), 0, width).selectObject(1).record(18, {1});
        const QImage image = renderAt(e.textOutW(5, 5, QStringLiteral("((((")).build());
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int natural = inkWidth(0);
    ASSERT_GT(natural, 30);
    ASSERT_LT(natural, 90);                // within the picture
    EXPECT_NEAR(inkWidth(29), natural, 2); // 0.576 of the 50-unit em
    EXPECT_NEAR(inkWidth(14), natural * 14 / 29.0, 2);
}

// The share of pixels of two renderings of one size that differ by more than a little.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64;
    return double(differing) / (a.width() * a.height());
}

// The glyph indices of a text in an installed font, as the 16-bit codes a record holds.
QString glyphIndicesOf(const QString& face, const QString& text) {
    QFont font(face);
    font.setPixelSize(60);
    QString indices;
    for (const quint32 g : QRawFont::fromFont(font).glyphIndexesForString(text))
        indices.append(QChar(char16_t(g)));
    return indices;
}

// Glyph indices draw the glyphs they name in the matched font: the same pixels as the characters
// those glyphs stand for, with the font's advances or with the record's.
TEST(MetafileText, GlyphIndicesDrawTheGlyphsTheyName) {
    const QString face = QStringLiteral("DejaVu Sans");
    const QString text = QStringLiteral("Wave");
    const QString indices = glyphIndicesOf(face, text);
    ASSERT_EQ(indices.size(), text.size());
    ASSERT_NE(indices, text);
    constexpr std::uint32_t GlyphIndex = 0x10;
    struct Row {
        const char* name;
        std::vector<int> advances;
        int textAlign;
        bool path; ///< the text's outlines added to a path, which is then filled
    };
    const Row rows[] = {
        {"font advances", {}, 0, false},
        {"record advances", {30, 12, 25, 20}, 0, false},
        {"centred on the baseline", {}, 6 | 24, false},
        {"right-aligned", {15, 15, 15, 15}, 2, false},
        {"outlines in a path", {30, 12, 25, 20}, 0, true},
    };
    auto emf = [&](const QString& s, std::uint32_t options, const Row& row) {
        EmfBuilder e;
        e.createFont(1, -40, face).selectObject(1).record(18, {1}).record(22, {row.textAlign});
        if (row.path)
            e.record(59, {});
        e.textOutW(row.textAlign ? 60 : 5, 50, s, options, QRect(), row.advances);
        if (row.path)
            e.record(60, {}).record(62, {0, 0, 100, 100});
        return renderAt(e.build(), QSize(100, 100));
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage characters = emf(text, 0, row);
        const QImage glyphs = emf(indices, GlyphIndex, row);
        ASSERT_TRUE(anyInk(characters));
        EXPECT_LT(differingShare(glyphs, characters), 0.005);
        // The same codes read as characters draw something else.
        EXPECT_GT(differingShare(emf(indices, 0, row), characters), 0.02);
    }

    // A 16-bit metafile holds glyph indices one a byte.
    QByteArray bytes;
    for (const QChar c : indices) {
        ASSERT_LT(c.unicode(), 256);
        bytes.append(char(c.unicode()));
    }
    auto wmf = [&](const QByteArray& s, int options) {
        WmfBuilder w;
        w.createFont(-40, "DejaVu Sans").selectObject(0).setBkMode(1).setTextAlign(0);
        return renderAt(w.extTextOut(5, 30, s, options, {30, 12, 25, 20}).build());
    };
    const QImage characters = wmf(text.toLatin1(), 0);
    ASSERT_TRUE(anyInk(characters));
    EXPECT_LT(differingShare(wmf(bytes, GlyphIndex), characters), 0.005);
}

// EMF+ driver strings without the character-map lookup are glyph indices too: placed one by one
// or, realized, from the first position by the glyphs' advances.
TEST(MetafileText, EmfPlusDriverStringGlyphIndicesDrawTheGlyphsTheyName) {
    const QString face = QStringLiteral("DejaVu Sans");
    const QString text = QStringLiteral("HIIH"); // no kerning: the characters keep the advances
    const QString indices = glyphIndicesOf(face, text);
    ASSERT_EQ(indices.size(), text.size());
    constexpr int Lookup = 0x1, Realized = 0x4;
    const std::vector<QPointF> spread = {QPointF(5, 50), QPointF(30, 50), QPointF(45, 50),
                                         QPointF(70, 50)};
    auto draw = [&](const QString& codes, int options) {
        EmfPlusBuilder p;
        p.header().font(2, 30, face).drawDriverString(2, 0xff000000, codes, spread, options);
        return renderAt(emfPlusOnly(p));
    };
    for (const int placing : {0, Realized}) {
        SCOPED_TRACE(placing ? "realized" : "each placed");
        const QImage characters = draw(text, Lookup | placing);
        ASSERT_TRUE(anyInk(characters));
        EXPECT_LT(differingShare(draw(indices, placing), characters), 0.005);
        EXPECT_GT(differingShare(draw(indices, Lookup | placing), characters), 0.02);
    }
    const QString beyond = QString(QChar(0xFFFF)).repeated(4);
    EXPECT_FALSE(anyInk(draw(beyond, 0)));
    EXPECT_FALSE(anyInk(draw(beyond, Realized)));
}

// EMF+ text in Symbol or Wingdings names its characters by codes, as EMF text does: "a" in
// Symbol is alpha, in a string or a driver string; a Wingdings pictograph beyond the basic
// plane keeps to its own position.
TEST(MetafileText, EmfPlusSymbolCodesAreTheCharactersTheyStandFor) {
    const QString symbol = QStringLiteral("Symbol");
    auto string = [&](const QString& face, const QString& text) {
        EmfPlusBuilder p;
        p.header().font(2, 40, face).drawString(2, 0xff000000, QRectF(10, 10, 0, 0), text);
        return renderAt(emfPlusOnly(p));
    };
    const QImage alpha = string(symbol, QStringLiteral("\u03b1"));
    ASSERT_TRUE(anyInk(alpha));
    EXPECT_LT(differingShare(string(symbol, QStringLiteral("a")), alpha), 0.005);
    EXPECT_GT(differingShare(string(QStringLiteral("DejaVu Sans"), QStringLiteral("a")), alpha),
              0.005);

    constexpr int Lookup = 0x1;
    auto driver = [&](const QString& codes, const std::vector<QPointF>& at) {
        EmfPlusBuilder p;
        p.header().font(2, 30, QStringLiteral("Wingdings"));
        return renderAt(emfPlusOnly(p.drawDriverString(2, 0xff000000, codes, at, Lookup)));
    };
    const QImage two = driver(QStringLiteral("!!"), {QPointF(5, 50), QPointF(55, 50)});
    EXPECT_TRUE(anyInk(two.copy(0, 0, 50, 100)));
    EXPECT_TRUE(anyInk(two.copy(50, 0, 50, 100)));
}

// An index beyond the font's glyphs draws nothing and keeps its place; the others still draw.
TEST(MetafileText, GlyphIndicesBeyondTheFontDrawNothing) {
    const QString face = QStringLiteral("DejaVu Sans");
    const QString w = glyphIndicesOf(face, QStringLiteral("W"));
    ASSERT_EQ(w.size(), 1);
    auto draw = [&](int x, const QString& s, const std::vector<int>& advances) {
        EmfBuilder e;
        e.createFont(1, -40, face).selectObject(1).record(18, {1});
        return renderAt(e.textOutW(x, 30, s, 0x10, QRect(), advances).build());
    };
    const QString beyond = QString(QChar(0xFFFF)) + QChar(0xFFFE);
    EXPECT_FALSE(anyInk(draw(5, beyond, {})));
    EXPECT_FALSE(anyInk(draw(5, beyond, {40, 40})));
    // The W after two missing glyphs sits where the advances put it.
    const QImage mixed = draw(5, beyond + w, {25, 25, 0});
    ASSERT_TRUE(anyInk(mixed));
    EXPECT_LT(differingShare(mixed, draw(55, w, {})), 0.005);
    EXPECT_GT(differingShare(mixed, draw(5, w, {})), 0.02);
}

TEST(MetafileSize, PlaceableHeaderGivesBoundsOverUnitsPerInch) {
    const auto m = Metafile::parse(wmf().build(true, QRect(0, 0, 1440, 720), 1440));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->sizeHiMetric().width(), 2540);
    EXPECT_DOUBLE_EQ(m->sizeHiMetric().height(), 1270);
}

TEST(MetafileSize, EnhancedHeaderGivesTheFrame) {
    const auto m =
        Metafile::parse(EmfBuilder().build(QRect(0, 0, 100, 50), QRect(0, 0, 5000, 2500)));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->sizeHiMetric().width(), 5000);
    EXPECT_DOUBLE_EQ(m->sizeHiMetric().height(), 2500);
}

TEST(MetafileSize, StandardMetafileTakesItsWindow) {
    WmfBuilder w;
    w.setWindowOrg(0, 0).setWindowExt(192, 96).rectangle(0, 0, 10, 10);
    const auto m = Metafile::parse(w.build(false));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->sizeHiMetric().width(), 5080, 1);
    EXPECT_NEAR(m->sizeHiMetric().height(), 2540, 1);
}

TEST(MetafileSize, StandardMetafileWithoutWindowIsMeasured) {
    WmfBuilder w;
    fillOnly(w, Red).rectangle(10, 10, 58, 34);
    const auto m = Metafile::parse(w.build(false));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->sizeHiMetric().width(), 48 * 2540 / 96.0, 30);
    EXPECT_NEAR(m->sizeHiMetric().height(), 24 * 2540 / 96.0, 30);
    expectChecks(renderAt(w.build(false), QSize(48, 24)), {pixel(24, 12, Red)});
}

// A 16-bit metafile without a placeable header: the window it sets before it draws is its frame
// (drawing beyond it is cut, as the author framed it; measured text in substituted fonts would
// otherwise widen a right frame); without one, the bounds of all it draws, wherever they lie.
TEST(MetafileSize, StandardMetafileFrame) {
    struct Row {
        const char* name;
        std::function<void(WmfBuilder&)> records;
        QSize pixels; ///< the natural size at 96 units to the inch
        std::vector<Check> checks;
    };
    const Row rows[] = {
        {"DrawingCrossingTheWindowIsCut",
         [](WmfBuilder& w) {
             w.setWindowOrg(0, 0).setWindowExt(100, 50);
             fillOnly(w, Red).rectangle(50, 0, 150, 25);
         },
         QSize(100, 50),
         {pixel(75, 10, Red), pixel(98, 10, Red), pixel(25, 10, None), pixel(75, 40, None)}},
        {"TheLastWindowBeforeTheDrawingCounts",
         [](WmfBuilder& w) {
             w.setWindowOrg(0, 0).setWindowExt(400, 400).setWindowOrg(-20, -10).setWindowExt(40,
                                                                                             20);
             fillOnly(w, Red).rectangle(0, 0, 20, 10);
         },
         QSize(40, 20),
         {pixel(30, 15, Red), pixel(10, 5, None)}},
        {"WithoutWindowTheDrawingIsFoundAtNegativePlaces",
         [](WmfBuilder& w) {
             fillOnly(w, Red).rectangle(-40, -20, 10, 10);
             w.createBrush(0, Blue).selectObject(2).rectangle(50, 40, 60, 50);
         },
         QSize(100, 70),
         {pixel(2, 2, Red), pixel(48, 28, Red), pixel(97, 67, Blue), pixel(70, 10, None)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WmfBuilder w;
        row.records(w);
        const QByteArray bytes = w.build(false);
        const auto m = Metafile::parse(bytes);
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->sizeHiMetric().width(), row.pixels.width() * 2540 / 96.0, 30);
        EXPECT_NEAR(m->sizeHiMetric().height(), row.pixels.height() * 2540 / 96.0, 30);
        expectChecks(renderAt(bytes, row.pixels), row.checks);
    }
}

TEST(MetafileSize, RenderingLargerPlaysTheRecordsAgain) {
    // A diagonal edge drawn at 8 times the size stays sharp: at most two partly covered pixels
    // a row, where an enlarged small image would blur it over eight.
    WmfBuilder w = wmf();
    fillOnly(w, Black).polygon({{0, 0}, {100, 0}, {0, 100}});
    const QImage big = renderAt(w.build(), QSize(800, 800));
    ASSERT_FALSE(big.isNull());
    for (int y = 100; y < 700; y += 50) {
        int partial = 0;
        for (int x = 0; x < 800; ++x)
            partial += qAlpha(big.pixel(x, y)) > 10 && qAlpha(big.pixel(x, y)) < 245;
        EXPECT_LE(partial, 2) << "row " << y;
    }
}

TEST(MetafileSize, TargetRectangleOfPlay) {
    WmfBuilder w = wmf();
    const QByteArray bytes = fillOnly(w, Red).rectangle(0, 0, 100, 100).build();
    const auto m = Metafile::parse(bytes);
    ASSERT_TRUE(m);
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        m->play(p, QRectF(50, 50, 25, 25));
    }
    expectChecks(image, {pixel(60, 60, Red), pixel(40, 60, None), pixel(80, 60, None)});
}

// ---- an enhanced metafile carried in a 16-bit one ---------------------------------------

// One comment escape of the series in which a 16-bit metafile carries an enhanced one: its fields
// as they are stored, and its part of the bytes.
struct EmbeddedPart {
    std::uint32_t count;     ///< the number of parts in the series
    std::uint32_t size;      ///< the bytes of this part, as the part says
    std::uint32_t remaining; ///< the bytes after this part
    std::uint32_t total;     ///< the enhanced metafile's size
    QByteArray bytes;
};

// The enhanced metafile cut into parts of at most partSize bytes, as writers do.
std::vector<EmbeddedPart> embeddedParts(const QByteArray& emf, int partSize) {
    std::vector<EmbeddedPart> parts;
    for (int at = 0; at < emf.size(); at += partSize) {
        const QByteArray bytes = emf.mid(at, partSize);
        parts.push_back({0, std::uint32_t(bytes.size()),
                         std::uint32_t(emf.size() - at - bytes.size()), std::uint32_t(emf.size()),
                         bytes});
    }
    for (EmbeddedPart& part : parts)
        part.count = std::uint32_t(parts.size());
    return parts;
}

// A placeable 100 x 100 pixel metafile whose records fill it red, carrying the parts given.
QByteArray redWmfCarrying(const std::vector<EmbeddedPart>& parts) {
    WmfBuilder w = wmf();
    for (const EmbeddedPart& part : parts)
        w.embeddedEmfPart(part.count, part.size, part.remaining, part.total, part.bytes);
    return fillOnly(w, Red).rectangle(0, 0, 100, 100).build();
}

// An enhanced metafile that fills its frame of 300 x 150 units blue.
QByteArray blueEmf() {
    EmfBuilder e;
    e.createPen(1, 5, 0, Black).selectObject(1).createBrush(2, 0, Blue).selectObject(2);
    return e.rectangle(0, 0, 300, 150).build(QRect(0, 0, 300, 150));
}

struct EmbeddedCase {
    const char* name;
    std::function<void(std::vector<EmbeddedPart>&)> damage;
    QRgb drawn; ///< Blue: the carried metafile plays; Red: the records play
};

void PrintTo(const EmbeddedCase& c, std::ostream* os) {
    *os << c.name;
}

class EmbeddedEmf : public ::testing::TestWithParam<EmbeddedCase> {};

TEST_P(EmbeddedEmf, PlaysInPlaceOfTheRecordsOnlyWhenWhole) {
    std::vector<EmbeddedPart> parts = embeddedParts(blueEmf(), 64);
    ASSERT_GE(parts.size(), 3u);
    GetParam().damage(parts);
    const QByteArray bytes = redWmfCarrying(parts);
    expectChecks(renderAt(bytes),
                 {pixel(50, 50, GetParam().drawn), pixel(2, 97, GetParam().drawn)});
    // The natural size stays the placeable header's, whatever the carried frame says.
    const auto m = Metafile::parse(bytes);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->sizeHiMetric().width(), 2646, 1);
    EXPECT_NEAR(m->sizeHiMetric().height(), 2646, 1);
}

const EmbeddedCase embeddedCases[] = {
    {"Whole", [](auto&) {}, Blue},
    {"InOnePart", [](auto& parts) { parts = embeddedParts(blueEmf(), 1 << 16); }, Blue},
    {"PartMissing", [](auto& parts) { parts.erase(parts.begin() + 1); }, Red},
    {"LastPartMissing", [](auto& parts) { parts.pop_back(); }, Red},
    {"PartsOutOfOrder", [](auto& parts) { std::swap(parts[0], parts[1]); }, Red},
    {"TotalLargerThanTheParts",
     [](auto& parts) {
         for (EmbeddedPart& part : parts) {
             part.total += 4;
             part.remaining += 4;
         }
     },
     Red},
    {"TotalBeyondTheFile",
     [](auto& parts) {
         for (EmbeddedPart& part : parts) {
             part.total = 0x7fffffff;
             part.remaining = 0x7fffffff - (part.total - part.remaining);
         }
     },
     Red},
    {"TotalsDisagree", [](auto& parts) { parts[1].total += 2; }, Red},
    {"CountsDisagree", [](auto& parts) { parts[2].count += 1; }, Red},
    {"MorePartsThanCounted",
     [](auto& parts) {
         for (EmbeddedPart& part : parts)
             part.count -= 1;
     },
     Red},
    {"PartLongerThanItsEscape", [](auto& parts) { parts[0].size += 2; }, Red},
    {"RemainingDisagrees", [](auto& parts) { parts[1].remaining -= 2; }, Red},
    {"NotAnEnhancedMetafile", [](auto& parts) { parts[0].bytes[40] = 'X'; }, Red},
};

INSTANTIATE_TEST_SUITE_P(Metafile, EmbeddedEmf, ::testing::ValuesIn(embeddedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- recognition -------------------------------------------------------------------------

TEST(MetafileRecognition, HeadersAreKnownByTheirBytes) {
    EXPECT_TRUE(platform::metafile::looksLikeMetafile(wmf().build(true)));
    EXPECT_TRUE(platform::metafile::looksLikeMetafile(wmf().build(false)));
    EXPECT_TRUE(platform::metafile::looksLikeMetafile(EmfBuilder().build()));
    EXPECT_FALSE(platform::metafile::looksLikeMetafile(QByteArray("\x89PNG\r\n\x1a\n0000", 12)));
    EXPECT_FALSE(platform::metafile::looksLikeMetafile(QByteArray("BM")));
    EXPECT_FALSE(platform::metafile::looksLikeMetafile(QByteArray()));
}

TEST(MetafileRecognition, NonMetafilesAreRefused) {
    EXPECT_FALSE(Metafile::parse(QByteArray()));
    EXPECT_FALSE(Metafile::parse(QByteArray("GIF89a\x01\x00\x01\x00", 10)));
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i) {
        QByteArray noise(int(random.bounded(2000)), '\0');
        for (char& c : noise)
            c = char(random.bounded(256));
        EXPECT_FALSE(Metafile::parse(noise));
    }
}

// ---- damaged and hostile files -----------------------------------------------------------

// Plays a file that must neither crash nor take long; returns the rendering (null if refused).
// Hostile files must play to their end (a hang fails through the test's own time-out).
// Plays a damaged or hostile file: the result is a null image (not a usable metafile) or one of
// the size asked. Files whose rendering is not checked further are played at a size that is
// neither square nor the picture's own.
QImage playsQuickly(const QByteArray& bytes, QSize asked = QSize(100, 100)) {
    QImage image = renderAt(bytes, asked);
    EXPECT_TRUE(image.isNull() || image.size() == asked)
        << image.width() << "x" << image.height() << " from " << bytes.size() << " bytes";
    return image;
}

constexpr QSize AnySize(61, 37);

TEST(MetafileHostile, EveryTruncationIsSafe) {
    WmfBuilder w = wmf();
    fillOnly(w, Red)
        .rectangle(0, 0, 50, 50)
        .textOut(10, 10, "abc")
        .stretchDib(QRect(0, 0, 9, 9), twoByTwo());
    EmfBuilder e;
    e.createBrush(1, 0, Red).selectObject(1).rectangle(0, 0, 50, 50);
    e.textOutW(1, 1, QStringLiteral("abc")).stretchDiBits(QRect(0, 0, 9, 9), twoByTwo());
    EmfPlusBuilder p;
    p.header().solidBrush(1, 0xffff0000).pen(2, 3, 0xff000000).hatchBrush(5, 3, Red, White);
    p.textureBrush(6, Blue).fillRectWith(6, QRectF(0, 0, 9, 9)).fillRectWith(5, QRectF(9, 9, 9, 9));
    p.polygonPath(3, {QPointF(0, 0), QPointF(50, 0), QPointF(0, 50)}).fillPath(3, 1);
    p.font(4, 12, QStringLiteral("DejaVu Sans"))
        .drawString(4, 0xff000000, QRectF(0, 0, 50, 20), QStringLiteral("abc"));
    const QByteArray plus = emfPlusOnly(p);
    const QByteArray carrying = redWmfCarrying(embeddedParts(blueEmf(), 64));
    for (const QByteArray& whole : {w.build(true), w.build(false), e.build(), plus, carrying})
        for (qsizetype n = 0; n < whole.size(); ++n)
            playsQuickly(whole.left(n), AnySize);
    // A file cut inside its records keeps what came before the cut.
    const QByteArray wmfBytes = w.build(true);
    expectChecks(renderAt(wmfBytes.left(wmfBytes.size() - 30)), {pixel(40, 40, Red)});
}

TEST(MetafileHostile, GarbageAfterAHeaderIsSafe) {
    QRandomGenerator random(11);
    const QByteArray headers[] = {wmf().build(true).left(40), EmfBuilder().build().left(88)};
    for (const QByteArray& head : headers) {
        for (int i = 0; i < 200; ++i) {
            QByteArray bytes = head;
            QByteArray noise(int(random.bounded(600)), '\0');
            for (char& c : noise)
                c = char(random.bounded(256));
            playsQuickly(bytes + noise, AnySize);
        }
    }
}

TEST(MetafileHostile, RecordsOfSizeZeroEndThePlayback) {
    // A record that claims no size would be read for ever; the playback stops at it and keeps
    // what came before.
    QByteArray zeroWmf;
    put32(zeroWmf, 0);
    put16(zeroWmf, 0x041B);
    WmfBuilder w = wmf();
    fillOnly(w, Red).rectangle(0, 0, 50, 50).bytes(zeroWmf).rectangle(50, 50, 100, 100);
    expectChecks(playsQuickly(w.build()), {pixel(25, 25, Red), pixel(75, 75, None)});

    QByteArray zeroEmf;
    put32(zeroEmf, 43);
    put32(zeroEmf, 0);
    EmfBuilder e;
    e.createBrush(1, 0, Red)
        .selectObject(1)
        .rectangle(0, 0, 50, 50)
        .bytes(zeroEmf)
        .rectangle(50, 50, 100, 100);
    expectChecks(playsQuickly(e.build()), {pixel(25, 25, Red), pixel(75, 75, None)});
}

TEST(MetafileHostile, CountsBeyondTheRecordAreRefused) {
    WmfBuilder w = wmf();
    fillOnly(w, Red);
    w.record(0x0324, {32767, 0, 0, 100, 0}); // a polygon of 32767 points, with one
    w.record(0x0538, {65535, 3, 3});         // 65535 polygons
    w.record(0x0521, {30000, 0x4141});       // text longer than its record
    w.rectangle(0, 0, 100, 100);
    expectChecks(playsQuickly(w.build()), {pixel(50, 50, Red)});

    EmfBuilder e;
    e.createBrush(1, 0, Red).selectObject(1);
    e.record(3, {0, 0, 0, 0, 0xffffffff, 1, 2});          // a polygon of 4 billion points
    e.record(8, {0, 0, 0, 0, 0x40000000, 0x7fffffff, 3}); // a billion polygons
    e.record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7fffffff, 76, 0, 0, 0, 0, 0, 0});
    e.rectangle(0, 0, 100, 100);
    expectChecks(playsQuickly(e.build()), {pixel(50, 50, Red)});
}

// A hatch shows lines of its fore colour on its back colour, not a colour between them.
TEST(MetafileEmfPlus, HatchBrushDrawsLinesOnItsBackground) {
    EmfPlusBuilder p;
    p.header().hatchBrush(0, 0, 0xff000000, 0xffffffff).fillRectWith(0, QRectF(0, 0, 100, 100));
    const QImage image = renderAt(emfPlusOnly(p));
    ASSERT_FALSE(image.isNull());
    int fore = 0, back = 0;
    for (int y = 10; y < 90; ++y) {
        fore += near(image.pixel(50, y), Black);
        back += near(image.pixel(50, y), White);
    }
    EXPECT_GE(fore, 8);
    EXPECT_GE(back, 40);
    EXPECT_EQ(fore + back, 80);
}

TEST(MetafileHostile, EmfPlusCountsSizesAndIndicesAreChecked) {
    EmfPlusBuilder p;
    p.header();
    QByteArray huge;
    put32(huge, 0xffff0000);
    put32(huge, 0x7fffffff);
    p.record(0x400A, 0x8000, huge);                  // rectangles beyond the record
    p.record(0x400D, 0x01, QByteArray(4, '\xff'));   // lines of 4 billion points
    p.record(0x4014, 0xC8, QByteArray(4, '\0'));     // a path of index 200
    p.record(0x4008, 0x8300, QByteArray(4, '\xff')); // an object of 4 GB in parts
    p.record(0x4008, 0x0300, QByteArray(8, '\xff')); // a path of 4 billion points
    p.fillEllipse(63, QRectF(0, 0, 100, 100));       // an empty slot
    p.fillRect(0xff0000ff, QRectF(0, 0, 100, 100));
    expectChecks(playsQuickly(emfPlusOnly(p)), {pixel(50, 50, Blue)});
}

TEST(MetafileHostile, BadObjectIndicesLeaveTheStateAlone) {
    WmfBuilder w = wmf();
    fillOnly(w, Red).selectObject(999).selectObject(65535).deleteObject(4000).selectObject(7);
    expectChecks(
        playsQuickly(w.rectangle(0, 0, 100, 100).build(true, QRect(0, 0, 100, 100), 96, 2)),
        {pixel(50, 50, Red)});

    EmfBuilder e;
    e.createBrush(1, 0, Red).selectObject(1).selectObject(0x7fffffff).selectObject(0x80000063);
    e.createBrush(0x7fffffff, 0, Blue).record(40, {0xfffffff0});
    expectChecks(playsQuickly(e.rectangle(0, 0, 100, 100).build()), {pixel(50, 50, Red)});
}

TEST(MetafileHostile, ObjectTableFullDropsNewObjects) {
    // Two slots: the third brush has nowhere to go and the second stays selected.
    WmfBuilder w = wmf();
    w.createBrush(0, Red).createBrush(0, Green).createBrush(0, Blue).selectObject(1).selectObject(
        2);
    w.createPen(5, 0, 0);
    expectChecks(
        playsQuickly(w.rectangle(0, 0, 100, 100).build(true, QRect(0, 0, 100, 100), 96, 2)),
        {pixel(50, 50, Green)});
}

TEST(MetafileHostile, HugeBitmapsAreSkipped) {
    // Headers of 100000 x 100000 pixels, and of a negative and a zero size, with a few bytes.
    for (auto [width, height] : {std::pair{100000, 100000}, {-5, 5}, {0, 10}, {40000, 40000}}) {
        QByteArray dib;
        for (int v : {40, width, height})
            put32(dib, v);
        put16(dib, 1);
        put16(dib, 8);
        put32(dib, 1); // run-length encoded: the bits need not cover the size
        for (int i = 0; i < 6; ++i)
            put32(dib, 0);
        dib.append(QByteArray(1024 + 16, '\x01'));
        QByteArray p;
        put32(p, 0x00CC0020);
        put16(p, 0);
        for (int v : {height, width, 0, 0, 100, 100, 0, 0})
            put16(p, v);
        WmfBuilder w = wmf();
        fillOnly(w, Red).rectangle(0, 0, 100, 100).raw(0x0F43, p + dib);
        expectChecks(playsQuickly(w.build()), {pixel(50, 50, Red)});
    }
}

TEST(MetafileHostile, ZeroAndNegativeSizesDrawNothing) {
    EXPECT_FALSE(Metafile::parse(EmfBuilder().build(QRect(0, 0, 0, 0), QRect(0, 0, 0, 0))));
    EXPECT_FALSE(Metafile::parse(WmfBuilder().build(false))); // nothing drawn, no extent
    WmfBuilder w = wmf();
    fillOnly(w, Red).setWindowExt(0, 0).record(0x0410, {0, 1, 0, 1}); // extents of 0, scales by 0/0
    w.rectangle(50, 50, 50, 90).ellipse(10, 10, 10, 10).record(0x061C, {5, 5, 70, 70, 70, 70});
    w.rectangle(0, 0, 10, 10);
    expectChecks(playsQuickly(w.build()), {pixel(5, 5, Red), pixel(50, 70, None)});
    const auto m = Metafile::parse(w.build());
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->render(QSize(0, 10)).isNull());
    EXPECT_TRUE(m->render(QSize(100000, 100000)).isNull());
    EXPECT_TRUE(m->render(QSize(2, 1000000)).isNull()) << "a strip a million pixels long";
}

TEST(MetafileHostile, APenAsWideAsAFieldAllowsCoversThePicture) {
    // 2^25 units wide: its round ends once took seconds to cut up; drawn, it covers everything.
    EmfBuilder e;
    e.createPen(1, 0, 0x2000001, Red).selectObject(1).record(27, {50, 50}).record(54, {60, 50});
    expectChecks(playsQuickly(e.build()), {pixel(0, 0, Red), pixel(99, 99, Red)});
}

TEST(MetafileHostile, AVertexMillionsOfUnitsAwayIsCutNotWalked) {
    // Filled: a triangle whose third corner lies 9 million units below the picture.
    EmfBuilder fill;
    fill.createBrush(1, 0, Red).selectObject(1).selectObject(0x80000008); // the null pen
    fill.poly(3, {{10, 10}, {90, 10}, {50, 9000000}});
    expectChecks(playsQuickly(fill.build()),
                 {pixel(50, 50, Red), pixel(50, 95, Red), pixel(5, 50, None), pixel(95, 50, None),
                  pixel(50, 5, None)});
    // Stroked: a line running 9 million units to the right.
    EmfBuilder stroke;
    stroke.createPen(1, 0, 3, Blue).selectObject(1).poly(4, {{10, 50}, {9000000, 50}});
    expectChecks(playsQuickly(stroke.build()), {pixel(50, 50, Blue), pixel(95, 50, Blue),
                                                pixel(5, 50, None), pixel(50, 40, None)});
}

TEST(MetafileHostile, ManyRecordsPlayInReasonableTime) {
    // A couple of hundred thousand full-picture rectangles: every record is played, quickly; the
    // last one, in another colour, covers the lower right quarter.
    QByteArray many;
    QByteArray one;
    put32(one, 3 + 4);
    put16(one, 0x041B);
    for (int v : {100, 100, 0, 0})
        put16(one, v);
    for (int i = 0; i < 200000; ++i)
        many.append(one);
    WmfBuilder w = wmf();
    fillOnly(w, Red).bytes(many).createBrush(0, Blue).selectObject(2).rectangle(50, 50, 100, 100);
    expectChecks(playsQuickly(w.build()), {pixel(25, 25, Red), pixel(75, 75, Blue)});
}

} // namespace
