// Draws the project's own pictures into the data folder given as the argument: the window's
// camera icon, the tree's two folder images and the stand-in Windows directory whose explorer.exe
// is an icon file (icon 0 a computer, 1 a folder, 2 a drive, 3 a desktop).
#include "data/icon_writer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The standard 16-colour palette's colours used by the folder images.
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Grey = 0xFF808080;
constexpr QRgb Silver = 0xFFC0C0C0;
constexpr QRgb Yellow = 0xFFFFFF00;

void box(QImage& img, int x0, int y0, int x1, int y1, QRgb outline, bool dither)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
            img.setPixel(x, y, edge ? outline : (dither && (x + y) % 2 ? Silver : Yellow));
        }
}

QImage folderImage(bool open)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(White);
    box(img, 1, 2, 6, 4, Grey, true);  // the tab
    box(img, 1, 4, 14, 13, Grey, true);
    if (open) {
        // The front flap lies open, slanting down to the right over the body.
        for (int y = 7; y <= 13; ++y) {
            const int x0 = 1 + (13 - y) / 2;
            const int x1 = 14 + (13 - y) / 2 > 15 ? 15 : 14 + (13 - y) / 2;
            for (int x = x0; x <= x1; ++x) {
                const bool edge = x == x0 || x == x1 || y == 7 || y == 13;
                img.setPixel(x, y, edge ? Grey : ((x + y) % 2 ? Yellow : Silver));
            }
        }
    }
    for (int x = 2; x <= 15; ++x)
        img.setPixel(x, 14, Black);  // the shadow along the bottom
    for (int y = 5; y <= 14; ++y)
        img.setPixel(15, y, Black);
    return img;
}

QImage canvas(int size = 32)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

QImage camera()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawRoundedRect(QRectF(2.5, 9.5, 27, 18), 3, 3);
    p.setBrush(QColor(0x70, 0x70, 0x78));
    p.drawRect(QRectF(10.5, 5.5, 10, 5));  // the viewfinder hump
    p.setBrush(QColor(0xC0, 0x30, 0x30));
    p.drawRect(QRectF(4.5, 7.5, 4, 2));    // the shutter button
    p.setBrush(QColor(0xE0, 0xE0, 0xE8));
    p.drawEllipse(QPointF(16, 18.5), 7, 7);
    p.setBrush(QColor(0x20, 0x40, 0x90));
    p.drawEllipse(QPointF(16, 18.5), 4.5, 4.5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(14.5, 17), 1.3, 1.3);
    p.setBrush(QColor(0xFF, 0xF0, 0xA0));
    p.drawRect(QRectF(24, 12, 3, 2));      // the flash
    return img;
}

QImage computer()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(4, 2, 24, 19);
    p.setBrush(QColor(0x00, 0x80, 0x80));
    p.drawRect(7, 5, 18, 13);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(12, 21, 8, 3);
    p.drawRect(3, 24, 26, 5);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(6, 26, 20, 26);
    return img;
}

QImage folderIcon()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xF0, 0xD0, 0x50));
    p.drawRect(2, 6, 12, 5);
    p.drawRect(2, 9, 27, 19);
    return img;
}

QImage driveIcon()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(2, 11, 27, 11);
    p.setBrush(QColor(0x00, 0xC0, 0x00));
    p.drawRect(23, 18, 3, 2);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(5, 19, 18, 19);
    return img;
}

QImage desktop()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x00, 0x80, 0x80));
    p.drawRect(2, 4, 27, 20);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(2, 24, 27, 4);       // the task bar
    p.setBrush(QColor(0x00, 0x80, 0x00));
    p.drawRect(3, 25, 5, 2);        // its start button
    p.setBrush(Qt::white);
    p.drawRect(6, 8, 4, 4);         // icons on the desktop
    p.drawRect(6, 15, 4, 4);
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawRect(14, 8, 4, 4);
    return img;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA-FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out + QStringLiteral("/windows"));
    bool ok = writeFile(out + QStringLiteral("/camera.ico"),
                        imagefiles::writeIconFile({{camera(), 8, {}}}));
    ok = ok && folderImage(false).save(out + QStringLiteral("/folder-closed.png"));
    ok = ok && folderImage(true).save(out + QStringLiteral("/folder-open.png"));
    ok = ok && writeFile(out + QStringLiteral("/windows/explorer.exe"),
                         imagefiles::writeIconFile({{computer(), 32, {}},
                                                    {folderIcon(), 32, {}},
                                                    {driveIcon(), 32, {}},
                                                    {desktop(), 32, {}}}));
    if (!ok) {
        std::fprintf(stderr, "cannot write the data folder %s\n", argv[1]);
        return 1;
    }
    return 0;
}
