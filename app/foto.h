#pragma once

#include "platform/controls/controlarray.h"
#include "platform/controls/filelistbox.h"
#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/treeview.h"
#include "platform/controls/vscrollbar.h"
#include "platform/shell/imagelist.h"

#include <QFont>

#include <cstdint>

namespace vistolo {

/// The main window: the folder tree on the left, the splitter, and the viewport of the thumbnail
/// sheet with its scroll bar on the right. This class holds its controls, its fields and the
/// behaviours that need nothing else; the program wires the rest of its events (program/).
class Foto final : public platform::Form {
public:
    Foto();
    ~Foto() override;

    // The controls, in the window's stacking order from the top down.
    platform::PictureBox Barra_Fissa_Vert;         ///< the splitter's ghost bar while it is dragged
    platform::PictureBox Barra_Mobile_Vert;        ///< the splitter
    platform::PictureBox Frame1;                   ///< the viewport of the thumbnail sheet
    platform::PictureBox Picture1;                 ///< the thumbnail sheet, inside Frame1
    platform::ControlArray<platform::Image> Foto1; ///< the thumbnails; element 0 the template
    platform::ControlArray<platform::Label> Label1; ///< their captions; element 0 the template
    platform::VScrollBar VScroll1;
    platform::FileListBox File1;    ///< the picture files of the folder shown
    platform::PictureBox Pic;       ///< draws icons of a file for the image list
    platform::PictureBox PicSmall;  ///< draws small shell icons for the image list
    platform::ImageList ImageList1; ///< the tree's images
    platform::TreeView TreeView1;   ///< the folder tree
    platform::Menu Generale;        ///< invisible: the thumbnails' popup menu
    platform::MenuItem& Ripetizione;
    platform::MenuItem& Tempodiripetizione;

    // Per-window fields.
    platform::Flag Trascinamento = platform::False; ///< a splitter drag is under way
    std::int16_t AltezzaRiga = 0;                   ///< height of one thumbnail row, in twips
    std::int32_t Intervallo = 0; ///< the slideshow's pause between pictures, in milliseconds

    /// The viewport's width for the window's width and the tree's: what lies right of the tree
    /// less the right margin, and less the scroll bar's width when it shows. The layout and the
    /// fill both size the viewport with it.
    float viewportWidth(bool withScrollBar) const;

protected:
    void Form_KeyUp(int keyCode, int shift) override;

private:
    // The window's own small behaviours; Load, Resize, the splitter and the events of the tree,
    // the sheet and the viewer are handled by their subsystems and wired by the program.
    void Foto1_MouseMove(std::int32_t index, const platform::MouseArgs& args);
    void Label1_MouseMove(std::int32_t index, const platform::MouseArgs& args);
    void TreeView1_MouseMove(const platform::MouseArgs& args);
};

/// The main window of the running program (the one most recently made). Error 91 when there is
/// none, so no caller ever holds a null reference.
Foto& FOTO();

/// The font of the design, which the main window's controls are drawn in.
QFont designFont();

/// The pattern of the picture files that the sheet shows.
inline const QString PicturePattern =
    QStringLiteral("*.gif;*.bmp;*.jpg;*.ico;*.cur;*.RLE;*.wmf;*.emf");

} // namespace vistolo
