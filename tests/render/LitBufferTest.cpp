// Lit polygons and the lit buffer: records with a colour per vertex, built
// into one triangle list in batches of one page and one drawing state, and
// drawn batch by batch by the render device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"
#include "tests/render/FakeD3D.h"

namespace {

using testing::NiceMock;

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

const LitVertex* Records(dxPoligono& polygon) { return static_cast<const LitVertex*>(polygon.GetVertexData()); }

TEST(LitPolygon, PositionsCoordinatesAndColoursFillTheirOwnFieldsInAnyOrder) {
    NiceMock<fake::Texture> page{256, 256, D3DFMT_A8R8G8B8, 4};
    dxCuadradoLuz quad(0x08);
    quad.SetColours({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    ASSERT_EQ(quad.AddVertex(1, 2, 3), D3D_OK);
    ASSERT_EQ(quad.SetTextureCoords(&page, 0.5f, 0.25f, 1, 0, 0, 1, 1, 1), D3D_OK);
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(quad.AddVertex(float(i), 0, 0), D3D_OK);
    }
    const LitVertex* r = Records(quad);
    EXPECT_EQ(r[0].x, 1.0f);
    EXPECT_EQ(r[0].y, 2.0f);
    EXPECT_EQ(r[0].z, 3.0f);
    EXPECT_EQ(r[0].u, 0.5f);
    EXPECT_EQ(r[0].v, 0.25f);
    EXPECT_EQ(r[3].x, 3.0f);
    EXPECT_EQ(r[3].u, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].colour, 0xFF000001u + uint32_t(i)) << "record " << i;
    }
    EXPECT_EQ(quad.GetTexture(), &page);

    dxTrianguloLuz triangle(0);
    EXPECT_EQ(triangle.SetTextureCoords(nullptr, 1, 1, 1, 1, 1, 1), E_FAIL);
    EXPECT_EQ(triangle.GetTexture(), nullptr);
    EXPECT_EQ(Records(triangle)[2].u, 0.0f);
}

// A lit polygon whose corner i sits at x = tag + i and has colour tag + i.
template <class Polygon>
std::unique_ptr<Polygon> Tagged(int32_t flags, IDirect3DTexture8* page, int tag) {
    auto polygon = std::make_unique<Polygon>(flags);
    constexpr int kCorners = std::is_same_v<Polygon, dxCuadradoLuz> ? 4 : 3;
    D3DCOLOR colours[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        polygon->AddVertex(float(tag + i), 0, 0);
        colours[i] = 0xFF000000u + uint32_t(tag + i);
    }
    polygon->SetColours(colours);
    if (page != nullptr) {
        if constexpr (kCorners == 4) {
            polygon->SetTextureCoords(page, 0, 0, 1, 0, 0, 1, 1, 1);
        } else {
            polygon->SetTextureCoords(page, 0, 0, 1, 0, 0, 1);
        }
    }
    return polygon;
}

class LitBuffer : public testing::Test {
protected:
    // Quad 0 (page A, culled), triangle 30 (page B, culled), triangle 40
    // (page A, double-sided), quad 10 (page A, culled) and triangle 20
    // (page A, both cull bits: counter-clockwise wins).
    void AddMixedPolygons(dxBufferLuz& buffer) {
        ASSERT_EQ(buffer.AddPolygon(Tagged<dxCuadradoLuz>(kPolygonCullCounterClockwise, &pageA, 0)), D3D_OK);
        ASSERT_EQ(buffer.AddPolygon(Tagged<dxTrianguloLuz>(kPolygonCullCounterClockwise, &pageB, 30)), D3D_OK);
        ASSERT_EQ(buffer.AddPolygon(Tagged<dxTrianguloLuz>(0, &pageA, 40)), D3D_OK);
        ASSERT_EQ(buffer.AddPolygon(Tagged<dxCuadradoLuz>(kPolygonCullCounterClockwise, &pageA, 10)), D3D_OK);
        ASSERT_EQ(buffer.AddPolygon(
                      Tagged<dxTrianguloLuz>(kPolygonCullClockwise | kPolygonCullCounterClockwise, &pageA, 20)),
                  D3D_OK);
    }

