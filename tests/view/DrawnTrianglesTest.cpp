// The triangle list a frame hands the device, for another renderer to draw
// the same: as many triangles as the frame counts, each where the device
// draws it, with its page and the way its texels take the light.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/view/ViewTestSupport.h"
#include "view/DrawnTriangles.h"

namespace {

struct Span {
    float min, max;
};

Span SpanOf(const DrawnTriangle& t, float LitVertex::*axis) {
    const auto [low, high] = std::minmax({t.corners[0].*axis, t.corners[1].*axis, t.corners[2].*axis});
    return {low, high};
}

// PlacedLevel: the floor (page 0) at display y 256 under x 2048..3072,
// z 4096..5120; the static (page 2) at display y 300 turned a quarter over
// x 2460..2660, z 4108..4508; the item's part (page 3) at y 300 over
// x 2460..2660, z 4408..4808 (see LevelViewTest).
TEST(DrawnTriangles, AreTheFramesTrianglesWhereTheDeviceDrawsThem) {
    ViewedLevel viewed(PlacedLevel(), 64, 64);
    const LevelCamera camera = MapOver(2560, 4608, 2048);
    const LevelDrawOptions options;
    const LevelFrameStats stats = viewed.Frame(camera, options);
    const std::vector<DrawnTriangle> triangles =
        DrawnTriangles(*viewed.view, viewed.view->Plan(camera, options), options);
    ASSERT_EQ(triangles.size(), stats.triangles);
    ASSERT_EQ(triangles.size(), 6u);
    const IDirect3DTexture8* floorPage = triangles[0].page;
    ASSERT_NE(floorPage, nullptr);

    // Each rectangle is two triangles, which together reach its four sides.
    const struct {
        const char* what;
        Span x, y, z;
        dxDevice8::VertexLight light;
    } kRectangles[] = {
        {"floor", {2048, 3072}, {256, 256}, {4096, 5120}, dxDevice8::VertexLight::Modulate2x},
        {"static", {2460, 2660}, {300, 300}, {4108, 4508}, dxDevice8::VertexLight::FullBright},
        {"item", {2460, 2660}, {300, 300}, {4408, 4808}, dxDevice8::VertexLight::FullBright},
    };
    for (std::size_t r = 0; r < std::size(kRectangles); ++r) {
        const auto& e = kRectangles[r];
        const DrawnTriangle& first = triangles[2 * r];
        const DrawnTriangle& second = triangles[2 * r + 1];
        for (const auto& [axis, span] :
             {std::pair{&LitVertex::x, e.x}, std::pair{&LitVertex::y, e.y}, std::pair{&LitVertex::z, e.z}}) {
            const Span a = SpanOf(first, axis);
            const Span b = SpanOf(second, axis);
            EXPECT_NEAR(std::min(a.min, b.min), span.min, 0.01f) << e.what;
            EXPECT_NEAR(std::max(a.max, b.max), span.max, 0.01f) << e.what;
        }
        for (const DrawnTriangle* t : {&first, &second}) {
            EXPECT_EQ(t->light, e.light) << e.what;
            EXPECT_NE(t->page, nullptr) << e.what;
            EXPECT_EQ(t->page == floorPage, r == 0) << e.what << ": a page of its own";
        }
    }
    EXPECT_NE(triangles[2].page, triangles[4].page);
    // The room's vertex light 16 reaches the device as 128 a channel.
    EXPECT_EQ(triangles[0].corners[0].colour & 0xFFFFFFu, 0x808080u);
}

// Every room of the set without culling, fewer with it; and the options'
// light: full bright rooms when their lighting is off.
TEST(DrawnTriangles, FollowThePlanAndTheLightOption) {
    ViewedLevel viewed(PlacedLevel(), 64, 64);
    const LevelCamera camera = MapOver(2560, 4608, 2048);
    const LevelDrawOptions dark{.roomLighting = false, .statics = false, .items = false};
    viewed.Frame(camera, dark);
    const std::vector<DrawnTriangle> triangles = DrawnTriangles(*viewed.view, viewed.view->Plan(camera, dark), dark);
    ASSERT_EQ(triangles.size(), 2u);
    for (const DrawnTriangle& t : triangles) {
        EXPECT_EQ(t.light, dxDevice8::VertexLight::FullBright);
    }
    const LevelCamera away = MapOver(-20000, -20000, 2048);
    EXPECT_TRUE(DrawnTriangles(*viewed.view, viewed.view->Plan(away, {}), {}).empty());
    EXPECT_EQ(DrawnTriangles(*viewed.view, viewed.view->Plan(away, {.culling = false}), {}).size(), 6u);
}

}  // namespace
