// The rendering layer end to end on the software Direct3D, drawing into an
// in-memory window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/d3d8/SoftVertexBuffer.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "platform/win32/MemoryWindow.h"
#include "render/dxBuffer.h"
#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"

namespace {

constexpr int kSide = 64;
constexpr uint32_t kMagenta = 0xFF00FF;

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }

// The viewer's set-up: magenta clear colour, 45-degree projection, camera
// 1000 units along +z from the origin.
class SoftwareRender : public testing::Test {
protected:
    void SetUp() override {
        liveAtStart = softd3d::LiveObjectCount();
        context = std::make_unique<dxMain>();
        ASSERT_EQ(context->CreateDirect3D(), D3D_OK);
        ASSERT_EQ(context->CreateDevice(&window, true, device), D3D_OK);
        device->SetClearColor(255, 0, 255);
        device->SetProjection(0.1f, 3000.0f, 1.0f, std::numbers::pi_v<float> / 4);
        device->SetEye(0, 0, 1000);
        device->SetTarget(0, 0, 0);
    }

    void TearDown() override {
        buffer.reset();
        for (IDirect3DTexture8* page : pages) page->Release();
        device.reset();
        context.reset();
        EXPECT_EQ(softd3d::LiveObjectCount(), liveAtStart);
    }

    IDirect3DTexture8* SolidPage(D3DFORMAT format, uint32_t texel) {
        const size_t bytesPerPixel = format == D3DFMT_R5G6B5 ? 2 : 4;
        std::vector<uint8_t> pixels(256 * 256 * bytesPerPixel);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(texel >> (8 * (i % bytesPerPixel)));
        IDirect3DTexture8* page = device->CreateTexture(256, 256, format, pixels.data());
        if (page != nullptr) pages.push_back(page);
        return page;
    }

    // A 400 x 400 quad around the origin in the z = 0 plane, corners in strip order.
    void UploadQuad(IDirect3DTexture8* page, int32_t flags = 0) {
        auto quad = std::make_unique<dxCuadradoTex>(flags);
        quad->SetTextureCoords(page, 0, 0, 0, 1, 1, 0, 1, 1);
        quad->AddVertex(-200, -200, 0);
        quad->AddVertex(-200, 200, 0);
        quad->AddVertex(200, -200, 0);
        quad->AddVertex(200, 200, 0);
        buffer = std::make_unique<dxBufferTextura>();
        ASSERT_EQ(buffer->AddPolygon(std::move(quad)), D3D_OK);
        ASSERT_EQ(device->UploadBuffer(buffer.get()), D3D_OK);
    }

    void DrawFrame(int32_t mode = 0) {
        device->Clear(true);
        ASSERT_EQ(device->DrawBuffer(buffer.get(), mode), D3D_OK);
        ASSERT_EQ(device->Present(), D3D_OK);
        ASSERT_EQ(window.FrameWidth(), kSide);
    }

    int liveAtStart = 0;
    MemoryWindow window{kSide, kSide};
    std::unique_ptr<dxMain> context;
    std::unique_ptr<dxDevice8> device;
    std::unique_ptr<dxBufferTextura> buffer;
    std::vector<IDirect3DTexture8*> pages;
};

TEST_F(SoftwareRender, AnUploadedTexturedQuadShowsItsPageOnMagenta) {
    IDirect3DTexture8* page = SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040);
    ASSERT_NE(page, nullptr);
    UploadQuad(page);
    DrawFrame();
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), 0x20C040u);
    EXPECT_EQ(Rgb(window.Pixel(1, 1)), kMagenta);
    EXPECT_EQ(Rgb(window.Pixel(kSide - 2, kSide - 2)), kMagenta);
}

TEST_F(SoftwareRender, SixteenBitPagesShowTheirColourToo) {
    IDirect3DTexture8* page = SolidPage(D3DFMT_R5G6B5, 0xF800);  // full red
    ASSERT_NE(page, nullptr);
    UploadQuad(page);
    DrawFrame();
    const uint32_t centre = Rgb(window.Pixel(kSide / 2, kSide / 2));
    EXPECT_GE(centre >> 16, 0xF8u);
    EXPECT_EQ(centre & 0xFFFFu, 0u);
}

TEST_F(SoftwareRender, WorldMoveActsOnOneDrawOnly) {
    UploadQuad(SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040));
    buffer->Translate(450, 0, 0);  // seen from +z, +x lies on the left of the view
    DrawFrame();
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), kMagenta);
    EXPECT_EQ(Rgb(window.Pixel(4, kSide / 2)), 0x20C040u);
    EXPECT_EQ(Rgb(window.Pixel(kSide - 4, kSide / 2)), kMagenta);

    DrawFrame();  // the move was consumed: back in the middle
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), 0x20C040u);
    EXPECT_EQ(Rgb(window.Pixel(4, kSide / 2)), kMagenta);
}

