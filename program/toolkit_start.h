#pragma once

#include "program/commandline.h"

namespace program {

/// The windowing platforms Qt tries in turn where the user names none (QT_QPA_PLATFORM or
/// -platform): X first, so that under a Wayland session with XWayland the windows keep the
/// places the program gives them, then Wayland itself.
void choosePlatformOrder();

/// Watches the making of the application object. Qt's messages meanwhile are held back and
/// passed on when it is made; those of a platform that failed before another one was taken are
/// dropped. When no platform starts (no display), Qt would abort: instead, one line goes to
/// standard error and the program ends with exit code 1 (or, when the command line is wrong,
/// with its complaint and code 2), leaving no core.
class ToolkitStart {
public:
    explicit ToolkitStart(const CommandLine& early);
    ~ToolkitStart();
    ToolkitStart(const ToolkitStart&) = delete;
    ToolkitStart& operator=(const ToolkitStart&) = delete;
};

/// The line said when no display can be reached.
extern const char* const NoDisplayMessage;

} // namespace program
