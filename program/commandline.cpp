#include "program/commandline.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/core/guard.h"
#include "platform/files/argumentpath.h"
#include "program/open_viewer.h"
#include "program/picture_first.h"
#include "tree/tree_modulo.h"
#include "viewer/zoom.h"

#include <cstdio>
#include <cstring>

#ifndef VISTOLO_VERSION
#define VISTOLO_VERSION "0"
#endif

namespace program {

using platform::guarded::step;
using platform::guarded::valueOr;

namespace {

// A message on standard error, naming the path as it was given (its bytes as they are).
void complain(const QByteArray& path, const char* why) {
    std::fprintf(stderr, "vistolo: %s: %s\n", path.constData(), why);
}

platform::Node nodeByKey(const QString& key) {
    return valueOr([&] { return vistolo::FOTO().TreeView1.node(key); }, platform::Node());
}

// The drive's node: the child of "Computer" whose text begins with its letter and colon.
platform::Node driveNode(QChar letter) {
    return valueOr(
        [&] {
            const platform::Node computer =
                vistolo::FOTO().TreeView1.node(QStringLiteral("Computer"));
            const QString start = QString(letter) + QLatin1Char(':');
            for (int i = 1; i <= computer.children(); ++i)
                if (computer.child(i).text().startsWith(start))
                    return computer.child(i);
            return platform::Node();
        },
        platform::Node());
}

// The node of a folder ("C:\" for a drive root), reached from its drive down. The tree holds
// two levels below every node that was opened; a level not loaded yet is loaded by opening the
// node above it as a click on that node does (without showing its pictures).
platform::Node openTreeAt(const QString& folder) {
    platform::Node node = driveNode(folder.at(0));
    QString key = folder.left(2);
    for (const QString& name : folder.mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (node.isNull())
            break;
        key += QLatin1Char('\\') + name;
        platform::Node next = nodeByKey(key);
        if (next.isNull()) {
            step([&] { node.setSelected(platform::True); });
            step([&] {
                QString path = node.fullPath();
                vistolo::TREE_MODULO::ApriNodo(path);
            });
            next = nodeByKey(key);
        }
        node = next;
    }
    return node;
}

// The thumbnail of a file of the folder shown: its entry's place in File1, plus one; 0 when the
// sheet has none for it (its name does not match the pattern).
std::int32_t thumbnailOf(const QString& name) {
    vistolo::Foto& f = vistolo::FOTO();
    const std::int32_t n = valueOr([&] { return f.File1.listCount(); }, 0);
    for (std::int32_t i = 0; i < n; ++i)
        if (valueOr([&] { return f.File1.list(i); }, QString()) == name)
            return f.Foto1.exists(i + 1) ? i + 1 : 0;
    return 0;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine out;
    bool options = true;
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (options && arg == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        } else if (options && arg.startsWith('-') && arg != "-") {
            if (out.action != CommandLine::Action::Wrong)
                out = {CommandLine::Action::Wrong,
                       {},
                       QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(arg))};
        } else if (++paths == 1) {
            if (out.action != CommandLine::Action::Wrong)
                out.path = arg;
        } else if (out.action != CommandLine::Action::Wrong) {
            out = {CommandLine::Action::Wrong, {}, QStringLiteral("one folder or picture at most")};
        }
    }
    return out;
}

QString helpText() {
    return QStringLiteral(
        "Usage: vistolo [FOLDER | PICTURE]\n"
        "Browses picture folders: the folders as a tree, the pictures of the folder clicked as\n"
        "thumbnails; a click on a thumbnail shows the picture at its own size.\n"
        "\n"
        "  FOLDER      start with the folder selected in the tree and its pictures shown\n"
        "  PICTURE     the same for the picture's folder, then show the picture\n"
        "  --help      print this help and end\n"
        "  --version   print the version and end\n"
        "\n"
        "The drives: C: is /, D:, E:, ... the other mounted file systems. VISTOLO_DRIVES\n"
        "replaces the table, e.g. VISTOLO_DRIVES='C=/srv/photos|SISTEMA;D=/media/usb'.\n");
}

QString versionText() {
    return QStringLiteral("vistolo " VISTOLO_VERSION "\n");
}

int answerCommandLine(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Wrong:
    case CommandLine::Action::Start:
        break;
    }
    std::fprintf(stderr, "vistolo: %s\nTry 'vistolo --help'.\n",
                 line.problem.toLocal8Bit().constData());
    return 2;
}

void openFromCommandLine(const QByteArray& path) {
    using Kind = platform::ArgumentPath::Kind;
    const platform::ArgumentPath where = platform::locateArgument(path);
    switch (where.kind) {
    case Kind::Missing:
        return complain(path, "no such file or folder");
    case Kind::OutsideDrives:
        return complain(path, "outside every drive (VISTOLO_DRIVES sets the drives)");
    case Kind::Hidden:
        return complain(path, "hidden files and folders are not shown");
    case Kind::Folder:
    case Kind::File:
        break;
    }
    vistolo::Foto& f = vistolo::FOTO();
    const QString folder = where.folder();
    const QString picture = where.name();

    // The viewer opened on the picture first steps through the sheet's pictures from now on, or,
    // when the sheet does not show it, keeps what it shows.
    const auto handOver = [](std::int32_t index) {
        if (pictureShownFirst())
            vistolo::ZOOM().sheetReady(index);
    };
    const platform::Node before = f.TreeView1.selectedItem();
    const platform::Node node = openTreeAt(folder);
    if (node.isNull()) {
        handOver(0);
        // What the walk loaded stays, as after the user opened it; the selection goes back.
        if (!before.isNull())
            step([&] { before.setSelected(platform::True); });
        return complain(path, "the folder has no node in the tree");
    }
    // Selected and clicked, as the user does: the tree's NodeClick shows the folder.
    step([&] { node.setSelected(platform::True); });
    f.TreeView1.raiseNodeClick(node.index());
    if (picture.isEmpty())
        return;
    // A click on another node during the fill shows another folder: the picture is not in it.
    if (vistolo::PercorsoCorrente != folder)
        return handOver(0);
    const std::int32_t index = thumbnailOf(picture);
    handOver(index);
    if (index == 0)
        return complain(path, "not one of the picture types shown");
    // A viewer that showed it first is not opened again, also when it was closed since.
    if (!pictureShownFirst())
        openViewerAt(index);
}

} // namespace program