TEST_F(SoftwareRender, OneBufferDrawnAtTwoWorldsShowsTwiceInOneFrame) {
    UploadQuad(SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040));
    D3DXMATRIX left;
    D3DXMATRIX right;
    D3DXMatrixTranslation(&left, 450, 0, 0);  // seen from +z, +x lies on the left of the view
    D3DXMatrixTranslation(&right, -450, 0, 0);
    device->Clear(true);
    ASSERT_EQ(device->DrawBuffer(buffer.get(), left), D3D_OK);
    ASSERT_EQ(device->DrawBuffer(buffer.get(), right), D3D_OK);
    ASSERT_EQ(device->Present(), D3D_OK);
    EXPECT_EQ(Rgb(window.Pixel(4, kSide / 2)), 0x20C040u);
    EXPECT_EQ(Rgb(window.Pixel(kSide - 4, kSide / 2)), 0x20C040u);
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), kMagenta);
}

TEST_F(SoftwareRender, WireframeModeLeavesTheInsideUnfilledAndUntextured) {
    UploadQuad(SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040));
    DrawFrame(2);
    // Inside a triangle of the strip, away from its edges and the diagonal.
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2 - 6, kSide / 2 - 6 + 12)), kMagenta);
    int edgePixels = 0;
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kSide; ++y) {
            const uint32_t rgb = Rgb(window.Pixel(x, y));
            EXPECT_NE(rgb, 0x20C040u) << x << "," << y;
            edgePixels += rgb != kMagenta;
        }
    }
    EXPECT_GT(edgePixels, 0);
}

TEST_F(SoftwareRender, PolygonsAddedAfterTheUploadAreNotDrawnFromOutsideTheVertexBuffer) {
    IDirect3DTexture8* page = SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040);
    UploadQuad(page);
    auto late = std::make_unique<dxCuadradoTex>(0);
    late->SetTextureCoords(page, 0, 0, 0, 1, 1, 0, 1, 1);
    ASSERT_EQ(buffer->AddPolygon(std::move(late)), D3D_OK);
    DrawFrame();  // draws what was uploaded; the late quad has no vertices there
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), 0x20C040u);
}

// A page whose left half is green and right half red.
std::vector<uint32_t> HalvesPage() {
    std::vector<uint32_t> pixels(256 * 256);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 256 < 128 ? 0xFF00FF00u : 0xFFFF0000u;
    return pixels;
}

// A quad placed in the buffer's record block is uploaded without a copy: the
// vertex buffer reads the block. Changing the quad afterwards moves its
// records out of the block, so the picture stays as uploaded.
TEST_F(SoftwareRender, RecordBlockIsSharedByTheVertexBufferAndKeptAsUploaded) {
    const std::vector<uint32_t> halves = HalvesPage();
    IDirect3DTexture8* page = device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, halves.data());
    ASSERT_NE(page, nullptr);
    pages.push_back(page);
    buffer = std::make_unique<dxBufferTextura>();
    buffer->ReserveRecords(1, 0);
    auto placed = std::make_unique<dxCuadradoTex>(0, buffer->NextRecordPlace(4));
    dxCuadradoTex& quad = *placed;
    quad.SetTextureCoords(page, 0, 0, 0, 1, 0.25f, 0, 0.25f, 1);  // green half only
    quad.AddVertex(-200, -200, 0);
    quad.AddVertex(-200, 200, 0);
    quad.AddVertex(200, -200, 0);
    quad.AddVertex(200, 200, 0);
    ASSERT_EQ(buffer->AddPolygon(std::move(placed)), D3D_OK);
    ASSERT_EQ(device->UploadBuffer(buffer.get()), D3D_OK);
    const auto* vertexBuffer = dynamic_cast<const softd3d::VertexBuffer*>(buffer->GetVertexBuffer());
    ASSERT_NE(vertexBuffer, nullptr);
    EXPECT_EQ(static_cast<const void*>(vertexBuffer->Data()), quad.GetVertexData());

    ASSERT_EQ(quad.SetTextureCoords(page, 0.75f, 0, 0.75f, 1, 1, 0, 1, 1), D3D_OK);  // red half
    EXPECT_NE(static_cast<const void*>(vertexBuffer->Data()), quad.GetVertexData());
    EXPECT_FLOAT_EQ(static_cast<const TexturedVertex*>(quad.GetVertexData())[0].u, 0.75f);
    DrawFrame();
    EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), 0x00FF00u);
}

