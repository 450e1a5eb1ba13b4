#include "program/foto_events.h"

#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/controls/runtime.h"
#include "platform/core/numbers.h"
#include "platform/files/kernel.h"
#include "program/layout.h"
#include "program/open_viewer.h"
#include "program/picture_first.h"
#include "sheet/scrolling.h"
#include "sheet/sheet.h"
#include "sheet/sheet_geometry.h"
#include "sheet/sheet_keys.h"
#include "sheet/thumbnail_focus.h"
#include "tree/tree_events.h"
#include "tree/tree_modulo.h"
#include "viewer/interval_dialog.h"
#include "viewer/slideshow.h"
#include "viewer/thumbnail_click.h"
#include "viewer/zoom.h"

#include <QObject>

namespace program {

namespace {

using vistolo::FOTO;

// The main window's start: shown and painted before the tree, which reads every drive, is built.
void FOTO_Load() {
    vistolo::Foto& f = FOTO();
    // Showing the window raises its first Resize, which lays it out while the row height is 0.
    f.show();
    // The keyboard starts in the tree; Tab takes it to the sheet and back.
    f.TreeView1.setFocus();
    // Let it paint itself before the tree is read.
    platform::yield();
    // A picture named on the command line shows in the viewer before the tree is read.
    showPictureFirst();
    f.Intervallo = 1000;
    vistolo::Interrompi = platform::False;
    // The row step of the sheet: a thumbnail, the gap under it and its caption.
    f.AltezzaRiga = vistolo::sheet_geometry::rowStep(f.Foto1(0).height(), f.Label1(0).height());
    // The Windows directory, and explorer.exe in it.
    vistolo::CartellaWindows = QString(200, QChar(0));
    const std::uint32_t n = platform::GetWindowsDirectoryA(vistolo::CartellaWindows, 200);
    vistolo::PercorsoExplorer =
        vistolo::CartellaWindows.left(static_cast<int>(n)) + QStringLiteral("\\explorer.exe");
    // The tree is built as a request of the folder requests: its reads then wait with events
    // running, as a click's do, so the window answers (and Esc ends the program) however slow a
    // drive is, and a click or an expansion meanwhile waits its turn instead of running inside
    // the build. A failure still ends the program with the error box, as one of Load does.
    vistolo::folderRequests().request(vistolo::RequestLoop::Kind::Later,
                                      [] { vistolo::TREE_MODULO::CreaAlbero(); });
}

} // namespace

void connectFoto(vistolo::Foto& f) {
    f.onLoad = [] { FOTO_Load(); };
    f.onResize = [] { vistolo::FOTO_Resize(); };
    f.Barra_Mobile_Vert.onMouseDown = [](const platform::MouseArgs&) {
        vistolo::Barra_Mobile_Vert_MouseDown();
    };
    f.Barra_Mobile_Vert.onMouseMove = [](const platform::MouseArgs& a) {
        vistolo::Barra_Mobile_Vert_MouseMove(a.x);
    };
    f.Barra_Mobile_Vert.onMouseUp = [](const platform::MouseArgs&) {
        vistolo::Barra_Mobile_Vert_MouseUp();
    };
    f.TreeView1.onNodeClick = [](const platform::Node& n) { vistolo::TreeView1_NodeClick(n); };
    f.TreeView1.onExpand = [](const platform::Node& n) { vistolo::TreeView1_Expand(n); };
    f.VScroll1.onChange = [] { vistolo::VScroll1_Change(); };
    f.VScroll1.onScroll = [] { vistolo::VScroll1_Scroll(); };
    f.Frame1.onKeyDown = [](int keyCode, int shift) { vistolo::Frame1_KeyDown(keyCode, shift); };
    f.Frame1.onGotFocus = [](platform::FocusReason r) { vistolo::Frame1_GotFocus(r); };
    f.Foto1.onMouseDown = [](std::int32_t index, const platform::MouseArgs& a) {
        vistolo::Foto1_MouseDown(index, a);
    };
    // The wheel over the viewport, the sheet and its thumbnails (whose wheel goes on to the
    // sheet), and the bar moves the sheet by the same path.
    const auto wheel = [](const platform::WheelArgs& a) {
        vistolo::scrollSheetByWheel(a.angle, a.pixels);
    };
    f.Frame1.onWheel = wheel;
    f.Picture1.onWheel = wheel;
    f.VScroll1.onWheel = wheel;
    f.Foto1.onMouseUp = [](std::int32_t index, const platform::MouseArgs& a) {
        vistolo::Foto1_MouseUp(index, a);
    };
    f.Ripetizione.onClick = [] { vistolo::Ripetizione_Click(); };
    f.Tempodiripetizione.onClick = [] { vistolo::Tempodiripetizione_Click(); };
    f.onUnload = [] { vistolo::Slideshow_MainWindowClosed(); };
    // A picture named on the command line opens the viewer as a left click on its thumbnail.
    showViewer = [] { vistolo::ZOOM().show(); };
    // The viewer belongs to the main window: it goes with it.
    QObject::connect(f.widget(), &QObject::destroyed, [] { vistolo::releaseZoom(); });
}

} // namespace program
