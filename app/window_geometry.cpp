#include "app/window_geometry.h"

#include "platform/core/numbers.h"

namespace vistolo::window_geometry {

namespace {

// Half the gap between the tree and the viewport, where the splitter lies.
constexpr float HalfGap = 40;
// Right of the tree: the gap to the viewport and the margin at the window's right edge.
constexpr float RightMargin = 280;
// The scroll bar's left edge, from the window's right edge.
constexpr float ScrollBarOffset = 380;
// Below the tree: what the title bar, the tree's top and the bottom edge take.
constexpr float BottomMargin = 700;
constexpr float GhostShortening = 20;

} // namespace

float divisionAtResize(float W) {
    return W * 1 / 3;
}

float treeWidth(float p) {
    return p - HalfGap;
}

float viewportLeft(float p) {
    return p + HalfGap;
}

float viewportWidth(float W, float treeWidth, float scrollBarWidth) {
    return W - treeWidth - RightMargin - scrollBarWidth;
}

float treeHeight(float H) {
    return H - BottomMargin;
}

float scrollBarLeft(float W) {
    return W - ScrollBarOffset;
}

float ghostWidth(float splitterWidth) {
    return static_cast<float>(platform::toInt16(splitterWidth) / 2);
}

float ghostHeight(float splitterHeight) {
    return splitterHeight - GhostShortening;
}

float ghostLeft(float x, float W) {
    if (x < DragBound)
        return DragBound;
    if (x > W - DragBound)
        return W - DragBound;
    return x;
}

} // namespace vistolo::window_geometry
