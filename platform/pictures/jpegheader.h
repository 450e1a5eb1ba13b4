#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What a JPEG's markers say about its one scan, read without libjpeg: enough to walk its entropy-
// coded data MCU by MCU (jpegentropy.h) and to start a decode at any MCU row (jpegresume.h).
namespace platform::jpeg {

/// A Huffman table as the file gives it: how many codes of each length 1 to 16, and their values.
struct HuffmanTable {
    bool present = false;
    std::array<std::uint8_t, 17> counts{}; ///< counts[l]: codes of l bits; counts[0] unused
    std::vector<std::uint8_t> values;
};

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int dcTable = 0;
    int acTable = 0;
};

/// The layout of a sequential Huffman-coded JPEG whose one scan holds every component: without
/// restart markers, the kind of file whose rows can only be reached by walking its data from the
/// start, and whose walk this module makes fast; with them, one whose rows begin after its
/// markers.
struct Layout {
    int width = 0;
    int height = 0;
    std::vector<Component> components; ///< in the scan's order, which is the frame's
    std::array<HuffmanTable, 4> dc;
    std::array<HuffmanTable, 4> ac;
    int mcuWidth = 8;  ///< pixels
    int mcuHeight = 8; ///< pixels
    int mcusPerRow = 0;
    int mcuRows = 0;
    std::vector<int> blockComponents; ///< the component of each block of an MCU, in order
    int restartInterval = 0;          ///< MCUs between restart markers, 0 for none
    qsizetype heightField = 0;        ///< where the frame's two bytes of height lie in the file
    qsizetype dataStart = 0;          ///< the first byte of the entropy-coded data
};

enum class HeaderRead {
    Layout,   ///< a file of that kind: layout set
    Other,    ///< a JPEG of another kind (progressive, 12-bit, arithmetic, ...)
    NeedMore, ///< the header goes on past the bytes given
};

/// Reads the markers of the file that begins with head, up to the start of its scan's data.
HeaderRead readLayout(const QByteArray& head, Layout& layout);

/// The file's bytes before its data (header), its frame saying height rows: the head of a stream
/// that holds the file's rows from some row down.
QByteArray withHeight(const Layout& layout, const QByteArray& header, int height);

} // namespace platform::jpeg
