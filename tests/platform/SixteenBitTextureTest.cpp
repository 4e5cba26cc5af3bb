// 16-bit textures of the software Direct3D: both pixel formats are sampled
// with each channel widened by repeating its top bits, and the 1-5-5-5
// alpha bit stays in the sampled texel without changing what is drawn.
#include <gtest/gtest.h>

#include "platform/d3d8/SoftTexture.h"
#include "tests/platform/SoftD3DTestSupport.h"

namespace softd3d::testing {
namespace {

// A 4 x 1 texture of raw 16-bit pixels.
RefPtr<IDirect3DTexture8> Raw16(IDirect3DDevice8* device, D3DFORMAT format, const std::vector<uint16_t>& pixels) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DXCreateTexture(device, static_cast<UINT>(pixels.size()), 1, 1, 0, format, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    if (texture == nullptr) {
        return {};
    }
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, pixels.data(), pixels.size() * sizeof(uint16_t));
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return RefPtr<IDirect3DTexture8>::Adopt(texture);
}

struct WideningCase {
    uint16_t pixel;
    uint32_t asA1R5G5B5;  // sampled texel, alpha included
    uint32_t asR5G6B5;
};

// Worked out by hand: 5 bits abcde widen to abcdeabc, 6 bits abcdef to abcdefab.
const WideningCase kWidenings[] = {
    {0x7C00, 0x00FF0000u, 0xFF7B8200u},  // 1-5-5-5 red with alpha 0
    {0x83E0, 0xFF00FF00u, 0xFF847D00u},  // 1-5-5-5 opaque green
    {0x801F, 0xFF0000FFu, 0xFF8400FFu},  // 1-5-5-5 opaque blue
    {0xC210, 0xFF848484u, 0xFFC64184u},  // opaque red 16, green 16, blue 16
    {0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu},
};

class SixteenBitTextureTest : public DeviceTest {};

TEST_F(SixteenBitTextureTest, SampledTexelsWidenEachChannelByBitReplication) {
    for (D3DFORMAT format : {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5}) {
        std::vector<uint16_t> pixels;
        for (const WideningCase& c : kWidenings) {
            pixels.push_back(c.pixel);
        }
        RefPtr<IDirect3DTexture8> texture = Raw16(device.Get(), format, pixels);
        ASSERT_TRUE(texture);
        const TextureView view = static_cast<Texture*>(texture.Get())->View();
        ASSERT_EQ(view.width, static_cast<int>(pixels.size()));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t expected = format == D3DFMT_A1R5G5B5 ? kWidenings[i].asA1R5G5B5 : kWidenings[i].asR5G6B5;
            EXPECT_EQ(view.texels[i], expected) << std::hex << "format " << format << " pixel " << pixels[i];
        }
    }
}

// Drawn with the alpha operation disabled, a texel with alpha bit 0 shows
// its colour, opaque, like one with alpha bit 1.
TEST_F(SixteenBitTextureTest, AlphaBitPlaysNoPartInTheDrawnPicture) {
    RefPtr<IDirect3DTexture8> texture = Raw16(device.Get(), D3DFMT_A1R5G5B5, {0x7C00, 0x83E0, 0x001F, 0xC210});
    ASSERT_EQ(device->SetTexture(0, texture.Get()), D3D_OK);
    ClearAll();
    Draw(std::vector<TexturedVertex>{{-0.5f, 0.5f, 0.5f, 0, 0},
                                     {0.5f, 0.5f, 0.5f, 1, 0},
                                     {-0.5f, -0.5f, 0.5f, 0, 1},
                                     {0.5f, -0.5f, 0.5f, 1, 1}},
         D3DPT_TRIANGLESTRIP, 2);
    Present();
    const uint32_t columns[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF848484u};
    const ExpectedPicture expected =
        ExpectedPicture(kWidth, kHeight, kBackground).Region({{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}},
                                                             [&columns](int x, int) {
                                                                 // The quad spans pixels 16 to 48, 8 per texel.
                                                                 return columns[std::clamp((x - 16) / 8, 0, 3)];
                                                             });
    EXPECT_TRUE(expected.Matches(window, "a1r5g5b5_alpha_plays_no_part"));
}

TEST_F(SixteenBitTextureTest, AdapterOffersBothSixteenBitFormatsAndNoOther) {
    const struct {
        D3DFORMAT format;
        HRESULT result;
    } kCases[] = {
        {D3DFMT_A1R5G5B5, D3D_OK},
        {D3DFMT_R5G6B5, D3D_OK},
        {static_cast<D3DFORMAT>(24), D3DERR_NOTAVAILABLE},  // X1R5G5B5
        {static_cast<D3DFORMAT>(26), D3DERR_NOTAVAILABLE},  // A4R4G4B4
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                              c.format),
                  c.result)
            << c.format;
        IDirect3DTexture8* texture = nullptr;
        const HRESULT created = D3DXCreateTexture(device.Get(), 4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture);
        EXPECT_EQ(SUCCEEDED(created), c.result == D3D_OK) << c.format;
        if (texture != nullptr) {
            texture->Release();
        }
    }
}

}  // namespace
}  // namespace softd3d::testing