    NiceMock<fake::Texture> pageA{256, 256, D3DFMT_A8R8G8B8, 4};
    NiceMock<fake::Texture> pageB{256, 256, D3DFMT_A8R8G8B8, 4};
};

TEST_F(LitBuffer, BuildsOneTriangleListInBatchesOfOnePageAndOneState) {
    dxBufferLuz buffer;
    AddMixedPolygons(buffer);
    EXPECT_EQ(buffer.GetQuadCount(), 2);
    EXPECT_EQ(buffer.GetTriangleCount(), 3);
    ASSERT_EQ(buffer.Build(), 21 * 24);

    const int32_t culled = kPolygonCullCounterClockwise | kPolygonTextured;
    const std::vector<dxBufferLuz::Batch>& batches = buffer.GetBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].texture, &pageA);
    EXPECT_EQ(batches[0].flags, culled);
    EXPECT_EQ(batches[0].firstVertex, 0);
    EXPECT_EQ(batches[0].triangleCount, 5);
    EXPECT_EQ(batches[1].texture, &pageB);
    EXPECT_EQ(batches[1].flags, culled);
    EXPECT_EQ(batches[1].firstVertex, 15);
    EXPECT_EQ(batches[1].triangleCount, 1);
    EXPECT_EQ(batches[2].texture, &pageA);
    EXPECT_EQ(batches[2].flags, kPolygonTextured) << "double-sided: nothing culled";
    EXPECT_EQ(batches[2].firstVertex, 18);
    EXPECT_EQ(batches[2].triangleCount, 1);

    // Quads (a, b, c, d) as (a, b, c) and (c, b, d); the tag is in x and in the colour.
    const std::vector<int> expectedTags = {0, 1, 2, 2, 1, 3, 10, 11, 12, 12, 11, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    const auto* list = static_cast<const LitVertex*>(buffer.GetVertexData());
    for (size_t i = 0; i < expectedTags.size(); ++i) {
        EXPECT_EQ(list[i].x, float(expectedTags[i])) << "vertex " << i;
        EXPECT_EQ(list[i].colour, 0xFF000000u + uint32_t(expectedTags[i])) << "vertex " << i;
    }
}

TEST_F(LitBuffer, BuildsOnlyWhatIsNewAndRefusesOtherKinds) {
    dxBufferLuz buffer;
    EXPECT_EQ(buffer.Build(), -1) << "empty";
    EXPECT_EQ(buffer.AddPolygon(std::make_unique<dxTrianguloTex>(0)), E_FAIL);
    EXPECT_EQ(buffer.AddPolygon(std::make_unique<dxCuadrado>(0)), E_FAIL);
    EXPECT_EQ(buffer.AddPolygon(nullptr), E_FAIL);
    EXPECT_EQ(buffer.GetVertexCount(), 0);
    EXPECT_EQ(buffer.Build(), -1);

    ASSERT_EQ(buffer.AddPolygon(Tagged<dxTrianguloLuz>(0, nullptr, 0)), D3D_OK);
    EXPECT_EQ(buffer.Build(), 3 * 24);
    ASSERT_EQ(buffer.GetBatches().size(), 1u);
    EXPECT_EQ(buffer.GetBatches()[0].flags, 0) << "no page: untextured";
    buffer.ClearDirty();
    EXPECT_EQ(buffer.Build(), -1);
    ASSERT_EQ(buffer.AddPolygon(Tagged<dxCuadradoLuz>(0, nullptr, 10)), D3D_OK);
    EXPECT_EQ(buffer.Build(), 9 * 24) << "rebuilt whole";
}