TEST_F(SoftwareRender, TextureFormatQueryFollowsTheAdapter) {
    EXPECT_FALSE(context->LacksTextureFormat(D3DFMT_X8R8G8B8));
    softd3d::RefuseTextureFormat(D3DFMT_X8R8G8B8);
    EXPECT_TRUE(context->LacksTextureFormat(D3DFMT_X8R8G8B8));
    softd3d::RefuseTextureFormat(D3DFMT_UNKNOWN);
    EXPECT_FALSE(context->LacksTextureFormat(D3DFMT_X8R8G8B8));
}

struct ScreenPoint {
    double x, y;
};

// Where a point of the z = 0 plane appears in the 64 x 64 view of the
// fixture's camera: the view is 2 * 1000 * tan(pi / 8) units across, and
// seen from +z, +x lies on the left.
ScreenPoint OnScreen(float x, float y) {
    const double unitsPerPixel = 2.0 * 1000.0 * std::tan(std::numbers::pi / 8.0) / kSide;
    return {kSide / 2.0 - x / unitsPerPixel, kSide / 2.0 - y / unitsPerPixel};
}

// How far p lies inside the convex polygon (negative: outside), measured to
// the nearest edge line; the corners go round it either way.
double DepthInside(const std::vector<ScreenPoint>& corners, ScreenPoint p) {
    auto side = [](ScreenPoint a, ScreenPoint b, ScreenPoint q) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        return (dx * (q.y - a.y) - dy * (q.x - a.x)) / std::hypot(dx, dy);
    };
    const double orientation = side(corners[0], corners[1], corners[2]) > 0 ? 1.0 : -1.0;
    double depth = INFINITY;
    for (size_t i = 0; i < corners.size(); ++i) {
        depth = std::min(depth, orientation * side(corners[i], corners[(i + 1) % corners.size()], p));
    }
    return depth;
}

// Quads and triangles side by side in one buffer, each on a page of its own
// colour: every face shows its colour where it lies and nowhere else. Each
// quad takes 4 vertices of the vertex buffer and each triangle 3, so a quad
// that advanced the next start by 3 would draw the faces after it out of
// the wrong vertices.
TEST_F(SoftwareRender, QuadsAndTrianglesOfOneBufferEachShowTheirOwnColourWhereTheyLie) {
    struct Face {
        bool quad;
        float x, y;  // centre of its 200 x 200 cell
        uint32_t colour;
    };
    const Face faces[] = {
        {false, 240, 150, 0xFF3050A0}, {true, 0, 150, 0xFF20C040},    {true, -240, 150, 0xFFE0A010},
        {false, 240, -150, 0xFF905020}, {true, 0, -150, 0xFF10A0A0}, {false, -240, -150, 0xFFA02080},
    };
    buffer = std::make_unique<dxBufferTextura>();
    std::vector<std::vector<ScreenPoint>> outlines;  // corners on screen, in order round the face
    for (const Face& face : faces) {
        IDirect3DTexture8* page = SolidPage(D3DFMT_A8R8G8B8, face.colour);
        const float l = face.x - 100, r = face.x + 100, b = face.y - 100, t = face.y + 100;
        if (face.quad) {
            auto quad = std::make_unique<dxCuadradoTex>(0);
            quad->SetTextureCoords(page, 0, 0, 0, 1, 1, 0, 1, 1);
            // Strip order: the triangles are corners 0-1-2 and 1-2-3.
            quad->AddVertex(l, b, 0);
            quad->AddVertex(l, t, 0);
            quad->AddVertex(r, b, 0);
            quad->AddVertex(r, t, 0);
            ASSERT_EQ(buffer->AddPolygon(std::move(quad)), D3D_OK);
            outlines.push_back({OnScreen(l, b), OnScreen(l, t), OnScreen(r, t), OnScreen(r, b)});
        } else {
            auto triangle = std::make_unique<dxTrianguloTex>(0);
            triangle->SetTextureCoords(page, 0, 0, 0, 1, 1, 0);
            triangle->AddVertex(l, b, 0);
            triangle->AddVertex(l, t, 0);
            triangle->AddVertex(r, b, 0);
            ASSERT_EQ(buffer->AddPolygon(std::move(triangle)), D3D_OK);
            outlines.push_back({OnScreen(l, b), OnScreen(l, t), OnScreen(r, b)});
        }
    }
    ASSERT_EQ(device->UploadBuffer(buffer.get()), D3D_OK);
    DrawFrame();

    int checked[std::size(faces)] = {};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const ScreenPoint centre{x + 0.5, y + 0.5};
            std::optional<uint32_t> expected = kMagenta;
            for (size_t f = 0; f < std::size(faces); ++f) {
                const double depth = DepthInside(outlines[f], centre);
                if (depth >= 1.0) {
                    expected = Rgb(faces[f].colour);
                    ++checked[f];
                } else if (depth > -1.0) {
                    expected.reset();  // within a pixel of this face's edge
                    break;
                }
            }
            if (expected) {
                EXPECT_EQ(Rgb(window.Pixel(x, y)), *expected) << "pixel " << x << "," << y;
            }
        }
    }
    for (size_t f = 0; f < std::size(faces); ++f) {
        EXPECT_GT(checked[f], 20) << "face " << f << " has too few pixels well inside it to be checked";
    }
}

