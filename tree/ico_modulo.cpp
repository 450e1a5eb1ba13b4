#include "tree/ico_modulo.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/core/numbers.h"
#include "platform/files/paths.h"
#include "platform/shell/shellicons.h"
#include "tree/tree_state.h"

#include <algorithm>
#include <cstring>

namespace vistolo::ICO_MODULO {

namespace {

// SHGFI_SYSICONINDEX | SHGFI_EXETYPE | SHGFI_TYPENAME | SHGFI_DISPLAYNAME | SHGFI_SHELLICONSIZE |
// SHGFI_SMALLICON: 0x6605.
constexpr std::uint32_t QueryFlags = platform::SHGFI_SYSICONINDEX | platform::SHGFI_EXETYPE |
                                     platform::SHGFI_TYPENAME | platform::SHGFI_DISPLAYNAME |
                                     platform::SHGFI_SHELLICONSIZE | platform::SHGFI_SMALLICON;
static_assert(QueryFlags == 0x6605);

// A text into a field of the single-byte record: the host's bytes, at most all but the last
// byte of the field, so that a 0 still ends it.
template <std::size_t N> void textToField(const QString& text, char (&field)[N]) {
    const QByteArray bytes = platform::nameToHost(text).left(static_cast<qsizetype>(N) - 1);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

template <std::size_t N> QString fieldToText(const char (&field)[N]) {
    const std::size_t length = std::find(field, field + N, '\0') - field;
    return platform::nameFromHost(QByteArray(field, static_cast<qsizetype>(length)));
}

// The shell query of a path. InfoFile goes into a zeroed buffer of the single-byte form and comes
// back from it, so that the fields the query does not write keep their values.
platform::HIMAGELIST queryShell(const QString& path) {
    platform::SHFILEINFOA buffer{};
    buffer.hIcon = InfoFile.hIcon;
    buffer.iIcon = InfoFile.iIcon;
    buffer.dwAttributes = InfoFile.dwAttributes;
    textToField(InfoFile.szDisplayName, buffer.szDisplayName);
    textToField(InfoFile.szTypeName, buffer.szTypeName);

    const platform::HIMAGELIST list =
        platform::SHGetFileInfoA(path, 0, &buffer, sizeof buffer, QueryFlags);

    InfoFile.hIcon = buffer.hIcon;
    InfoFile.iIcon = buffer.iIcon;
    InfoFile.dwAttributes = buffer.dwAttributes;
    InfoFile.szDisplayName = fieldToText(buffer.szDisplayName);
    InfoFile.szTypeName = fieldToText(buffer.szTypeName);
    return list;
}

} // namespace

std::int16_t IconaFile(const QString& path) {
    Foto& f = FOTO();
    // The returned list is used as it comes: a path the shell cannot resolve draws nothing.
    const platform::HIMAGELIST list = queryShell(path);
    const QString key = QStringLiteral("A") + QString::number(InfoFile.iIcon);
    // An icon met before is found again by its key.
    const int n = f.ImageList1.count();
    for (int i = 1; i <= n; ++i)
        if (f.ImageList1.key(i) == key)
            return platform::toInt16(i);
    // A new icon is drawn over the white background of a cleared PicSmall and appended.
    f.PicSmall.setPicture(nullptr);
    f.PicSmall.setAutoRedraw(platform::True);
    platform::ImageList_Draw(list, InfoFile.iIcon, f.PicSmall.hDC(), 0, 0,
                             platform::ILD_TRANSPARENT);
    f.ImageList1.add(f.ImageList1.count() + 1, key, f.PicSmall.image());
    return platform::toInt16(f.ImageList1.count());
}

void IconaCartella(const QString& path) {
    // A path that the shell cannot resolve thus leaves 0.
    InfoFile.iIcon = 0;
    queryShell(path);
    IconaCorrente = InfoFile.iIcon;
}

std::int16_t IconaDaFile(const QString& file, std::int32_t n) {
    Foto& f = FOTO();
    // The caller has sized Pic; clearing it keeps the size.
    f.Pic.setPicture(nullptr);
    // The icon handle is not released. No icon (no file, no icon n) draws nothing, and the
    // image appended is then blank white.
    const platform::HICON icon = platform::ExtractIconA(file, n);
    platform::DrawIcon(f.Pic.hDC(), platform::toInt32(f.Pic.currentX()),
                       platform::toInt32(f.Pic.currentY()), icon);
    f.ImageList1.add(f.ImageList1.count() + 1, f.Pic.image());
    return platform::toInt16(f.ImageList1.count());
}

} // namespace vistolo::ICO_MODULO
