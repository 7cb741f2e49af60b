// transparent_window_test.cpp - the layout group base: initial geometry, and that every geometry or
// visibility call reaches the subclass, changed or not.
#include <gtest/gtest.h>

#include <vector>

#include "transparent_window.h"

namespace {

struct recording_group : xirr_transparent_window {
    std::vector<int> shows;
    int layouts = 0;
    int themes = 0;
    recording_group() : xirr_transparent_window(nullptr) {}
    void show(int v) override { shows.push_back(v); }
    void layout() override { layouts++; }
    void change_theme() override { themes++; }
};

}  // namespace

TEST(TransparentWindow, NewGroupIsTenByTenAtTheOriginAndVisible)
{
    recording_group g;
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 10);
    EXPECT_EQ(g.height, 10);
    EXPECT_EQ(g.visible, 1);
    EXPECT_EQ(g.parent, nullptr);
    EXPECT_EQ(g.layouts, 0);
    EXPECT_TRUE(g.shows.empty());
}

TEST(TransparentWindow, EveryGeometryAndVisibilityCallReachesTheSubclass)
{
    recording_group g;
    g.set_geometry(0, 0, 10, 10);  // the current values still lay out
    EXPECT_EQ(g.layouts, 1);
    g.set_geometry(-5, 7, -1, 300);
    EXPECT_EQ(g.layouts, 2);
    EXPECT_EQ(g.x, -5);
    EXPECT_EQ(g.y, 7);
    EXPECT_EQ(g.width, -1);
    EXPECT_EQ(g.height, 300);
    g.set_visible(1);
    g.set_visible(0);
    g.set_visible(0);
    EXPECT_EQ(g.shows, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(g.visible, 0);
    EXPECT_EQ(g.themes, 0);
}
