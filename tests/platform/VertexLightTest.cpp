// Vertex colours in the software Direct3D: the diffuse colour of the vertex
// format D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 and stage 0's colour
// operations over the texture and that colour, with Direct3D 8's meaning.
#include <cmath>
#include <numbers>

#include "tests/platform/SoftD3DTestSupport.h"

namespace softd3d::testing {
namespace {

// A quad over the middle of the view in one diffuse colour.
std::vector<LitVertex> Quad(D3DCOLOR colour) {
    return {{-0.5f, 0.5f, 0.5f, colour, 0, 0},
            {0.5f, 0.5f, 0.5f, colour, 1, 0},
            {-0.5f, -0.5f, 0.5f, colour, 0, 1},
            {0.5f, -0.5f, 0.5f, colour, 1, 1}};
}

class VertexLightTest : public DeviceTest {
protected:
    void Stage(DWORD operation, DWORD first, DWORD second) {
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, operation), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, first), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, second), D3D_OK);
    }

    // The pixel in the middle of the quad drawn in the colour over a one-texel
    // texture (or none, for texel 0).
    uint32_t MiddlePixel(uint32_t texel, D3DCOLOR colour) {
        RefPtr<IDirect3DTexture8> texture;
        if (texel != 0) {
            texture = MakeTexture(device.Get(), 1, 1, {texel});
        }
        EXPECT_EQ(device->SetTexture(0, texture.Get()), D3D_OK);
        ClearAll();
        Draw(Quad(colour), D3DPT_TRIANGLESTRIP, 2);
        Present();
        EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        return window.Pixel(kWidth / 2, kHeight / 2);
    }
};

// Per channel: t x d / 255 for MODULATE and 2 x t x d / 255 for
// MODULATE2X, rounded to the nearest and clamped to 255; the pixel is opaque.
TEST_F(VertexLightTest, ModulationsMultiplyTheTexelByTheDiffuseColourChannelByChannel) {
    struct Case {
        const char* what;
        uint32_t texel;
        D3DCOLOR diffuse;
        uint32_t modulate;
        uint32_t modulate2x;
    };
    const Case cases[] = {
        // 200 x 128 / 255 = 100.4; 100 x 64 / 255 = 25.1; 50 x 32 / 255 = 6.3 (doubled: 200.8, 50.2, 12.5)
        {"three different channels", 0xFFC86432u, 0xFF804020u, 0xFF641906u, 0xFFC9320Du},
        {"white light", 0xFF123456u, 0xFFFFFFFFu, 0xFF123456u, 0xFF2468ACu},
        {"doubling clamps at 255", 0xFFC8FF10u, 0xFFFFFFFFu, 0xFFC8FF10u, 0xFFFFFF20u},
        {"no light", 0xFFC86432u, 0xFF000000u, 0xFF000000u, 0xFF000000u},
        // A level's neutral light, 16 of 31 widened to 8 bits: 132. 128 x 132 / 255 = 66.3, doubled 132.5.
        {"neutral level light", 0xFF808080u, 0xFF848484u, 0xFF424242u, 0xFF858585u},
        {"alphas play no part", 0x10C86432u, 0x00804020u, 0xFF641906u, 0xFFC9320Du},
    };
    for (const Case& c : cases) {
        Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        EXPECT_EQ(MiddlePixel(c.texel, c.diffuse), c.modulate) << c.what << ", modulate";
        Stage(D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        EXPECT_EQ(MiddlePixel(c.texel, c.diffuse), c.modulate2x) << c.what << ", modulate 2x";
    }
}

// Which source a stage set-up shows: the texel, the diffuse colour (also as
// D3DTA_CURRENT, which is the diffuse colour at stage 0), or their product;
// no texture bound reads as white texels.
TEST_F(VertexLightTest, StageZeroShowsTheSourcesItsOperationAndArgumentsName) {
    constexpr uint32_t kTexel = 0xFFC86432u;
    constexpr D3DCOLOR kDiffuse = 0xFF804020u;
    constexpr uint32_t kProduct = 0xFF641906u;
    struct Case {
        const char* what;
        DWORD operation, first, second;
        bool textured;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"Direct3D's default: texture times current", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, true, kProduct},
        {"arguments the other way round", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, true, kProduct},
        {"select the texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, kTexel},
        {"select the diffuse colour", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, true, kDiffuse},
        {"select the second argument", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, kDiffuse},
        {"a disabled stage passes the diffuse colour", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, true, kDiffuse},
        {"no texture: modulation shows the diffuse colour", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false,
         kDiffuse},
        {"no texture: selecting it shows white", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, kWhite},
    };
    for (const Case& c : cases) {
        Stage(c.operation, c.first, c.second);
        EXPECT_EQ(MiddlePixel(c.textured ? kTexel : 0, kDiffuse), c.pixel) << c.what;
    }
}

// Formats without a colour have a white diffuse colour: the textured format
// shows its texels doubled under MODULATE2X, the coloured one its colour.
TEST_F(VertexLightTest, FormatsWithoutAColourLightWithWhite) {
    RefPtr<IDirect3DTexture8> texture = MakeTexture(device.Get(), 1, 1, {0xFF123456u});
    ASSERT_EQ(device->SetTexture(0, texture.Get()), D3D_OK);
    Stage(D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    ClearAll();
    Draw(std::vector<TexturedVertex>{{-0.5f, 0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 0.5f, 0, 1}},
         D3DPT_TRIANGLELIST, 1);
    Present();
    EXPECT_EQ(window.Pixel(20, 14), 0xFF2468ACu);

    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    ClearAll();
    Draw(std::vector<ColouredVertex>{{-0.5f, 0.5f, 0.5f, 0xFF00FF00u},
                                     {0.5f, 0.5f, 0.5f, 0xFF00FF00u},
                                     {-0.5f, -0.5f, 0.5f, 0xFF00FF00u}},
         D3DPT_TRIANGLELIST, 1);
    Present();
    EXPECT_EQ(window.Pixel(20, 14), 0xFF00FF00u);
}

TEST_F(VertexLightTest, StageStatesRefuseWhatCannotBeCombined) {
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, 6), D3DERR_INVALIDCALL) << "D3DTOP_MODULATE4X";
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, 3), D3DERR_INVALIDCALL) << "D3DTA_TFACTOR";
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, 0x12), D3DERR_INVALIDCALL)
        << "D3DTA_TEXTURE | D3DTA_COMPLEMENT";
    // A modulation of one source by itself is refused when drawn.
    Stage(D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    ClearAll();
    Draw(Quad(0xFF808080u), D3DPT_TRIANGLESTRIP, 2, D3DERR_INVALIDCALL);
    Present();
    EXPECT_EQ(window.Pixel(kWidth / 2, kHeight / 2), kBackground);
}

