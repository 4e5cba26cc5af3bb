// The alpha test of the software Direct3D: D3DRS_ALPHATESTENABLE,
// D3DRS_ALPHAREF and D3DRS_ALPHAFUNC keep or drop each pixel by the alpha
// stage 0 gives it, as Direct3D 8 does, with no colour or depth written for
// a dropped pixel.
#include <gtest/gtest.h>

#include "tests/platform/SoftD3DTestSupport.h"

namespace softd3d::testing {
namespace {

// Four texels side by side, alpha 0x00, 0x40, 0x80 and 0xFF.
const std::vector<uint32_t> kTexels = {0x00FF0000u, 0x4000FF00u, 0x800000FFu, 0xFFFFFF00u};
const uint32_t kShown[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

// A quad over the middle of the view, one texel per column of 8 pixels.
const std::vector<TexturedVertex> kQuad = {
    {-0.5f, 0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 0.5f, 0, 1}, {0.5f, -0.5f, 0.5f, 1, 1}};
const std::vector<Ndc> kQuadOnScreen = {{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}};

int Column(int x) { return std::clamp((x - 16) / 8, 0, 3); }

class AlphaTestTest : public DeviceTest {
protected:
    // Draws the quad textured with kTexels in the format and compares with
    // the picture where the columns marked kept show their texel.
    ::testing::AssertionResult DrawsColumns(D3DFORMAT format, const std::array<bool, 4>& kept,
                                            const std::string& scene) {
        RefPtr<IDirect3DTexture8> texture = MakeTexture(device.Get(), 4, 1, kTexels, format);
        EXPECT_EQ(device->SetTexture(0, texture.Get()), D3D_OK);
        ClearAll();
        Draw(kQuad, D3DPT_TRIANGLESTRIP, 2);
        Present();
        EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        const ExpectedPicture expected = ExpectedPicture(kWidth, kHeight, kBackground)
                                             .Region(kQuadOnScreen, [&](int x, int) {
                                                 return kept[Column(x)] ? kShown[Column(x)] : kBackground;
                                             });
        return expected.Matches(window, scene);
    }

    void SetAlphaTest(DWORD enabled, DWORD function, DWORD reference) {
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, enabled), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, function), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, reference), D3D_OK);
    }
};

