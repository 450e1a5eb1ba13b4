#pragma once

#include <QByteArray>
#include <QString>

namespace program {

/// What the command line asks for: `vistolo [FOLDER | PICTURE]`, or `--help`, `--version`.
struct CommandLine {
    enum class Action {
        Start,   ///< start, at `path` when it is not empty
        Help,    ///< print the help and end
        Version, ///< print the version and end
        Wrong,   ///< an option it does not know, or more than one path: `problem` says which
    };
    Action action = Action::Start;
    QByteArray path; ///< the folder or picture, as the host's bytes
    QString problem;
};

/// Reads the arguments after the program's name. "--" ends the options, so that a path may begin
/// with "-"; --help or --version anywhere before it wins over everything else.
CommandLine parseCommandLine(int argc, const char* const* argv);

QString helpText();
QString versionText();

/// Answers a command line that ends the program before it starts: prints the help or the version
/// on standard output (exit code 0), or the problem of a wrong one on standard error (code 2).
int answerCommandLine(const CommandLine& line);

/// After the main window's Load: opens the tree down to the folder of `path` (loading the
/// levels on the way as opening them by hand does), selects its node and shows its pictures as a
/// click on the node does; for a picture file, then opens the viewer on it. A path that names
/// nothing, lies outside every drive or cannot be shown leaves the start as it is; the reason is
/// written on standard error. Each step guarded.
void openFromCommandLine(const QByteArray& path);

} // namespace program
