/*
 * Paints small icons in code from rectangles, polygons and ellipses, so that a name has a picture
 * without an image file or a theme. drawnShellIcon takes a transparent image from blankShellIcon,
 * opens one painter on it and picks the shapes by comparing the name. Shapes are placed on a 16 x
 * 16 logical grid, which the image's device pixel ratio turns into real pixels. The helpers leave
 * their pen and brush set in the painter, so code that draws on after them sets its own, and later
 * shapes cover earlier ones.
 */
#include "platform/shell/drawnicons.h"

#include <QPainter>

#include <cstdint>

namespace platform {

QImage blankShellIcon(qreal ratio) {
    // Rounded, since a ratio need not be whole: 1.5 gives 24 pixels a side.
    const int side = qRound(ShellIconSide * ratio);
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, a painter on the image works in logical units, so the same shapes fit at
    // any ratio.
    img.setDevicePixelRatio(ratio);
    // A new QImage's pixels are uninitialised, so the fill is needed before anything is blended
    // onto them.
    img.fill(Qt::transparent);
    return img;
}

namespace {

void drawFolder(QPainter& p) {
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xF0, 0xD0, 0x50));
    p.drawRect(1, 2, 5, 2); // the tab
    // A one-unit pen adds to a rectangle's extent: this one reaches from column 1 to 15 and from
    // row 4 to 14, inside the 16 units.
    p.drawRect(1, 4, 14, 10);
}

// A folder with a small picture in its lower right corner.
void drawFolderWithMark(QPainter& p, const QColor& fill, const QColor& line) {
    drawFolder(p);
    p.setPen(line);
    p.setBrush(fill);
    p.drawRect(8, 8, 6, 6);
}

// Draws a sheet with lines of writing on every second row, stopping short of the lower edge. With
// y = 1 and h = 14 the lines are at 3, 5, 7, 9, 11 and 13; with y = 6 and h = 8 at 8, 10 and 12.
void drawPage(QPainter& p, int x, int y, int w, int h, bool dashed) {
    QPen pen(QColor(0x50, 0x50, 0x50));
    if (dashed)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::white);
    p.drawRect(x, y, w, h);
    // Setting a plain colour makes a new solid pen, so the writing is not dotted even when the
    // outline is.
    p.setPen(QColor(0x90, 0x90, 0x90));
    for (int ly = y + 2; ly < y + h - 1; ly += 2)
        p.drawLine(x + 2, ly, x + w - 2, ly);
}

