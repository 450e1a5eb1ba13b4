// Draws the project's own pictures into the data folder given as the argument: the window's
// camera icon, the tree's two folder images and the stand-in Windows directory whose explorer.exe
// is an icon file (icon 0 a computer, 1 a folder, 2 a drive, 3 a desktop); and, into the icon
// theme folder given second, the program's icon for the desktop.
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

void box(QImage& img, int x0, int y0, int x1, int y1, QRgb outline, bool dither) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
            img.setPixel(x, y, edge ? outline : (dither && (x + y) % 2 ? Silver : Yellow));
        }
}

QImage folderImage(bool open) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(White);
    box(img, 1, 2, 6, 4, Grey, true); // the tab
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
        img.setPixel(x, 14, Black); // the shadow along the bottom
    for (int y = 5; y <= 14; ++y)
        img.setPixel(15, y, Black);
    return img;
}

QImage canvas(int size = 32) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// The camera of the window icon and of the program's icon in the desktop's theme, on a 32 x 32
// grid: one list of shapes, painted at every size and written as SVG, so that the two agree.
struct Shape {
    enum Kind { RoundedRect, Rect, Ellipse } kind;
    QRectF box;
    QColor fill;
    bool outlined; // a dark pen of one grid unit
};

const QList<Shape>& cameraShapes() {
    static const QList<Shape> shapes = {
        {Shape::RoundedRect, {2.5, 9.5, 27, 18}, QColor(0x50, 0x50, 0x58), true},
        {Shape::Rect, {10.5, 5.5, 10, 5}, QColor(0x70, 0x70, 0x78), true},   // the viewfinder hump
        {Shape::Rect, {4.5, 7.5, 4, 2}, QColor(0xC0, 0x30, 0x30), true},     // the shutter button
        {Shape::Ellipse, {9, 11.5, 14, 14}, QColor(0xE0, 0xE0, 0xE8), true}, // the lens ring
        {Shape::Ellipse, {11.5, 14, 9, 9}, QColor(0x20, 0x40, 0x90), true},  // the lens
        {Shape::Ellipse, {13.2, 15.7, 2.6, 2.6}, Qt::white, false},          // its highlight
        {Shape::Rect, {24, 12, 3, 2}, QColor(0xFF, 0xF0, 0xA0), false},      // the flash
    };
    return shapes;
}

const QColor CameraOutline(0x20, 0x20, 0x20);
constexpr qreal CornerRadius = 3;

QImage camera(int size = 32) {
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    for (const Shape& s : cameraShapes()) {
        p.setPen(s.outlined ? QPen(CameraOutline, 1) : QPen(Qt::NoPen));
        p.setBrush(s.fill);
        switch (s.kind) {
        case Shape::RoundedRect:
            p.drawRoundedRect(s.box, CornerRadius, CornerRadius);
            break;
        case Shape::Rect:
            p.drawRect(s.box);
            break;
        case Shape::Ellipse:
            p.drawEllipse(s.box);
            break;
        }
    }
    return img;
}

QByteArray cameraSvg() {
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                     "viewBox=\"0 0 32 32\">\n";
    const auto n = [](qreal v) { return QByteArray::number(v, 'g', 6); };
    for (const Shape& s : cameraShapes()) {
        const QRectF& b = s.box;
        QByteArray paint = "fill=\"" + s.fill.name().toLatin1() + "\"";
        if (s.outlined)
            paint += " stroke=\"" + CameraOutline.name().toLatin1() + "\" stroke-width=\"1\"";
        switch (s.kind) {
        case Shape::RoundedRect:
        case Shape::Rect: {
            const QByteArray corner =
                s.kind == Shape::RoundedRect ? " rx=\"" + n(CornerRadius) + "\"" : QByteArray();
            svg += "  <rect x=\"" + n(b.x()) + "\" y=\"" + n(b.y()) + "\" width=\"" + n(b.width()) +
                   "\" height=\"" + n(b.height()) + "\"" + corner + " " + paint + "/>\n";
            break;
        }
        case Shape::Ellipse:
            svg += "  <ellipse cx=\"" + n(b.center().x()) + "\" cy=\"" + n(b.center().y()) +
                   "\" rx=\"" + n(b.width() / 2) + "\" ry=\"" + n(b.height() / 2) + "\" " + paint +
                   "/>\n";
            break;
        }
    }
    return svg + "</svg>\n";
}

QImage computer() {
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

QImage folderIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xF0, 0xD0, 0x50));
    p.drawRect(2, 6, 12, 5);
    p.drawRect(2, 9, 27, 19);
    return img;
}

QImage driveIcon() {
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

QImage desktop() {
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x00, 0x80, 0x80));
    p.drawRect(2, 4, 27, 20);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(2, 24, 27, 4); // the task bar
    p.setBrush(QColor(0x00, 0x80, 0x00));
    p.drawRect(3, 25, 5, 2); // its start button
    p.setBrush(Qt::white);
    p.drawRect(6, 8, 4, 4); // icons on the desktop
    p.drawRect(6, 15, 4, 4);
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawRect(14, 8, 4, 4);
    return img;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program's icon in the hicolor theme: the camera at every size the theme lists, and as SVG.
bool writeThemeIcons(const QString& themeFolder) {
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeFolder).arg(size);
        ok = ok && QDir().mkpath(dir) && camera(size).save(dir + QStringLiteral("/vistolo.png"));
    }
    const QString scalable = themeFolder + QStringLiteral("/scalable/apps");
    return ok && QDir().mkpath(scalable) &&
           writeFile(scalable + QStringLiteral("/vistolo.svg"), cameraSvg());
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA-FOLDER ICON-THEME-FOLDER\n", argv[0]);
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
    if (!writeThemeIcons(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write the icons into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