TEST_F(AlphaTestTest, StatesStartAsDirect3DSetsThemAndRefuseUnknownFunctions) {
    DWORD value = 99;
    ASSERT_EQ(device->GetRenderState(D3DRS_ALPHATESTENABLE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    ASSERT_EQ(device->GetRenderState(D3DRS_ALPHAREF, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(device->GetRenderState(D3DRS_ALPHAFUNC, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, 9), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->GetRenderState(D3DRS_ALPHAFUNC, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_ALWAYS));
}

// Each comparison against a reference of 0x80, texel alpha on the left.
TEST_F(AlphaTestTest, EachComparisonKeepsThePixelsWhoseAlphaPasses) {
    const struct {
        const char* name;
        D3DCMPFUNC function;
        std::array<bool, 4> kept;  // alpha 0x00, 0x40, 0x80, 0xFF
    } kCases[] = {
        {"never", D3DCMP_NEVER, {false, false, false, false}},
        {"less", D3DCMP_LESS, {true, true, false, false}},
        {"equal", D3DCMP_EQUAL, {false, false, true, false}},
        {"less_equal", D3DCMP_LESSEQUAL, {true, true, true, false}},
        {"greater", D3DCMP_GREATER, {false, false, false, true}},
        {"not_equal", D3DCMP_NOTEQUAL, {true, true, false, true}},
        {"greater_equal", D3DCMP_GREATEREQUAL, {false, false, true, true}},
        {"always", D3DCMP_ALWAYS, {true, true, true, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetAlphaTest(TRUE, c.function, 0x80);
        EXPECT_TRUE(DrawsColumns(D3DFMT_A8R8G8B8, c.kept, std::string("alpha_test_") + c.name));
    }
    // Disabled, the test keeps every pixel whatever the function says.
    SetAlphaTest(FALSE, D3DCMP_NEVER, 0x80);
    EXPECT_TRUE(DrawsColumns(D3DFMT_A8R8G8B8, {true, true, true, true}, "alpha_test_disabled"));
}

// The alpha a pixel is tested with is what stage 0 selects: the texel's
// when the alpha operation selects the texture (Direct3D's default), the
// diffuse colour's (opaque here) when it is disabled. Formats without
// alpha give every texel full alpha.
TEST_F(AlphaTestTest, TheTestedAlphaIsTheOneStageZeroSelects) {
    SetAlphaTest(TRUE, D3DCMP_GREATER, 0);
    EXPECT_TRUE(DrawsColumns(D3DFMT_A8R8G8B8, {false, true, true, true}, "alpha_from_texture"));
    EXPECT_TRUE(DrawsColumns(D3DFMT_X8R8G8B8, {true, true, true, true}, "alpha_x8r8g8b8"));

    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE), D3D_OK);
    EXPECT_TRUE(DrawsColumns(D3DFMT_A8R8G8B8, {true, true, true, true}, "alpha_op_disabled"));
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
    EXPECT_TRUE(DrawsColumns(D3DFMT_A8R8G8B8, {true, true, true, true}, "alpha_from_diffuse"));
}

// 1-5-5-5 texels carry alpha 0 or 255 in their top bit; 5-6-5 texels none.
TEST_F(AlphaTestTest, SixteenBitTexelsAreTestedByTheirAlphaBit) {
    SetAlphaTest(TRUE, D3DCMP_GREATER, 0);
    const std::vector<uint16_t> pixels = {0x7C00, 0x83E0, 0x001F, 0xFFE0};  // alpha bits 0, 1, 0, 1
    for (D3DFORMAT format : {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5}) {
        IDirect3DTexture8* created = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device.Get(), 4, 1, 1, 0, format, D3DPOOL_MANAGED, &created), D3D_OK);
        RefPtr<IDirect3DTexture8> texture = RefPtr<IDirect3DTexture8>::Adopt(created);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, pixels.data(), pixels.size() * 2);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, texture.Get()), D3D_OK);
        ClearAll();
        Draw(kQuad, D3DPT_TRIANGLESTRIP, 2);
        Present();
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        const bool hasAlpha = format == D3DFMT_A1R5G5B5;
        int kept = 0;
        for (int column = 0; column < 4; ++column) {
            kept += window.Pixel(20 + 8 * column, kHeight / 2) != kBackground ? 1 : 0;
            EXPECT_EQ(window.Pixel(20 + 8 * column, kHeight / 2) != kBackground, !hasAlpha || column % 2 == 1)
                << "format " << format << " column " << column;
        }
        EXPECT_EQ(kept, hasAlpha ? 2 : 4);
    }
}

// A dropped pixel writes no depth: a quad behind the cut-out shows through
// its holes, and is hidden where the cut-out kept its pixels.
TEST_F(AlphaTestTest, ADroppedPixelLeavesTheDepthBufferAsItWas) {
    SetAlphaTest(TRUE, D3DCMP_GREATER, 0);
    RefPtr<IDirect3DTexture8> cutout = MakeTexture(device.Get(), 4, 1, kTexels);
    RefPtr<IDirect3DTexture8> behind = MakeTexture(device.Get(), 1, 1, {0xFF808080u});
    ClearAll();
    ASSERT_EQ(device->SetTexture(0, cutout.Get()), D3D_OK);
    Draw(kQuad, D3DPT_TRIANGLESTRIP, 2);
    std::vector<TexturedVertex> back = kQuad;
    for (TexturedVertex& v : back) {
        v.z = 0.75f;
    }
    ASSERT_EQ(device->SetTexture(0, behind.Get()), D3D_OK);
    Draw(back, D3DPT_TRIANGLESTRIP, 2);
    Present();
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    const ExpectedPicture expected =
        ExpectedPicture(kWidth, kHeight, kBackground).Region(kQuadOnScreen, [](int x, int) {
            return Column(x) == 0 ? 0xFF808080u : kShown[Column(x)];
        });
    EXPECT_TRUE(expected.Matches(window, "alpha_test_depth"));
}

}  // namespace
}  // namespace softd3d::testing
