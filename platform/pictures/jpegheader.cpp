/*
 * Reads the marker segments at the head of a JPEG into a Layout, and rewrites the height in such a
 * head. readLayout() goes from segment to segment: the frame gives the size and components, the
 * Huffman segments fill the table slots, and the scan ties the two together, so both must come
 * before it. What does not fit the one kind of file wanted ends as Other, and a segment that runs
 * past the bytes given as NeedMore, after which the caller starts again with a longer head. Unless
 * the result is HeaderRead::Layout, the layout may be half filled.
 */
#include "platform/pictures/jpegheader.h"

#include <algorithm>

namespace platform::jpeg {

namespace {

// Without the cast a byte of 0xFF could come out as -1, where char is signed.
int byteAt(const QByteArray& b, qsizetype i) {
    return static_cast<std::uint8_t>(b[i]);
}

// High byte first: 0x01 0x2C is 300.
int wordAt(const QByteArray& b, qsizetype i) {
    return byteAt(b, i) << 8 | byteAt(b, i + 1);
}

// The frame's segment: 8-bit samples, its size and components.
bool readFrame(const QByteArray& b, qsizetype at, int length, Layout& layout) {
    // Enough to reach the component count at at + 5; the exact length is checked once that count
    // is known.
    if (length < 8 || byteAt(b, at) != 8)
        return false;
    layout.height = wordAt(b, at + 1);
    layout.width = wordAt(b, at + 3);
    // An offset from the start of b, which must therefore be the start of the file for
    // withHeight() to use it.
    layout.heightField = at + 1;
    const int n = byteAt(b, at + 5);
    // A height of 0, which the standard lets a later marker supply, is refused, since mcuRows is
    // worked out from it.
    if (n < 1 || n > 4 || length != 6 + 3 * n || layout.height == 0 || layout.width == 0)
        return false;
    layout.components.clear();
    for (int i = 0; i < n; ++i) {
        // Both sampling factors share a byte: 0x21 is 2 across and 1 down.
        const int hv = byteAt(b, at + 6 + 3 * i + 1);
        Component c;
        c.id = byteAt(b, at + 6 + 3 * i);
        c.h = hv >> 4;
        c.v = hv & 15;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        layout.components.push_back(c);
    }
    return true;
}

// One segment may hold several tables, and a later table for the same slot replaces the earlier
// one.
bool readTables(const QByteArray& b, qsizetype at, int length, Layout& layout) {
    qsizetype i = at;
    const qsizetype end = at + length;
    while (i < end) {
        // One byte of class and slot, then sixteen counts.
        if (i + 17 > end)
            return false;
        const int kind = byteAt(b, i) >> 4;
        const int slot = byteAt(b, i) & 15;
        if (kind > 1 || slot > 3)
            return false;
        HuffmanTable table;
        table.present = true;
        int total = 0;
        for (int l = 1; l <= 16; ++l) {
            table.counts[static_cast<std::size_t>(l)] = std::uint8_t(byteAt(b, i + l));
            total += table.counts[static_cast<std::size_t>(l)];
        }
        i += 17;
        // Whether the counts make a proper set of codes is not checked here: HuffmanDecoder does
        // that when a Walker is made.
        if (total > 256 || i + total > end)
            return false;
        for (int k = 0; k < total; ++k)
            table.values.push_back(std::uint8_t(byteAt(b, i + k)));
        i += total;
        // A DC value is a number of bits, at most 15 (libjpeg refuses more).
        if (kind == 0 && std::any_of(table.values.begin(), table.values.end(),
                                     [](std::uint8_t v) { return v > 15; }))
            return false;
        (kind == 0 ? layout.dc : layout.ac)[static_cast<std::size_t>(slot)] = table;
    }
    return true;
}

// The scan's segment: every component of the frame, in its order, sequential coefficients.
bool readScan(const QByteArray& b, qsizetype at, int length, Layout& layout) {
    const int n = byteAt(b, at);
    // A scan of only some components is refused, as the walk expects all of them in each MCU.
    if (n != int(layout.components.size()) || length != 4 + 2 * n)
        return false;
    for (int i = 0; i < n; ++i) {
        const int tables = byteAt(b, at + 2 + 2 * i);
        Component& c = layout.components[static_cast<std::size_t>(i)];
        if (byteAt(b, at + 1 + 2 * i) != c.id)
            return false; // the scan takes the components in another order than the frame
        c.dcTable = tables >> 4;
        c.acTable = tables & 15;
        // The tables must already have been read, so one defined after the scan's header does not
        // count.
        if (c.dcTable > 3 || c.acTable > 3 || !layout.dc[std::size_t(c.dcTable)].present ||
            !layout.ac[std::size_t(c.acTable)].present)
            return false;
    }
    // The last three bytes must say coefficients 0 to 63 at full precision, that is, whole blocks
    // in a single pass.
    const qsizetype s = at + 1 + 2 * n;
    return byteAt(b, s) == 0 && byteAt(b, s + 1) == 63 && byteAt(b, s + 2) == 0;
}

// The MCU's shape: one block for a single component; else each component's blocks in turn.
bool setGeometry(Layout& layout) {
    layout.blockComponents.clear();
    if (layout.components.size() == 1) {
        if (layout.components[0].h != 1 || layout.components[0].v != 1)
            return false;
        layout.mcuWidth = 8;
        layout.mcuHeight = 8;
        layout.blockComponents = {0};
    } else {
        int hmax = 1;
        int vmax = 1;
        for (const Component& c : layout.components) {
            hmax = std::max(hmax, c.h);
            vmax = std::max(vmax, c.v);
        }
        // Factors of 2 x 2, 1 x 1 and 1 x 1 give the blocks 0, 0, 0, 0, 1, 2 and an MCU of 16 x 16
        // pixels.
        for (std::size_t i = 0; i < layout.components.size(); ++i)
            for (int k = 0; k < layout.components[i].h * layout.components[i].v; ++k)
                layout.blockComponents.push_back(int(i));
        // libjpeg takes at most ten blocks an MCU.
        if (layout.blockComponents.size() > 10)
            return false;
        layout.mcuWidth = 8 * hmax;
        layout.mcuHeight = 8 * vmax;
    }
    // Rounded up, as a part MCU at the edge is coded whole: 1000 pixels in MCUs of 16 make 63.
    layout.mcusPerRow = (layout.width + layout.mcuWidth - 1) / layout.mcuWidth;
    layout.mcuRows = (layout.height + layout.mcuHeight - 1) / layout.mcuHeight;
    return true;
}

} // namespace

HeaderRead readLayout(const QByteArray& b, Layout& layout) {
    layout = Layout();
    if (b.size() < 4)
        return HeaderRead::NeedMore;
    if (byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8)
        return HeaderRead::Other;
    bool framed = false;
    qsizetype i = 2;
    for (;;) {
        if (i + 4 > b.size())
            return HeaderRead::NeedMore;
        if (byteAt(b, i) != 0xFF)
            return HeaderRead::Other;
        const int marker = byteAt(b, i + 1);
        if (marker == 0xFF) { // a fill byte before a marker
            ++i;
            continue;
        }
        const int length = wordAt(b, i + 2);
        // The length counts its own two bytes but not the marker's.
        if (length < 2)
            return HeaderRead::Other;
        const qsizetype at = i + 4;
        // The segment is held whole before its body is read, so the readers need check only
        // against its size.
        if (i + 2 + length > b.size())
            return HeaderRead::NeedMore;
        const int size = length - 2;
        switch (marker) {
        case 0xC0: // baseline
        case 0xC1: // extended sequential, Huffman
            // A second frame is refused, as it would replace the components.
            if (framed || !readFrame(b, at, size, layout))
                return HeaderRead::Other;
            framed = true;
            break;
        case 0xC4:
            if (!readTables(b, at, size, layout))
                return HeaderRead::Other;
            break;
        case 0xDD: // a restart interval
            if (size != 2)
                return HeaderRead::Other;
            // A later interval replaces an earlier one, and 0 turns restarts off.
            layout.restartInterval = wordAt(b, at);
            break;
        case 0xDA:
            if (!framed || !readScan(b, at, size, layout) || !setGeometry(layout))
                return HeaderRead::Other;
            layout.dataStart = at + size;
            return HeaderRead::Layout;
        default:
            // Any other frame (progressive, lossless, arithmetic, hierarchical) or a marker
            // that has no place before the scan.
            if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) ||
                marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) ||
                marker == 0xDC || marker == 0xDE || marker == 0xDF)
                return HeaderRead::Other;
            break; // tables, applications' segments, comments: not needed for the walk
        }
        i += 2 + length;
    }
}

// The header must start at the file's first byte and reach past the height field, and the height
// must fit 16 bits: 1000 is written as 0x03 0xE8. The caller's header is left as it was.
QByteArray withHeight(const Layout& layout, const QByteArray& header, int height) {
    QByteArray head = header;
    head[layout.heightField] = char(height >> 8);
    head[layout.heightField + 1] = char(height & 0xFF);
    return head;
}

} // namespace platform::jpeg