// Colours are interpolated across the triangle in perspective, as texture
// coordinates are: along a floor from black at z 1.5 to white at z 4 (its
// corners on whole pixels), each row shows the colour of the depth it sees.
// An interpolation on the screen would be up to 23 brighter.
TEST_F(VertexLightTest, ColoursFollowPerspective) {
    SetPerspective(std::numbers::pi_v<float> / 2, 1.0f, 100.0f);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    const D3DCOLOR kBlack = 0xFF000000u;
    const std::vector<LitVertex> floor = {{-1, -1, 1.5f, kBlack, 0, 0}, {1, -1, 1.5f, kBlack, 0, 0},
                                          {-1, -1, 4, kWhite, 0, 0},    {1, -1, 1.5f, kBlack, 0, 0},
                                          {1, -1, 4, kWhite, 0, 0},     {-1, -1, 4, kWhite, 0, 0}};
    ClearAll();
    Draw(floor, D3DPT_TRIANGLELIST, 2);
    Present();
    // The floor covers rows 30 to 39 (y / z = -1 / z on screen: 30 at z 4, 40 at z 1.5).
    for (int y = 30; y < 40; ++y) {
        const double ndcY = 1.0 - (y + 0.5) / (kHeight / 2.0);
        const double z = -1.0 / ndcY;
        const double expected = 255.0 * (z - 1.5) / 2.5;
        const uint32_t pixel = window.Pixel(kWidth / 2, y);
        EXPECT_NEAR(static_cast<double>(pixel & 0xFFu), expected, 1.0) << "row " << y;
        EXPECT_EQ(pixel, 0xFF000000u | (pixel & 0xFFu) * 0x010101u) << "row " << y << " is grey";
    }
}

}  // namespace
}  // namespace softd3d::testing