// Faces added after a build are merged into the list of that build: the
// result is the list and batches of one build over every face, though the
// earlier faces are no longer held apart from the list.
TEST_F(LitBuffer, ABuildAfterMoreFacesEqualsOneBuildOfThemAll) {
    dxBufferLuz whole;
    AddMixedPolygons(whole);
    ASSERT_EQ(whole.Build(), 21 * 24);

    dxBufferLuz split;
    ASSERT_EQ(split.AddPolygon(Tagged<dxCuadradoLuz>(kPolygonCullCounterClockwise, &pageA, 0)), D3D_OK);
    ASSERT_EQ(split.AddPolygon(Tagged<dxTrianguloLuz>(kPolygonCullCounterClockwise, &pageB, 30)), D3D_OK);
    ASSERT_EQ(split.Build(), 9 * 24);
    split.ClearDirty();
    const LitVertex* firstList = static_cast<const LitVertex*>(split.GetVertexData());
    const std::vector<LitVertex> firstCopy(firstList, firstList + 9);
    const std::shared_ptr<const BYTE[]> handedOut = split.ShareVertexData();
    // Both batches grow, and a new one opens after them.
    ASSERT_EQ(split.AddPolygon(Tagged<dxTrianguloLuz>(0, &pageA, 40)), D3D_OK);
    ASSERT_EQ(split.AddPolygon(Tagged<dxCuadradoLuz>(kPolygonCullCounterClockwise, &pageA, 10)), D3D_OK);
    ASSERT_EQ(split.AddPolygon(Tagged<dxTrianguloLuz>(kPolygonCullClockwise | kPolygonCullCounterClockwise, &pageA, 20)),
              D3D_OK);
    ASSERT_EQ(split.Build(), 21 * 24);

    ASSERT_EQ(split.GetBatches().size(), whole.GetBatches().size());
    for (size_t i = 0; i < whole.GetBatches().size(); ++i) {
        const dxBufferLuz::Batch& a = split.GetBatches()[i];
        const dxBufferLuz::Batch& b = whole.GetBatches()[i];
        EXPECT_EQ(a.texture, b.texture) << "batch " << i;
        EXPECT_EQ(a.flags, b.flags) << "batch " << i;
        EXPECT_EQ(a.firstVertex, b.firstVertex) << "batch " << i;
        EXPECT_EQ(a.triangleCount, b.triangleCount) << "batch " << i;
    }
    EXPECT_EQ(std::memcmp(split.GetVertexData(), whole.GetVertexData(), 21 * 24), 0);
    EXPECT_EQ(std::memcmp(handedOut.get(), firstCopy.data(), 9 * 24), 0) << "the list handed out is kept as it was";
}

// The render device with a fake Direct3D device.
class LitDraw : public LitBuffer {
protected:
    LitDraw() {
        d3d.AddRef();
        device->SetDevice(&d3d);
    }
    ~LitDraw() override {
        buffer.reset();
        device.reset();
        EXPECT_EQ(d3d.references, 1);
    }

    NiceMock<fake::Device> d3d;
    std::unique_ptr<dxDevice8> device = std::make_unique<dxDevice8>();
    std::unique_ptr<dxBufferLuz> buffer = std::make_unique<dxBufferLuz>();
};

