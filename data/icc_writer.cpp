#include "data/icc_writer.h"

namespace imagefiles {

QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& icc) {
    // A segment holds at most 65535 bytes: its length, the signature and the two numbers.
    constexpr int chunk = 65519;
    const int count = int((icc.size() + chunk - 1) / chunk);
    QByteArray segments;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = icc.mid(qsizetype(i) * chunk, chunk);
        const int length = 2 + 14 + int(part.size());
        segments += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) +
                    QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count) + part;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

} // namespace imagefiles
