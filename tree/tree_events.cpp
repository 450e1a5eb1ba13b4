#include "tree/tree_events.h"

#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/core/guard.h"
#include "sheet/folder_prefetch.h"
#include "sheet/sheet.h"
#include "tree/tree_modulo.h"
#include "tree/tree_state.h"

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace {

// Images of the design: the closed and the open folder. 3 is the shell's plain folder.
constexpr int ClosedFolder = 1;
constexpr int OpenFolder = 2;
constexpr std::int32_t PlainFolderIcon = 3;

// The selected node as the event found it: a click that waits its turn runs with the selection
// of its own moment, not with the one a later key has made.
platform::Node selectedNow() {
    return platform::guarded::valueOr([] { return FOTO().TreeView1.selectedItem(); },
                                      platform::Node());
}

// The node clicked before closes again, if it shows the open folder.
void closePrevious() {
    if (test([] { return NodoPrecedente.image() == OpenFolder; }))
        step([] { NodoPrecedente.setImage(ClosedFolder); });
}

// What a click on a folder node does, at its turn in the folder requests. Every click loads the
// folders below its node, in the order of the clicks; only a click that no newer one has
// overtaken fills the sheet and opens its node, so that the open-folder image is on the node
// whose folder is shown and nothing of an overtaken folder is shown. Each step guarded.
void openNode(const platform::Node& node, const platform::Node& selected) {
    RequestLoop& requests = folderRequests();
    closePrevious();
    // The folder the sheet will show is read (its listing, then its first decodes) while the
    // tree loads the folders below the node: on a share both take round trips.
    step([&] {
        const QString shown = TREE_MODULO::folderPathOfNode(node.fullPath());
        const QString folder = shown.isEmpty() ? PercorsoCorrente : shown;
        if (!folder.isEmpty())
            prefetchFolder(folder);
    });
    // The folder path and the folders below it; the trimming works on a copy, not the node.
    step([&] {
        QString path = node.fullPath();
        TREE_MODULO::ApriNodo(path, selected);
    });
    // The clicked folder's own icon: an expansion during the fill may look up another folder.
    const std::int32_t icon = IconaCorrente;
    // The clicked node is the one to close at the next click.
    step([&] { NodoPrecedente = selected; });
    // An overtaken click shows nothing: its folder's decodes stop.
    if (requests.overtaken()) {
        dropFolderPrefetch();
        return;
    }
    // The sheet. It gives way as soon as a newer click waits.
    if (test([] { return !PercorsoCorrente.isEmpty(); }))
        step([] { MostraCartella(PercorsoCorrente); });
    if (requests.overtaken())
        return;
    // A plain folder opens.
    if (test([&] { return icon == PlainFolderIcon; }))
        step([&] { node.setImage(OpenFolder); });
}

} // namespace

void TreeView1_NodeClick(const platform::Node& node) {
    // The recycle bins are not browsed: such a click only closes the node clicked before, and
    // leaves the folder shown, or being filled, as it is.
    if (test([&] { return node.fullPath().right(8).toUpper() == QStringLiteral("RECYCLED"); })) {
        folderRequests().request(RequestLoop::Kind::InTurn, [] { closePrevious(); });
        return;
    }
    folderRequests().request(RequestLoop::Kind::Overtaking,
                             [node, selected = selectedNow()] { openNode(node, selected); });
}

void TreeView1_Expand(const platform::Node& node) {
    node.setSorted(platform::True);
    // The limit, the last drive's image index less 1, stands for the part of the tree that was
    // built at startup: nodes not above it load nothing. The load waits for a load or a click
    // under way, and may run while a fill lets events run.
    if (node.index() > LimiteEspansione && node.expanded() == platform::True) {
        folderRequests().request(RequestLoop::Kind::InTurn, [node, selected = selectedNow()] {
            QString path = node.fullPath();
            TREE_MODULO::ApriNodo(path, selected);
        });
    }
}

} // namespace vistolo