TEST_F(LitDraw, UploadsTheListAndDrawsEachBatchWithOneCallUnderItsState) {
    AddMixedPolygons(*buffer);
    ASSERT_EQ(device->UploadLitBuffer(buffer.get()), D3D_OK);
    ASSERT_EQ(d3d.vertexBuffers.size(), 1u);
    EXPECT_EQ(d3d.vertexBuffers[0]->bytes.size(), 21u * 24u);
    EXPECT_EQ(std::memcmp(d3d.vertexBuffers[0]->bytes.data(), buffer->GetVertexData(), 21 * 24), 0);
    EXPECT_FALSE(buffer->IsDirty());
    EXPECT_EQ(device->UploadLitBuffer(buffer.get()), E_FAIL) << "nothing new";

    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    EXPECT_CALL(d3d, SetStreamSource(0u, buffer->GetVertexBuffer(), 24u));
    EXPECT_CALL(d3d, SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(device->DrawLitBuffer(buffer.get(), world), D3D_OK);
    EXPECT_EQ(d3d.transforms.at(D3DTS_WORLD), world);
    EXPECT_EQ(d3d.renderStates.at(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    ASSERT_EQ(d3d.draws.size(), 3u);
    const fake::DrawRecord expected[] = {
        {D3DPT_TRIANGLELIST, 0, 5, D3DFILL_SOLID, D3DCULL_CCW, &pageA},
        {D3DPT_TRIANGLELIST, 15, 1, D3DFILL_SOLID, D3DCULL_CCW, &pageB},
        {D3DPT_TRIANGLELIST, 18, 1, D3DFILL_SOLID, D3DCULL_NONE, &pageA},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d3d.draws[i].type, expected[i].type) << "batch " << i;
        EXPECT_EQ(d3d.draws[i].start, expected[i].start) << "batch " << i;
        EXPECT_EQ(d3d.draws[i].count, expected[i].count) << "batch " << i;
        EXPECT_EQ(d3d.draws[i].fillMode, expected[i].fillMode) << "batch " << i;
        EXPECT_EQ(d3d.draws[i].cullMode, expected[i].cullMode) << "batch " << i;
        EXPECT_EQ(d3d.draws[i].texture, expected[i].texture) << "batch " << i;
    }
}

TEST_F(LitDraw, TheVertexLightChoosesStageZerosOperation) {
    struct Case {
        dxDevice8::VertexLight light;
        DWORD operation;
    };
    const Case cases[] = {{dxDevice8::VertexLight::FullBright, D3DTOP_SELECTARG1},
                          {dxDevice8::VertexLight::Modulate, D3DTOP_MODULATE},
                          {dxDevice8::VertexLight::Modulate2x, D3DTOP_MODULATE2X}};
    ASSERT_EQ(buffer->AddPolygon(Tagged<dxTrianguloLuz>(0, &pageA, 0)), D3D_OK);
    ASSERT_EQ(device->UploadLitBuffer(buffer.get()), D3D_OK);
    EXPECT_EQ(device->GetVertexLight(), dxDevice8::VertexLight::Modulate) << "Direct3D's own default";
    for (const Case& c : cases) {
        testing::Mock::VerifyAndClearExpectations(&d3d);
        EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_COLOROP, c.operation)).Times(testing::AtLeast(1));
        EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_COLORARG1, D3DTA_TEXTURE)).Times(testing::AtLeast(1));
        EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_COLORARG2, D3DTA_DIFFUSE)).Times(testing::AtLeast(1));
        EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_ALPHAOP, D3DTOP_DISABLE)).Times(testing::AtLeast(1));
        device->SetVertexLight(c.light);
        EXPECT_EQ(device->DrawLitBuffer(buffer.get(), Identity()), D3D_OK);
    }
}

TEST_F(LitDraw, FailuresDrawNothing) {
    EXPECT_EQ(device->UploadLitBuffer(nullptr), E_FAIL);
    EXPECT_EQ(device->DrawLitBuffer(nullptr, Identity()), E_FAIL);
    ASSERT_EQ(buffer->AddPolygon(Tagged<dxTrianguloLuz>(0, &pageA, 0)), D3D_OK);
    ON_CALL(d3d, CreateVertexBuffer).WillByDefault(testing::Return(E_OUTOFMEMORY));
    EXPECT_EQ(device->UploadLitBuffer(buffer.get()), E_FAIL);
    EXPECT_EQ(buffer->GetVertexBuffer(), nullptr);
    EXPECT_TRUE(buffer->IsDirty());
    ON_CALL(d3d, BeginScene).WillByDefault(testing::Return(E_FAIL));
    EXPECT_EQ(device->DrawLitBuffer(buffer.get(), Identity()), E_FAIL);
    EXPECT_TRUE(d3d.draws.empty());
}

}  // namespace
