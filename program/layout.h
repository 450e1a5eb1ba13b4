#pragma once

// The layout of the main window around the splitter, and the splitter's drag.
namespace vistolo {

/// Lays the main window out around the division point p (twips from the client area's left
/// edge) and re-flows the thumbnails to the viewport's new width. Each step guarded.
void Disponi(float p);

/// The main window's Resize: keeps the minimum size and divides at a third of the width.
void FOTO_Resize();

/// The splitter's drag: a press shows the ghost bar, a move drags it, the release lays the
/// window out where it was dropped. Unguarded.
void Barra_Mobile_Vert_MouseDown();
void Barra_Mobile_Vert_MouseMove(float x);
void Barra_Mobile_Vert_MouseUp();

} // namespace vistolo
