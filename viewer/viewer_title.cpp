/*
 * Composes the title from its arguments alone; Zoom::Visualizza sets it as the window's caption.
 */
#include "viewer/viewer_title.h"

#include "platform/core/numbers.h"

namespace vistolo {

QString viewerTitle(std::int32_t index, const QString& folder, const QString& fileName) {
    QString title = QStringLiteral("Immagine n°  ") + platform::signBlank(index) +
                    QStringLiteral("   ") + folder;
    // "C:\" stays as it is, "C:\Foto" gains the separator, and so does an empty folder.
    if (!folder.endsWith(QLatin1Char('\\')))
        title += QLatin1Char('\\');
    return title + fileName;
}

} // namespace vistolo