// A lit quad of 200 x 200 centred at (x, 0) in the z = 0 plane, in one
// vertex colour, facing +z: seen from there its corners go clockwise.
std::unique_ptr<dxCuadradoLuz> LitQuad(int32_t flags, IDirect3DTexture8* page, float x, D3DCOLOR colour) {
    auto quad = std::make_unique<dxCuadradoLuz>(flags);
    quad->SetTextureCoords(page, 0, 0, 0, 1, 1, 0, 1, 1);
    quad->SetColours({colour, colour, colour, colour});
    quad->AddVertex(x + 100, -100, 0);
    quad->AddVertex(x + 100, 100, 0);
    quad->AddVertex(x - 100, -100, 0);
    quad->AddVertex(x - 100, 100, 0);
    return quad;
}

// Under the vertex light 64 of 255: 2 x 0x20 x 64 / 255 = 16.1, 2 x 0xC0 x
// 64 / 255 = 96.4, 2 x 0x40 x 64 / 255 = 32.1; full bright shows the page.
TEST_F(SoftwareRender, LitBuffersShowTheirPageUnderTheVertexLight) {
    IDirect3DTexture8* page = SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040);
    dxBufferLuz lit;
    ASSERT_EQ(lit.AddPolygon(LitQuad(kPolygonCullCounterClockwise, page, 0, 0xFF404040u)), D3D_OK);
    ASSERT_EQ(device->UploadLitBuffer(&lit), D3D_OK);
    const std::pair<dxDevice8::VertexLight, uint32_t> cases[] = {{dxDevice8::VertexLight::Modulate2x, 0x106020u},
                                                                 {dxDevice8::VertexLight::Modulate, 0x083010u},
                                                                 {dxDevice8::VertexLight::FullBright, 0x20C040u}};
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    for (const auto& [light, rgb] : cases) {
        device->SetVertexLight(light);
        device->Clear(true);
        ASSERT_EQ(device->DrawLitBuffer(&lit, world), D3D_OK);
        ASSERT_EQ(device->Present(), D3D_OK);
        EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), rgb) << static_cast<int>(light);
        EXPECT_EQ(Rgb(window.Pixel(2, 2)), kMagenta);
    }
}

// Two quads facing +z: a double-sided one (no cull bit) at x = -250 and a
// single-sided one at x = +250. From +z both show; from -z, behind them,
// only the double-sided one does.
TEST_F(SoftwareRender, ADoubleSidedFaceIsSeenFromBehindASingleSidedOneIsNot) {
    IDirect3DTexture8* page = SolidPage(D3DFMT_A8R8G8B8, 0xFF20C040);
    dxBufferLuz lit;
    ASSERT_EQ(lit.AddPolygon(LitQuad(0, page, -250, 0xFFFFFFFFu)), D3D_OK);
    ASSERT_EQ(lit.AddPolygon(LitQuad(kPolygonCullCounterClockwise, page, 250, 0xFFFFFFFFu)), D3D_OK);
    ASSERT_EQ(device->UploadLitBuffer(&lit), D3D_OK);
    device->SetVertexLight(dxDevice8::VertexLight::FullBright);
    struct Case {
        float eyeZ;
        uint32_t doubleSided, singleSided;
    };
    const Case cases[] = {{1000, 0x20C040u, 0x20C040u}, {-1000, 0x20C040u, kMagenta}};
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    for (const Case& c : cases) {
        device->SetEye(0, 0, c.eyeZ);
        device->Clear(true);
        ASSERT_EQ(device->DrawLitBuffer(&lit, world), D3D_OK);
        ASSERT_EQ(device->Present(), D3D_OK);
        // Seen from +z, +x lies on the left of the view; from -z on the right.
        const double left = c.eyeZ > 0 ? 1.0 : -1.0;
        const int doubleSidedColumn = static_cast<int>(OnScreen(static_cast<float>(-250 * left), 0).x);
        const int singleSidedColumn = static_cast<int>(OnScreen(static_cast<float>(250 * left), 0).x);
        EXPECT_EQ(Rgb(window.Pixel(doubleSidedColumn, kSide / 2)), c.doubleSided) << "eye z " << c.eyeZ;
        EXPECT_EQ(Rgb(window.Pixel(singleSidedColumn, kSide / 2)), c.singleSided) << "eye z " << c.eyeZ;
        EXPECT_EQ(Rgb(window.Pixel(kSide / 2, kSide / 2)), kMagenta) << "between the quads";
    }
}

}  // namespace
