// libFuzzer target for the metafile player: every input is parsed and, when it is a metafile,
// played at a thumbnail size and at a lopsided one. A crash, a sanitizer report or a run longer
// than the time-out is a fault. Built (VISTOLO_FUZZ) and run by fuzz/run.sh.
#include "metafile/metafile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)platform::metafile::looksLikeMetafile(bytes.left(64));
    const auto metafile = platform::metafile::Metafile::parse(bytes);
    if (!metafile)
        return 0;
    (void)metafile->sizeHiMetric();
    (void)metafile->render(QSize(48, 48));
    (void)metafile->render(QSize(97, 3));
    return 0;
}
