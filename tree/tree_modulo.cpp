#include "tree/tree_modulo.h"

#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/runtime.h"
#include "platform/core/error.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"
#include "platform/files/filesystem.h"
#include "platform/shell/shellicons.h"
#include "tree/ico_modulo.h"
#include "tree/load_reads.h"
#include "tree/tree_state.h"

#include <QElapsedTimer>
#include <QSet>

#include <chrono>
#include <optional>

namespace vistolo::TREE_MODULO {

using platform::guarded::step;
using platform::guarded::test;

namespace {

const QString Desktop = QStringLiteral("Desktop");
const QString Computer = QStringLiteral("Computer");

bool isDriveA(const QString& letter) {
    return letter.toUpper() == QLatin1String("A");
}

// Character positions are counted in 16 bits.
constexpr qsizetype MaxPosition = 32767;

// A load that runs for a click or an expansion lets events run between slices, so that a folder
// of thousands of folders does not freeze the window: a slice ends after SliceTime or after
// SliceWork adds, whichever comes first (what the load reads of the file system is read before,
// off the GUI thread). Clicks and expansions that arrive meanwhile wait their turn (the folder
// requests record them), so no other load runs inside this one and the tree grows exactly as it
// would in one go. At startup, when no request runs, the load runs whole, as the rest of the
// window's Load does.
constexpr std::chrono::milliseconds SliceTime{40};
constexpr int SliceWork = 1000;

class Slices {
public:
    Slices() { clock_.start(); }
    /// One add or listing done; ends the slice when it is full.
    void done() {
        if (++work_ < SliceWork && !clock_.hasExpired(SliceTime.count()))
            return;
        if (folderRequests().busy())
            platform::yield();
        work_ = 0;
        clock_.restart();
    }

private:
    QElapsedTimer clock_;
    int work_ = 0;
};

} // namespace

void CreaAlbero() {
    Foto& f = FOTO();
    f.TreeView1.setImageList(&f.ImageList1);
    // Both pictures come from explorer.exe, read once off the GUI thread.
    const platform::IconFileReadAhead explorer(
        PercorsoExplorer, readIconFileAhead(PercorsoExplorer, folderRequests().busy()));
    // The Desktop picture is taken from a square of 555 twips.
    f.Pic.setHeight(555);
    f.Pic.setWidth(555);
    IndiceIcona = ICO_MODULO::IconaDaFile(PercorsoExplorer, 3);
    NodoPrecedente = f.TreeView1.add({}, 0, Desktop, Desktop, IndiceIcona);
    // The Computer picture from a box 475 wide and 545 high.
    f.Pic.setHeight(545);
    f.Pic.setWidth(475);
    IndiceIcona = ICO_MODULO::IconaDaFile(PercorsoExplorer, 0);
    NodoPrecedente =
        f.TreeView1.add(Desktop, platform::tvw::Child, Computer, Computer, IndiceIcona);
    IndiceGenitore = 3;
    CaricaUnita();
}

void CaricaUnita() {
    Foto& f = FOTO();
    // The drives' images follow the design's two and the Desktop's and Computer's.
    step([] { IndiceIcona = 5; });
    const platform::FileSystem fso;
    QList<platform::DriveInfo> drives;
    step([&] { drives = fso.Drives(); });
    // One node per drive. The volume name of A is never read: a floppy drive would spin up.
    // Whether each drive is ready is asked of all of them together, off the GUI thread.
    step([&] { readDrivesAhead(drives, folderRequests().busy()); });
    QSet<QString> withNode;
    for (const platform::DriveInfo& drive : drives) {
        step([&] {
            IndiceIcona = ICO_MODULO::IconaFile(drive.DriveLetter() + QStringLiteral(":\\"));
        });
        if (test([&] { return !isDriveA(drive.DriveLetter()); })) {
            // A drive whose volume name cannot be read (not ready) gets no node.
            step([&] {
                NodoPrecedente = f.TreeView1.add(
                    Computer, platform::tvw::Child, QString(),
                    drive.DriveLetter() + QStringLiteral(": ") + drive.VolumeName(), IndiceIcona);
                withNode.insert(drive.DriveLetter());
            });
        } else {
            step([&] {
                NodoPrecedente =
                    f.TreeView1.add(Computer, platform::tvw::Child, QString(),
                                    drive.DriveLetter() + QStringLiteral(":"), IndiceIcona);
                withNode.insert(drive.DriveLetter());
            });
        }
        step([] { IndiceIcona = platform::toInt16(IndiceIcona + 1); });
        // An image index, not a node index: the last drive's image less 1.
        step([] { LimiteEspansione = platform::toByte(IndiceIcona - 2); });
    }
    // Opens "Desktop" and "Computer" so that the drives show.
    step([] { NodoPrecedente.ensureVisible(); });
    // The folders of every drive with a node but A, IndiceGenitore walking the drive nodes.
    step([&] { drives = fso.Drives(); });
    for (const platform::DriveInfo& drive : drives) {
        const QString letter = drive.DriveLetter();
        if (!withNode.contains(letter))
            continue;
        if (!isDriveA(letter))
            step([&] { CaricaSottocartelle(letter + QStringLiteral(":\\")); });
        step([] { IndiceGenitore = platform::toInt32(IndiceGenitore + 1.0); });
    }
    // Node 4 is selected from code: no NodeClick, so no folder is shown yet.
    if (test([&] { return f.TreeView1.selectedItem().isNull(); }))
        step([&] { f.TreeView1.node(4).setSelected(platform::True); });
}

void CaricaSottocartelle(const QString& path) {
    Foto& f = FOTO();
    // Everything the load asks of the file system is read first, many reads at a time off the
    // GUI thread; the steps below take those answers where they would have asked, so the tree
    // grows as it would have, only sooner. A load for a click or an expansion lets events run
    // while it waits; the start's load runs whole.
    const FolderLoadReads reads = readFolderLoad(path, folderRequests().busy());
    const platform::ShellReadAhead icons(reads.icons);
    // The folder, as the file-system service finds it.
    std::optional<platform::Folder> folder;
    int lookupError = 0;
    if (!step([&] { folder = reads.folder.get(); }))
        lookupError = platform::lastErrorNumber();
    // A folder that is gone gives the access error box; every other failure is silent. The button
    // is not looked at.
    if (lookupError == platform::err::PathNotFound) {
        step([&] {
            platform::messageBox(
                QStringLiteral("Omöjligt att komma åt ") + path + QStringLiteral("\r\n\r\n"),
                platform::mb::SystemModal + platform::mb::Critical + platform::mb::RetryCancel);
        });
        step([&] { ICO_MODULO::IconaCartella(path); });
        return;
    }
    // The folder's own icon is looked up before any node is added.
    QList<platform::Folder> subfolders;
    if (folder)
        step([&] { subfolders = reads.subfolders.get(); });
    step([&] { ICO_MODULO::IconaCartella(path); });
    // Two levels; a key already in the tree makes its add fail, which is the lookup.
    Slices slices;
    for (const platform::Folder& s : subfolders) {
        step([&] { IndiceIcona = ICO_MODULO::IconaFile(s.Path()); });
        step([&] {
            NodoPrecedente = f.TreeView1.add(IndiceGenitore, platform::tvw::Child, s.Path(),
                                             s.Name(), IndiceIcona);
        });
        slices.done();
        // The recycle bin is shown, its contents are not.
        if (test([&] { return !loadsInner(s.Name()); }))
            continue;
        QList<platform::Folder> inner;
        step([&] { inner = reads.inner.value(s.Path()).get(); });
        slices.done();
        for (const platform::Folder& t : inner) {
            step([&] { IndiceIcona = ICO_MODULO::IconaFile(t.Path()); });
            step([&] {
                NodoPrecedente = f.TreeView1.add(s.Path(), platform::tvw::Child, t.Path(), t.Name(),
                                                 IndiceIcona);
            });
            slices.done();
        }
    }
}

void ApriNodo(QString& text) {
    ApriNodo(text, platform::guarded::valueOr([] { return FOTO().TreeView1.selectedItem(); },
                                              platform::Node()));
}

void ApriNodo(QString& text, const platform::Node& selected) {
    // The tests for "Desktop" and "Computer" and the parent index come from the selected node,
    // which the tree made the clicked one before NodeClick. With none selected, the test fails
    // and so holds.
    if (test([&] { return selected.index() == 1; }))
        return;
    if (test([&] { return selected.index() == 2; }))
        step([] { CreaAlbero(); });
    QString path;
    step([&] { path = PercorsoDaNodo(text); });
    step([&] { IndiceGenitore = selected.index(); });
    step([&] { CaricaSottocartelle(path); });
}

namespace {

// The folder path of a full path, trimmed in place; none when the text holds no colon.
std::optional<QString> folderPath(QString& text) {
    // Blanks are trimmed, and only blanks, as the drive node's text ends with one when the volume
    // has no name.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    // A host folder's name may end in blanks: the folder names keep them (below).
    const QString untrimmed = text.mid(start);
    text = text.mid(start, end - start);
    if (text.size() > MaxPosition)
        throw platform::Error(platform::err::Overflow);
    // A text without a colon names no drive.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    // The drive letter and the colon; a colon at the very start has no letter before it.
    if (colon == 0)
        throw platform::Error(platform::err::InvalidProcedureCall);
    QString result = text.mid(colon - 1, 2);
    // The folder names behind the drive node's text, which holds no "\". They are taken
    // from the text before its trailing blanks went: those can only be part of the last
    // folder's name (a drive root is the letter and colon alone, whatever follows them).
    const QString rest = untrimmed.mid(colon);
    const qsizetype backslash = rest.indexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        result += rest.mid(backslash);
    // A drive root ends with "\".
    if (result.size() == 2)
        result += QLatin1Char('\\');
    return result;
}

} // namespace

QString PercorsoDaNodo(QString& text) {
    const std::optional<QString> result = folderPath(text);
    if (!result)
        return QString();
    PercorsoCorrente = *result;
    return *result;
}

QString folderPathOfNode(QString fullPath) {
    return platform::guarded::valueOr([&] { return folderPath(fullPath).value_or(QString()); },
                                      QString());
}

} // namespace vistolo::TREE_MODULO
