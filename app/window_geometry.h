#pragma once

// The arithmetic of the main window's layout around the splitter, in twips, as plain functions
// over numbers. W and H are the window's outer width and height, p the division point measured
// from the client area's left edge.
namespace vistolo::window_geometry {

/// The smallest outer width and height the window keeps.
constexpr float MinimumSize = 1500;
/// The ghost bar stays this far from the window's left and right edges.
constexpr float DragBound = 500;

/// Where every resize divides the window: a third of its width (not made whole).
float divisionAtResize(float W);
/// The tree's width and the splitter's left edge: both end half a gap left of the division.
float treeWidth(float p);
/// The viewport's left edge: half a gap right of the division.
float viewportLeft(float p);
/// What lies right of the tree less the right margin, less the scroll bar when it shows.
float viewportWidth(float W, float treeWidth, float scrollBarWidth);
/// The tree's height, which the viewport, the scroll bar and the splitter share.
float treeHeight(float H);
/// The scroll bar's left edge.
float scrollBarLeft(float W);
/// The ghost bar's width at a press: half the splitter's width, made whole first, the remainder
/// of the halving dropped. Error 6 outside 16 bits.
float ghostWidth(float splitterWidth);
/// The ghost bar's height: a little shorter than the splitter.
float ghostHeight(float splitterHeight);
/// The ghost bar's left edge while dragged with the mouse at x: held within the drag bounds.
float ghostLeft(float x, float W);

} // namespace vistolo::window_geometry