void drawDriveBox(QPainter& p, int x, int w, const QColor& body, const QColor& light) {
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(body);
    p.drawRect(x, 5, w, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    // Without a pen the light is exactly 2 x 2 units, placed from the box's right edge: x = 1 and
    // w = 14 put it at column 12.
    p.drawRect(x + w - 3, 9, 2, 2);
}

// A hue of its own for a name: a small hash of our own, the same in every run.
QColor markColour(const QString& name) {
    std::uint32_t h = 2166136261u;
    for (char c : name.toUtf8()) {
        // Through unsigned char, because a plain char may be signed and would then spread its sign
        // bit over the whole hash for bytes above 127.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // The remainder keeps the hue within 0 to 359, while saturation and value are fixed so that
    // marks differ by hue alone. The name "a" hashes to 3826002220, which gives hue 340. Two names
    // may share a hue.
    return QColor::fromHsv(static_cast<int>(h % 360), 200, 220);
}

} // namespace

QImage drawnShellIcon(const QString& iconName, qreal ratio) {
    QImage img = blankShellIcon(ratio);
    QPainter p(&img);
    const QByteArray name = iconName.toUtf8();
    if (name == "text-x-generic") {
        drawPage(p, 3, 1, 10, 14, false);
    } else if (name == "application-x-executable") {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 14, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(2, 3, 13, 3); // the title bar
    } else if (name == "folder") {
        drawFolder(p);
    } else if (name == "folder-open") {
        drawFolder(p);
        p.setPen(QColor(0x80, 0x60, 0x00));
        p.setBrush(QColor(0xFF, 0xE8, 0x90));
        // The flap is wider than the folder's back and slants to the left, so the body behind it
        // still shows at the top.
        const QPoint flap[] = {{3, 7}, {15, 7}, {13, 14}, {1, 14}};
        p.drawPolygon(flap, 4);
    } else if (name == "drive-harddisk") {
        drawDriveBox(p, 1, 14, QColor(0xC0, 0xC0, 0xC0), QColor(0x00, 0xC0, 0x00));
    } else if (name == "drive-removable-media") {
        drawDriveBox(p, 3, 10, QColor(0x60, 0x80, 0xC0), QColor(0xFF, 0xA0, 0x00));
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawRect(6, 1, 4, 4); // the plug
    } else if (name == "media-optical") {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x50, 0x50, 0x60));
        p.setBrush(QColor(0xD8, 0xD8, 0xE8));
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setBrush(QColor(0x90, 0xB0, 0xE0));
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
    } else if (name == "folder-remote") {
        drawFolder(p);
        // Turned on only after the folder is drawn, so that its straight edges stay crisp while
        // the globe is smoothed.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x10, 0x30, 0x80));
        p.setBrush(QColor(0x40, 0x80, 0xE0));
        p.drawEllipse(QPointF(11, 11), 3.5, 3.5);
        p.drawLine(QPointF(7.5, 11), QPointF(14.5, 11));
    } else if (name == "user-home") {
        p.setPen(QColor(0x60, 0x20, 0x10));
        p.setBrush(QColor(0xC0, 0x40, 0x30));
        const QPoint roof[] = {{8, 1}, {15, 7}, {1, 7}};
        p.drawPolygon(roof, 3);
        p.setBrush(QColor(0xF0, 0xE0, 0xC0));
        p.drawRect(3, 7, 10, 7);
        p.setBrush(QColor(0x80, 0x50, 0x20));
        p.drawRect(7, 10, 2, 4); // the door
    } else if (name == "user-desktop") {
        p.setPen(Qt::black);
        p.setBrush(QColor(0x00, 0x80, 0x80));
        p.drawRect(1, 2, 14, 9);
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(5, 12, 6, 2); // the stand
    } else if (name == "folder-documents") {
        drawFolder(p);
        drawPage(p, 8, 6, 6, 8, false);
    } else if (name == "folder-download") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xA0, 0x30));
        // The shaft runs between columns 10 and 13, the head spreads to 8 and 15, and the tip is
        // at row 14.
        const QPoint arrow[] = {{10, 6}, {13, 6}, {13, 9}, {15, 9}, {11, 14}, {8, 9}, {10, 9}};
        p.drawPolygon(arrow, 7);
    } else if (name == "folder-music") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x10, 0x60));
        p.drawRect(12, 6, 1, 7);
        p.drawRect(12, 6, 3, 2);
        p.drawEllipse(9, 11, 4, 3);
    } else if (name == "folder-pictures") {
        drawFolderWithMark(p, QColor(0x80, 0xC0, 0xF0), QColor(0x20, 0x40, 0x80));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x90, 0x30));
        const QPoint hill[] = {{9, 14}, {11, 10}, {14, 14}};
        p.drawPolygon(hill, 3);
    } else if (name == "folder-videos") {
        drawFolderWithMark(p, QColor(0x20, 0x20, 0x20), Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QPoint play[] = {{10, 9}, {13, 11}, {10, 13}};
        p.drawPolygon(play, 3);
    } else if (name == "folder-templates") {
        drawFolder(p);
        drawPage(p, 8, 6, 6, 8, true);
    } else if (name == "folder-publicshare") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x40, 0x90));
        p.drawEllipse(10, 6, 3, 3); // a person: the head, then the shoulders
        p.drawRect(9, 10, 5, 4);
    } else {
        // A folder of its own (a .directory Icon= the theme does not have).
        drawFolderWithMark(p, markColour(iconName), QColor(0x30, 0x30, 0x30));
    }
    return img;
}

} // namespace platform
