#include "tree/tree_events.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/guard.h"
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

} // namespace

void TreeView1_NodeClick(const platform::Node& node) {
    Foto& f = FOTO();
    // The node clicked before closes again, if it shows the open folder.
    if (test([] { return NodoPrecedente.image() == OpenFolder; }))
        step([] { NodoPrecedente.setImage(ClosedFolder); });
    // The recycle bins are not browsed.
    if (test([&] { return node.fullPath().right(8).toUpper() == QStringLiteral("RECYCLED"); }))
        return;
    // The folder path and the folders below it; the trimming works on a copy, not the node.
    step([&] {
        QString path = node.fullPath();
        TREE_MODULO::ApriNodo(path);
    });
    // The clicked node is the one to close at the next click.
    step([&] { NodoPrecedente = f.TreeView1.selectedItem(); });
    // The sheet. The fill lets events run: another click may run to its end meanwhile.
    if (test([] { return !PercorsoCorrente.isEmpty(); }))
        step([] { MostraCartella(PercorsoCorrente); });
    // A plain folder opens; IconaCorrente is what the last folder looked up left.
    if (test([] { return IconaCorrente == PlainFolderIcon; }))
        step([&] { node.setImage(OpenFolder); });
}

void TreeView1_Expand(const platform::Node& node) {
    node.setSorted(platform::True);
    // The limit, the last drive's image index less 1, stands for the part of the tree that was
    // built at startup: nodes not above it load nothing.
    if (node.index() > LimiteEspansione && node.expanded() == platform::True) {
        QString path = node.fullPath();
        TREE_MODULO::ApriNodo(path);
    }
}

} // namespace vistolo
