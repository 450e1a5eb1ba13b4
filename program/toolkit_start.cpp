#include "program/toolkit_start.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace program {

const char* const NoDisplayMessage =
    "vistolo: cannot open a display: no X server answers at DISPLAY and no Wayland compositor "
    "is found";

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    int line;
    QByteArray function;
    QString text;
};

QList<HeldMessage> held;
QtMessageHandler passOn = nullptr;
CommandLine line;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held.append({type, context.category, context.file, context.line, context.function, text});
        return;
    }
    // Qt aborts after a fatal message; the only one while the application object is made is that
    // no platform could start.
    std::fflush(stdout);
    if (line.action == CommandLine::Action::Wrong)
        ::_exit(answerCommandLine(line));
    std::fprintf(stderr, "%s\n", NoDisplayMessage);
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace

void choosePlatformOrder() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

ToolkitStart::ToolkitStart(const CommandLine& early) {
    line = early;
    held.clear();
    passOn = qInstallMessageHandler(holdMessage);
}

ToolkitStart::~ToolkitStart() {
    qInstallMessageHandler(passOn);
    // The platform's own failure to start, when a later one of the order started instead, is no
    // news to the user.
    const bool onX = QGuiApplication::platformName() == QStringLiteral("xcb");
    for (const HeldMessage& m : std::as_const(held)) {
        if (!onX && (m.category == "qt.qpa.xcb" || m.category == "qt.qpa.plugin"))
            continue;
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.constData());
        if (passOn)
            passOn(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    held.clear();
}

} // namespace program
