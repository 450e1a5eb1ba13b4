#include "platform/pictures/sharedthumbnail.h"

#include "platform/core/error.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The folders of the cache that the sheet's thumbnails can come from, smallest first, with the
// largest side a thumbnail in each may have.
struct SizeFolder {
    const char* name;
    int side;
};
constexpr SizeFolder SizeFolders[] = {{"normal", 128}, {"large", 256}};

// A thumbnail file bigger than this is no thumbnail of 256 x 256: it is not read.
constexpr qint64 MaxThumbnailBytes = qint64(1) << 20;

// The cache's folder, ending with "/"; empty when the environment names none. A relative
// XDG_CACHE_HOME is ignored (the cache under HOME is used): it would name a folder that moves
// with the working folder.
QByteArray cacheFolder() {
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    if (base.isEmpty() || !base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.cache";
    }
    return base + "/thumbnails/";
}

// Whether a thumbnail has the picture's proportions: its height is the picture's scaled to its
// width, or its width the picture's scaled to its height, within the pixel a thumbnailer rounds.
bool ofProportions(QSize thumbnail, QSize natural) {
    const double byWidth = double(natural.height()) * thumbnail.width() / natural.width();
    const double byHeight = double(natural.width()) * thumbnail.height() / natural.height();
    return std::abs(byWidth - thumbnail.height()) <= 1.0 ||
           std::abs(byHeight - thumbnail.width()) <= 1.0;
}

// The thumbnail at path when it is one of the file named by uri as the file is now: a PNG within
// side, of that URI and modification time (and size, where it tells one). Null otherwise.
QImage readValid(const QByteArray& path, int side, const QByteArray& uri,
                 const FileIdentity& original) {
    try {
        const HostFile file(path);
        if (file.size() <= 0 || file.size() > MaxThumbnailBytes)
            return {};
        QByteArray bytes = file.readAt(0, file.size());
        if (bytes.size() != file.size())
            return {};
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        // The size is read from the header before anything is decoded.
        const QSize size = reader.size();
        if (size.isEmpty() || size.width() > side || size.height() > side)
            return {};
        QImage image;
        if (!reader.read(&image) || image.size() != size)
            return {};
        if (image.text(QStringLiteral("Thumb::URI")) != QString::fromLatin1(uri))
            return {};
        bool ok = false;
        const qint64 mtime = image.text(QStringLiteral("Thumb::MTime")).trimmed().toLongLong(&ok);
        // Seconds, as stat(2) gives them; before 1970 they round down too.
        const qint64 seconds = original.mtimeNs >= 0
                                   ? original.mtimeNs / 1000000000
                                   : -((-original.mtimeNs + 999999999) / 1000000000);
        if (!ok || mtime != seconds)
            return {};
        const QString sizeText = image.text(QStringLiteral("Thumb::Size")).trimmed();
        if (!sizeText.isEmpty() && sizeText.toLongLong(&ok) != original.size)
            return {};
        return image;
    } catch (const Error&) {
        return {};
    }
}

} // namespace

QByteArray thumbnailUri(const QByteArray& hostPath) {
    // What a URI's path holds as it is; every other byte is escaped.
    static const char kept[] = "-._~!$&'()*+,=:@/";
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    for (const char c : hostPath) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            (u != 0 && std::strchr(kept, c))) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 15];
        }
    }
    return uri;
}

QByteArray thumbnailFileName(const QByteArray& uri) {
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

QImage sharedThumbnail(const QByteArray& hostPath, const FileIdentity& identity, QSize natural,
                       QSize display) {
    if (natural.isEmpty() || display.isEmpty() || !hostPath.startsWith('/'))
        return {};
    const QByteArray folder = cacheFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray uri = thumbnailUri(hostPath);
    const QByteArray name = thumbnailFileName(uri);
    const int longest = std::max(display.width(), display.height());
    for (const SizeFolder& size : SizeFolders) {
        // A smaller folder's thumbnail would be enlarged: the picture itself is better.
        if (size.side < longest)
            continue;
        const QImage thumbnail =
            readValid(folder + size.name + '/' + name, size.side, uri, identity);
        if (thumbnail.isNull() || thumbnail.width() < display.width() ||
            thumbnail.height() < display.height() || !ofProportions(thumbnail.size(), natural))
            continue;
        return thumbnail.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
    }
    return {};
}

} // namespace platform
