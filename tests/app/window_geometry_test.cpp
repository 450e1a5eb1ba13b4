#include "app/window_geometry.h"

#include <gtest/gtest.h>

namespace {

namespace g = vistolo::window_geometry;

// A window 9120 wide and 6000 high: divided at 3040, the tree 3000 wide and 5300 high, the
// viewport from 3080 and 5840 wide (5600 with the bar), the bar at 8740. At the narrowest, 1500:
// divided at 500, the tree 460 wide, the viewport at 540 and 760 wide (520 with the bar).
struct Layout {
    float W, H;
    float p, tree, viewportLeft, viewport, viewportWithBar, treeHeight, barLeft;
};

TEST(WindowGeometry, PlacesAroundTheDivision) {
    for (const Layout& l : {Layout{9120, 6000, 3040, 3000, 3080, 5840, 5600, 5300, 8740},
                            Layout{1500, 1500, 500, 460, 540, 760, 520, 800, 1120}}) {
        EXPECT_EQ(g::divisionAtResize(l.W), l.p);
        EXPECT_EQ(g::treeWidth(l.p), l.tree);
        EXPECT_EQ(g::viewportLeft(l.p), l.viewportLeft);
        EXPECT_EQ(g::viewportWidth(l.W, l.tree, 0), l.viewport);
        EXPECT_EQ(g::viewportWidth(l.W, l.tree, 240), l.viewportWithBar);
        EXPECT_EQ(g::treeHeight(l.H), l.treeHeight);
        EXPECT_EQ(g::scrollBarLeft(l.W), l.barLeft);
    }
    // The division is not made whole.
    EXPECT_FLOAT_EQ(g::divisionAtResize(10000), 10000.0f / 3);
}

TEST(WindowGeometry, GhostBar) {
    EXPECT_EQ(g::ghostWidth(75), 37);
    EXPECT_EQ(g::ghostWidth(74.5f), 37) << "74.5 is made 74 first";
    EXPECT_EQ(g::ghostWidth(75.5f), 38) << "75.5 is made 76 first";
    EXPECT_EQ(g::ghostHeight(5300), 5280);
    struct Drag {
        float x, W, left;
    };
    for (const Drag& d : {Drag{3000, 9120, 3000}, Drag{499, 9120, 500}, Drag{-200, 9120, 500},
                          Drag{8620, 9120, 8620}, Drag{8621, 9120, 8620}, Drag{500, 9120, 500}})
        EXPECT_EQ(g::ghostLeft(d.x, d.W), d.left) << "mouse at " << d.x;
}

} // namespace
