// Writes the fuzzer's first inputs: small metafiles of every kind of record that the player's
// tests build, one file each, into the folder given.
#include "tests/metafile/record_builder.h"

#include <QFile>
#include <QString>

#include <cstdio>

using metafile_test::EmfBuilder;
using metafile_test::EmfPlusBuilder;
using metafile_test::put16;
using metafile_test::put32;
using metafile_test::WmfBuilder;

// Stops at the first file that cannot be written and exits with 1, so a script sees the failure.
// The folder must exist already, because opening a QFile for writing does not create one.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int n = 0;
    // Raises n before opening, so the first file is seed-001 and the number is padded to three
    // digits. A write that stores fewer bytes than given counts as failed.
    auto write = [&](const QByteArray& bytes) {
        QFile f(QStringLiteral("%1/seed-%2").arg(folder).arg(++n, 3, 10, QLatin1Char('0')));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 40));
    image.setPixel(1, 1, qRgb(0, 90, 250));

    WmfBuilder w;
    // The create calls here take no index: pen, brush and font are selected as 0, 1 and 2 in the
    // order they are made. Another create call put between them would shift the later numbers.
    w.setMapMode(8).setWindowOrg(0, 0).setWindowExt(100, 100).setPolyFillMode(2);
    w.createPen(0, 3, qRgb(0, 0, 0))
        .selectObject(0)
        .createBrush(2, qRgb(0, 128, 0), 4)
        .selectObject(1);
    w.rectangle(5, 5, 60, 60).ellipse(20, 20, 90, 80).polygon({{1, 1}, {50, 99}, {99, 1}});
    w.record(0x061C, {10, 10, 90, 90, 10, 10}).record(0x081A, {10, 50, 50, 90, 90, 90, 10, 10});
    w.record(0x0538, {2, 3, 3, 0, 0, 9, 0, 0, 9, 5, 5, 20, 5, 5, 20});
    w.record(0x001E, {}).record(0x0416, {70, 70, 10, 10}).record(0x0127, {0xffff});
    w.createFont(-12, "Arial", 450).selectObject(2).setTextAlign(6).textOut(50, 50, "Seed");
    w.stretchDib(QRect(0, 0, 30, 20), image).stretchDib(QRect(40, 40, 20, 20), image, 0x008800C6);
    // The same records are written twice, built with each value of the flag.
    if (!write(w.build(true)) || !write(w.build(false)))
        return 1;

    EmfBuilder e;
    // Unlike the 16-bit builder, the create calls name their own index as the first argument, and
    // selectObject must repeat it.
    e.createPen(1, 0x12200, 4, qRgb(0, 0, 200))
        .selectObject(1)
        .createBrush(2, 0, qRgb(250, 200, 0));
    e.selectObject(2).rectangle(0, 0, 50, 50).ellipse(40, 40, 90, 90);
    e.poly(2, {{0, 50}, {30, 0}, {60, 100}, {100, 50}}).poly(3, {{0, 0}, {100, 0}, {50, 80}});
    e.record(59, {})
        .poly(4, {{10, 10}, {90, 10}, {50, 90}})
        .record(60, {})
        .record(63, {0, 0, 0, 0});
    e.record(33, {}).intersectClip(0, 0, 50, 100).record(17, {3}).rectangle(0, 0, 1000, -1000);
    e.record(34, {-1}).record(75, {48, 5, 32, 1, 1, 16, 0, 0, 50, 100, 0, 0, 50, 100});
    e.createFont(3, -20, QStringLiteral("DejaVu Sans"), 300).selectObject(3);
    e.textOutW(10, 10, QStringLiteral("seed text"), 2, QRect(0, 0, 80, 30));
    e.stretchDiBits(QRect(10, 60, 30, 30), image);
    if (!write(e.build()))
        return 1;
    // The enhanced metafile carried in a 16-bit one, in three parts.
    WmfBuilder carrier;
    // A third rounded down, plus one, keeps the count at three: 1000 bytes go as 334, 334 and 332,
    // where pieces of 333 would leave a fourth of one byte.
    carrier.embeddedEmf(e.build(), int(e.build().size() / 3 + 1)).rectangle(0, 0, 10, 10);
    if (!write(carrier.build(true)))
        return 1;
    // EMF+ records with no EMF drawing beside them: objects, transforms, clips, shapes, text.
    EmfPlusBuilder p;
    // Objects take the numbers 0 to 5, and the drawing calls further down refer to them by these,
    // so the definitions must come first. fillPath(4, 3), for one, fills path 4 with brush 3.
    p.header()
        .solidBrush(0, 0xff2040c0)
        .pen(1, 2, 0x80000000)
        .hatchBrush(2, 4, 0xff000000, 0xffffffff);
    p.textureBrush(3, qRgb(10, 200, 30))
        .polygonPath(4, {QPointF(0, 0), QPointF(60, 10), QPointF(20, 70)});
    p.font(5, 14, QStringLiteral("DejaVu Sans"));
    p.setWorldTransform(QTransform(1, 0.2, 0, 1, 5, 5)).setClipRect(QRectF(0, 0, 90, 90));
    p.fillRect(0xffffe000, QRectF(0, 0, 40, 40)).fillRectWith(2, QRectF(40, 0, 40, 40));
    p.fillEllipse(0, QRectF(10, 40, 50, 30)).fillPath(4, 3);
    p.drawLines(1, {QPointF(0, 90), QPointF(90, 0), QPointF(90, 90)});
    p.drawString(5, 0xff000000, QRectF(5, 60, 80, 30), QStringLiteral("EMF+ seed"));
    if (!write(EmfBuilder().bytes(p.comment()).build()))
        return 1;
    // A full run reports 5, one for each write call above.
    std::printf("%d seeds\n", n);
    return 0;
}
