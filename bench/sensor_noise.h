#pragma once

// Shared by the benchmarks that make photo-like JPEGs: noise as a camera's sensor adds it, so
// that a file is as big and as slow to decode as a camera's.
#include <QImage>

#include <algorithm>

namespace bench {

/// Adds to every channel of every pixel a value in -spread/2 .. spread/2, the same for a seed.
inline void addSensorNoise(QImage& img, int seed, int spread) {
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        quint32 state = static_cast<quint32>(seed * 7919 + y * 104729 + 1);
        for (int x = 0; x < img.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = static_cast<int>((state >> 24) % quint32(spread)) - spread / 2;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

} // namespace bench
