/*
 * Tests dxDevice8 against a gmock fake device. The RenderDevice fixture gives the wrapper a fake
 * that holds one extra reference, then checks on teardown that the wrapper dropped exactly its
 * own. Tests cover clear-colour packing, Present result mapping, and projection and view matrices
 * against hand-computed values. They also cover uploading dxBufferTextura vertex data into vertex
 * buffers, including failed create and lock paths, drawing with per-polygon states and pages, how
 * a draw uses the buffer's world matrix, texture creation, and the behaviour with no device set.
 * Parameterised suites reuse the fixture through WithParamInterface, where each table row names
 * one way to break the fake.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "render/dxBuffer.h"
#include "render/dxDevice8.h"
#include "tests/render/FakeD3D.h"

namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

constexpr float kPi = std::numbers::pi_v<float>;

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// Compares all sixteen entries within 1e-5 and reports a failing entry as a 1-based row,column
// pair.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    for (UINT row = 0; row < 4; ++row) {
        for (UINT column = 0; column < 4; ++column) {
            EXPECT_NEAR(actual(row, column), expected(row, column), 1e-5) << row + 1 << "," << column + 1;
        }
    }
}

// Builds a full textured triangle whose positions are (tag, r, 1), so tag can tell polygons apart
// in uploaded bytes.
std::unique_ptr<dxTrianguloTex> Triangle(int32_t flags, IDirect3DTexture8* page, float tag = 0) {
    auto polygon = std::make_unique<dxTrianguloTex>(flags);
    polygon->SetTextureCoords(page, 0, 0, 1, 0, 0, 1);
    for (int r = 0; r < 3; ++r) polygon->AddVertex(tag, float(r), 1);
    return polygon;
}

// Same as Triangle but for the four-record quad, with the fourth coordinate pair (1, 1).
std::unique_ptr<dxCuadradoTex> Quad(int32_t flags, IDirect3DTexture8* page, float tag = 0) {
    auto polygon = std::make_unique<dxCuadradoTex>(flags);
    polygon->SetTextureCoords(page, 0, 0, 1, 0, 0, 1, 1, 1);
    for (int r = 0; r < 4; ++r) polygon->AddVertex(tag, float(r), 1);
    return polygon;
}

// A dxDevice8 holding a fake device; the fixture keeps the fake alive and
// checks at the end that the dxDevice8 released it exactly once.
class RenderDevice : public testing::Test {
protected:
    // The AddRef comes before SetDevice, so the fake still has the fixture's reference after the
    // wrapper lets go.
    RenderDevice() {
        d3d.AddRef();  // the fixture's own reference, so the fake outlives the wrapper
        device->SetDevice(&d3d);
    }
    ~RenderDevice() override {
        // Destroys the wrapper before the check, so a count of 1 means the wrapper released its
        // reference exactly once.
        device.reset();
        EXPECT_EQ(d3d.references, 1);
    }

    NiceMock<fake::Device> d3d;
    NiceMock<fake::Texture> page{256, 256, D3DFMT_A8R8G8B8, 4};
    // Declared after the fakes, so it is built after them.
    std::unique_ptr<dxDevice8> device = std::make_unique<dxDevice8>();
};

struct ClearColourCase {
    int32_t red, green, blue;
    D3DCOLOR expected;
};

// Each channel keeps only its low byte and alpha is forced to 0xFF: {0x1FF, 0x100, 0x80} packs as
// FF, 00, 80 into 0xFFFF0080, and -1 gives 0xFF.
TEST_F(RenderDevice, ClearsToTheOpaqueLowBytesOfTheClearColour) {
    const ClearColourCase cases[] = {
        {255, 0, 255, 0xFFFF00FF},   {256, 0, 0, 0xFF000000},      {0, 0, 0, 0xFF000000},
        {0x1FF, 0x100, 0x80, 0xFFFF0080}, {-1, 0x12, 0x34, 0xFFFF1234},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device->SetClearColor(c.red, c.green, c.blue), D3D_OK);
        // Clear(true) also clears the depth buffer to 1.0, while Clear(false) clears only the
        // target; the stencil is 0 either way.
        EXPECT_CALL(d3d, Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c.expected, 1.0f, 0u));
        EXPECT_EQ(device->Clear(true), D3D_OK);
        EXPECT_CALL(d3d, Clear(0, nullptr, D3DCLEAR_TARGET, c.expected, 1.0f, 0u));
        EXPECT_EQ(device->Clear(false), D3D_OK);
        // Clears this iteration's expectations, so the next case's identical-looking calls don't
        // stack on top of them.
        testing::Mock::VerifyAndClearExpectations(&d3d);
    }
}

// Non-negative results such as 1 pass through unchanged, and any failing HRESULT collapses to
// E_FAIL.
TEST_F(RenderDevice, PresentPassesSuccessCodesAndTurnsFailuresIntoEFail) {
    const std::pair<HRESULT, HRESULT> cases[] = {
        {D3D_OK, D3D_OK}, {1, 1}, {D3DERR_INVALIDCALL, E_FAIL}, {E_OUTOFMEMORY, E_FAIL}};
    for (const auto& [answer, expected] : cases) {
        EXPECT_CALL(d3d, Present(nullptr, nullptr, nullptr, nullptr)).WillOnce(Return(answer));
        EXPECT_EQ(device->Present(), expected);
    }
}

TEST_F(RenderDevice, SetsTheProjectionComputedByHand) {
    EXPECT_EQ(device->SetProjection(0.1f, 3000.0f, 4.0f / 3.0f, kPi / 4), D3D_OK);
    // cot(22.5 deg) = 2.4142136; xScale = that / (4/3); 3000 / 2999.9; -0.1 * 3000 / 2999.9.
    const D3DXMATRIX expected(1.8106602f, 0, 0, 0, 0, 2.4142136f, 0, 0, 0, 0, 1.0000333f, 1, 0, 0, -0.10000333f, 0);
    // The matrix must reach the device and also be kept by the wrapper for GetProjection.
    ExpectMatrixNear(d3d.transforms.at(D3DTS_PROJECTION), expected);
    ExpectMatrixNear(device->GetProjection(), expected);

    device->SetProjection(1.0f, 3.0f, 2.0f, kPi / 2);  // a second call replaces it
    // With fov pi/2, cot(45 deg) = 1, so xScale = 1 / 2 = 0.5; 3 / (3 - 1) = 1.5 and -1 * 3 / 2 =
    // -1.5.
    ExpectMatrixNear(d3d.transforms.at(D3DTS_PROJECTION),
                     D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0));
}

TEST_F(RenderDevice, OrthographicProjectionReplacesThePerspectiveOne) {
    device->SetProjection(0.1f, 3000.0f, 1.0f, kPi / 4);
    EXPECT_EQ(device->SetOrthographic(4.0f, 2.0f, 1.0f, 3.0f), D3D_OK);
    // Width 4 gives 2 / 4 = 0.5 and height 2 gives 1; with near 1 and far 3, 1 / (3 - 1) = 0.5 and
    // -1 / 2 = -0.5. The perspective values from the earlier call are gone.
    const D3DXMATRIX expected(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1);
    ExpectMatrixNear(d3d.transforms.at(D3DTS_PROJECTION), expected);
    ExpectMatrixNear(device->GetProjection(), expected);
}

TEST_F(RenderDevice, AimsTheCameraFromEyeAndTargetAndPassesTheResultOn) {
    // No view transform reaches the device before eye and target are set.
    EXPECT_EQ(d3d.transforms.count(D3DTS_VIEW), 0u);
    EXPECT_EQ(device->SetEye(10, 20, 1030), D3D_OK);
    // Records the matrix as the fake would, but returns 7 to show the wrapper forwards
    // SetTransform's result untouched.
    EXPECT_CALL(d3d, SetTransform(D3DTS_VIEW, _)).WillOnce([this](D3DTRANSFORMSTATETYPE, const D3DMATRIX* m) {
        static_cast<D3DMATRIX&>(d3d.transforms[D3DTS_VIEW]) = *m;
        return 7;  // any result comes back unchanged
    });
    EXPECT_EQ(device->SetTarget(10, 20, 30), 7);
    // The eye sits 1000 units along +z from the target, so the forward axis is (0,0,-1); x and z
    // flip, and the translation row becomes (10, -20, 1030).
    const D3DXMATRIX expected(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 10, -20, 1030, 1);
    ExpectMatrixNear(d3d.transforms.at(D3DTS_VIEW), expected);
    ExpectMatrixNear(device->GetView(), expected);

    // SetEye also resends the view, and its failure code comes back as is.
    EXPECT_CALL(d3d, SetTransform(D3DTS_VIEW, _)).WillOnce(Return(D3DERR_INVALIDCALL));
    EXPECT_EQ(device->SetEye(0, 0, 5), D3DERR_INVALIDCALL);
}

TEST_F(RenderDevice, UploadCopiesTheBuiltArrayIntoANewVertexBuffer) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0x08, &page, 1));
    buffer.AddPolygon(Quad(0, &page, 2));
    // 140 bytes is 3 + 4 = 7 records of 20 bytes each.
    EXPECT_CALL(d3d, CreateVertexBuffer(140u, 0u, 258u, D3DPOOL_DEFAULT, _));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);

    ASSERT_EQ(d3d.vertexBuffers.size(), 1u);
    fake::VertexBuffer& stored = *d3d.vertexBuffers[0];
    EXPECT_EQ(buffer.GetVertexBuffer(), &stored);
    EXPECT_FALSE(buffer.IsDirty());
    EXPECT_EQ(std::memcmp(stored.bytes.data(), buffer.GetVertexData(), 140), 0);
    // The buffer holds the single reference from creation; the wrapper adds none.
    EXPECT_EQ(stored.references, 1);
}

TEST_F(RenderDevice, UploadOfAnEmptyOrUnchangedBufferFailsAndKeepsTheStoredVertexBuffer) {
    dxBufferTextura buffer;
    // An empty buffer fails without creating a vertex buffer.
    EXPECT_EQ(device->UploadBuffer(&buffer), E_FAIL);
    EXPECT_TRUE(d3d.vertexBuffers.empty());

    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    // A second upload with no change since the first fails, and the stored vertex buffer is kept.
    EXPECT_EQ(device->UploadBuffer(&buffer), E_FAIL);
    EXPECT_EQ(d3d.vertexBuffers.size(), 1u);
    EXPECT_EQ(buffer.GetVertexBuffer(), d3d.vertexBuffers[0].get());
}

struct FailedUploadCase {
    const char* name;
    std::function<void(fake::Device&)> breakDevice;
    // The first successful upload counts, plus any vertex buffer the broken call managed to
    // create.
    size_t vertexBuffersMade;
};

// A failed create adds no vertex buffer, so the count stays at 1; both lock failures create a
// second one, so it becomes 2.
const FailedUploadCase kFailedUploads[] = {
    {"CreateVertexBufferFails",
     [](fake::Device& d) { ON_CALL(d, CreateVertexBuffer(_, _, _, _, _)).WillByDefault(Return(E_OUTOFMEMORY)); }, 1},
    {"LockFails",
     [](fake::Device& d) {
         // Replaces creation with a fake whose Lock always fails, so the new vertex buffer exists
         // but cannot be filled.
         ON_CALL(d, CreateVertexBuffer(_, _, _, _, _))
             .WillByDefault([&d](UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** out) {
                 d.vertexBuffers.push_back(std::make_unique<NiceMock<fake::VertexBuffer>>(length));
                 ON_CALL(*d.vertexBuffers.back(), Lock).WillByDefault(Return(D3DERR_INVALIDCALL));
                 *out = d.vertexBuffers.back().get();
                 return D3D_OK;
             });
     },
     2},
    {"LockGivesNoMemory",
     [](fake::Device& d) {
         ON_CALL(d, CreateVertexBuffer(_, _, _, _, _))
             .WillByDefault([&d](UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** out) {
                 d.vertexBuffers.push_back(std::make_unique<NiceMock<fake::VertexBuffer>>(length));
                 // Here Lock reports success but hands back a null data pointer.
                 ON_CALL(*d.vertexBuffers.back(), Lock).WillByDefault([](UINT, UINT, BYTE** data, DWORD) {
                     *data = nullptr;
                     return D3D_OK;
                 });
                 *out = d.vertexBuffers.back().get();
                 return D3D_OK;
             });
     },
     2},
};

class FailedUpload : public RenderDevice, public testing::WithParamInterface<FailedUploadCase> {};

// The first upload succeeds; adding the quad marks the buffer dirty again before the device is
// broken.
TEST_P(FailedUpload, KeepsTheStoredVertexBufferAndDirtyMarkAndReleasesTheNewOne) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    IDirect3DVertexBuffer8* first = buffer.GetVertexBuffer();
    buffer.AddPolygon(Quad(0, &page));

    GetParam().breakDevice(d3d);
    EXPECT_EQ(device->UploadBuffer(&buffer), E_FAIL);
    EXPECT_EQ(buffer.GetVertexBuffer(), first);
    EXPECT_TRUE(buffer.IsDirty());
    ASSERT_EQ(d3d.vertexBuffers.size(), GetParam().vertexBuffersMade);
    // The first vertex buffer keeps its one reference, while each newer one was released exactly
    // once down to zero.
    EXPECT_EQ(d3d.vertexBuffers[0]->references, 1);
    for (size_t i = 1; i < d3d.vertexBuffers.size(); ++i) {
        EXPECT_EQ(d3d.vertexBuffers[i]->references, 0) << "the refused vertex buffer leaks";
        EXPECT_EQ(d3d.vertexBuffers[i]->releases, 1);
    }
}

void PrintTo(const FailedUploadCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, FailedUpload, testing::ValuesIn(kFailedUploads),
                         [](const auto& info) { return std::string(info.param.name); });

// Start vertices follow the record counts: the triangle takes 0-2, the quad 3-6 and the next
// triangle starts at 7. Triangles are one-primitive lists and the quad is a two-primitive strip.
TEST_F(RenderDevice, DrawsTriangleQuadTriangleFromStartVertices0And3And7) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    buffer.AddPolygon(Quad(0, &page));
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);

    EXPECT_CALL(d3d, SetStreamSource(0u, buffer.GetVertexBuffer(), 20u));
    EXPECT_CALL(d3d, SetVertexShader(258u));
    // Stage 0 takes its colour from the texture alone, with alpha disabled.
    EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_COLORARG1, D3DTA_TEXTURE));
    EXPECT_CALL(d3d, SetTextureStageState(0u, D3DTSS_ALPHAOP, D3DTOP_DISABLE));
    {
        testing::InSequence order;
        EXPECT_CALL(d3d, BeginScene());
        EXPECT_CALL(d3d, DrawPrimitive(D3DPT_TRIANGLELIST, 0u, 1u));
        EXPECT_CALL(d3d, DrawPrimitive(D3DPT_TRIANGLESTRIP, 3u, 2u));
        EXPECT_CALL(d3d, DrawPrimitive(D3DPT_TRIANGLELIST, 7u, 1u));
        EXPECT_CALL(d3d, EndScene());
    }
    EXPECT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);
    // Lighting is switched off for the draw.
    EXPECT_EQ(d3d.renderStates.at(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
}

struct StatesCase {
    const char* name;
    // Selects a textured or a plain triangle; the mode is passed to DrawBuffer.
    bool textured;     // a textured triangle, else a coloured one
    int32_t flags;     // constructor flags
    int32_t mode;
    DWORD fillMode;
    DWORD cullMode;
    bool textureBound;
};

// From the rows: 0x02 means wireframe, 0x08 means counter-clockwise culling, 0x04 alone means
// clockwise, and neither means no culling. Mode 2 forces wireframe and binds no page, while mode 5
// behaves like 0.
const StatesCase kStates[] = {
    {"Flags28TexturedCullCounterClockwise", true, 0x0C, 0, D3DFILL_SOLID, D3DCULL_CCW, true},
    {"Flags20CullClockwise", true, 0x04, 0, D3DFILL_SOLID, D3DCULL_CW, true},
    {"Flags16NoCulling", true, 0x00, 0, D3DFILL_SOLID, D3DCULL_NONE, true},
    {"Flags2WireframeUnculledUntextured", false, 0x02, 0, D3DFILL_WIREFRAME, D3DCULL_NONE, false},
    {"Flags0Solid", false, 0x00, 0, D3DFILL_SOLID, D3DCULL_NONE, false},
    {"Mode2MakesTexturedSolidIntoWireframe", true, 0x0C, 2, D3DFILL_WIREFRAME, D3DCULL_CCW, false},
    {"OtherModesActAsZero", true, 0x08, 5, D3DFILL_SOLID, D3DCULL_CCW, true},
};

class PolygonStates : public RenderDevice, public testing::WithParamInterface<StatesCase> {};

TEST_P(PolygonStates, FollowTheFlagsAndMode) {
    const StatesCase& c = GetParam();
    std::unique_ptr<dxBufferColor8> buffer;
    if (c.textured) {
        buffer = std::make_unique<dxBufferTextura>();
        buffer->AddPolygon(Triangle(c.flags, &page));
    } else {
        buffer = std::make_unique<dxBufferColor8>();
        buffer->AddPolygon(std::make_unique<dxTriangulo>(c.flags));
    }
    ASSERT_EQ(device->UploadBuffer(buffer.get()), D3D_OK);
    d3d.boundTexture = &page;  // left over from an earlier draw
    ASSERT_EQ(device->DrawBuffer(buffer.get(), c.mode), D3D_OK);

    ASSERT_EQ(d3d.draws.size(), 1u);
    EXPECT_EQ(d3d.draws[0].fillMode, c.fillMode);
    EXPECT_EQ(d3d.draws[0].cullMode, c.cullMode);
    // Untextured or mode-2 draws must bind null, replacing the page left bound before the draw.
    EXPECT_EQ(d3d.draws[0].texture, c.textureBound ? &page : nullptr);
    EXPECT_EQ(d3d.draws[0].type, D3DPT_TRIANGLELIST);
}

void PrintTo(const StatesCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, PolygonStates, testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

// The fake records the quad's draw first, and each draw carries its own polygon's page and fill
// mode.
TEST_F(RenderDevice, EachPolygonIsDrawnWithItsOwnPage) {
    NiceMock<fake::Texture> other{256, 256, D3DFMT_A8R8G8B8, 4};
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    buffer.AddPolygon(Quad(0x02, &other));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    ASSERT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);
    ASSERT_EQ(d3d.draws.size(), 2u);
    EXPECT_EQ(d3d.draws[0].texture, &other);
    EXPECT_EQ(d3d.draws[0].fillMode, static_cast<DWORD>(D3DFILL_WIREFRAME));
    EXPECT_EQ(d3d.draws[1].texture, &page);
    EXPECT_EQ(d3d.draws[1].fillMode, static_cast<DWORD>(D3DFILL_SOLID));
}

// Mode 0 draws with the buffer's own world and then resets it to identity, so the second draw
// sends identity.
TEST_F(RenderDevice, DrawConsumesTheWorldMatrix) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    buffer.Translate(5, 6, 7);
    ASSERT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5, 6, 7);
    EXPECT_EQ(d3d.transforms.at(D3DTS_WORLD), moved);
    EXPECT_EQ(buffer.GetWorld(), Identity());

    ASSERT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);
    EXPECT_EQ(d3d.transforms.at(D3DTS_WORLD), Identity());
}

TEST_F(RenderDevice, DrawAtAGivenWorldLeavesTheBufferWorldAlone) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    buffer.Translate(5, 6, 7);
    const D3DXMATRIX own = buffer.GetWorld();
    D3DXMATRIX given;
    D3DXMatrixRotationY(&given, kPi / 2);

    // Passing a matrix draws with that matrix and does not consume the buffer's world.
    ASSERT_EQ(device->DrawBuffer(&buffer, given), D3D_OK);
    EXPECT_EQ(d3d.transforms.at(D3DTS_WORLD), given);
    EXPECT_EQ(d3d.draws.size(), 1u);
    EXPECT_EQ(buffer.GetWorld(), own);

    ASSERT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);  // the buffer's own move is still there
    EXPECT_EQ(d3d.transforms.at(D3DTS_WORLD), own);
    // The cast picks the overload that takes a matrix; a null buffer fails there too.
    EXPECT_EQ(device->DrawBuffer(static_cast<const dxBufferColor8*>(nullptr), given), E_FAIL);
}

struct FailedDrawCase {
    const char* name;
    std::function<void(fake::Device&)> breakDevice;
    // Whether the buffer's world was already reset to identity when the failing step returned.
    bool worldConsumed;
};

// Stream-source and vertex-shader failures come before the world is consumed; a BeginScene failure
// comes after it.
const FailedDrawCase kFailedDraws[] = {
    {"SetStreamSource",
     [](fake::Device& d) { ON_CALL(d, SetStreamSource(_, _, _)).WillByDefault(Return(D3DERR_INVALIDCALL)); }, false},
    {"SetVertexShader",
     [](fake::Device& d) { ON_CALL(d, SetVertexShader(_)).WillByDefault(Return(D3DERR_INVALIDCALL)); }, false},
    {"BeginScene", [](fake::Device& d) { ON_CALL(d, BeginScene()).WillByDefault(Return(D3DERR_INVALIDCALL)); }, true},
};

class FailedDraw : public RenderDevice, public testing::WithParamInterface<FailedDrawCase> {};

TEST_P(FailedDraw, ReturnsEFailAndDrawsNothing) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    buffer.Translate(1, 0, 0);
    GetParam().breakDevice(d3d);
    EXPECT_CALL(d3d, DrawPrimitive(_, _, _)).Times(0);
    EXPECT_CALL(d3d, EndScene()).Times(0);
    EXPECT_EQ(device->DrawBuffer(&buffer, 0), E_FAIL);
    EXPECT_EQ(buffer.GetWorld() == Identity(), GetParam().worldConsumed);
}

void PrintTo(const FailedDrawCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Steps, FailedDraw, testing::ValuesIn(kFailedDraws),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderDevice, FailedEndSceneIsReported) {
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    ASSERT_EQ(device->UploadBuffer(&buffer), D3D_OK);
    EXPECT_CALL(d3d, EndScene()).WillOnce(Return(D3DERR_INVALIDCALL));
    // EndScene fails after the single primitive was drawn, and that failure is still reported as
    // E_FAIL.
    EXPECT_EQ(device->DrawBuffer(&buffer, 0), E_FAIL);
    EXPECT_EQ(d3d.draws.size(), 1u);
}

TEST_F(RenderDevice, EmptyBufferBindsNoVertexBufferAndDrawsAnEmptyScene) {
    dxBufferTextura buffer;
    // A buffer that was never uploaded binds a null stream with the 20-byte stride, and the scene
    // still begins and ends with no draws.
    EXPECT_CALL(d3d, SetStreamSource(0u, nullptr, 20u));
    EXPECT_CALL(d3d, BeginScene());
    EXPECT_CALL(d3d, EndScene());
    EXPECT_CALL(d3d, DrawPrimitive(_, _, _)).Times(0);
    EXPECT_EQ(device->DrawBuffer(&buffer, 0), D3D_OK);
    EXPECT_EQ(device->DrawBuffer(nullptr, 0), E_FAIL);
    EXPECT_EQ(device->UploadBuffer(nullptr), E_FAIL);
}

TEST_F(RenderDevice, CreateTextureCopiesWidthTimesHeightTimesPixelSize) {
    struct Case {
        D3DFORMAT format;
        size_t bytes;
    };
    // 256 * 256 pixels is 65536: four bytes each gives 262144, two bytes each gives 131072.
    for (const Case& c :
         {Case{D3DFMT_A8R8G8B8, 262144}, Case{D3DFMT_R5G6B5, 131072}, Case{D3DFMT_A1R5G5B5, 131072}}) {
        std::vector<BYTE> pixels(c.bytes);
        // The pattern i * 7 + 3 varies from byte to byte, so a shifted or truncated copy fails the
        // comparison.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 + 3);
        IDirect3DTexture8* texture = device->CreateTexture(256, 256, c.format, pixels.data());
        ASSERT_NE(texture, nullptr);
        const fake::Texture& made = *d3d.textures.back();
        EXPECT_EQ(texture, &made);
        EXPECT_EQ(made.format, c.format);
        ASSERT_EQ(made.bytes.size(), c.bytes);
        EXPECT_EQ(made.bytes, pixels);
        EXPECT_EQ(made.references, 1);  // the caller's reference

        // Pixels handed over shared are copied likewise by a device whose
        // textures cannot share them.
        auto shared = std::make_shared<BYTE[]>(c.bytes);
        std::copy(pixels.begin(), pixels.end(), shared.get());
        IDirect3DTexture8* copied = device->CreateTexture(256, 256, c.format, std::shared_ptr<const BYTE[]>(shared));
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied, d3d.textures.back().get());
        EXPECT_EQ(d3d.textures.back()->bytes, pixels);
    }
}

TEST_F(RenderDevice, CreateTextureAsksForAManagedFullMipChain) {
    std::vector<BYTE> pixels(64 * 32 * 4);
    // Levels 0 and usage 0 in the managed pool, with the caller's width, height and format passed
    // through.
    EXPECT_CALL(d3d, CreateTexture(64u, 32u, 0u, 0u, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, _));
    EXPECT_NE(device->CreateTexture(64, 32, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
}

// Unsupported formats, null pixels and non-positive widths are refused before the device is
// called, so no texture is made.
TEST_F(RenderDevice, CreateTextureRefusesUnknownFormatsNullPixelsAndFailures) {
    std::vector<BYTE> pixels(256 * 256 * 4);
    EXPECT_EQ(device->CreateTexture(256, 256, D3DFMT_X8R8G8B8, pixels.data()), nullptr);
    EXPECT_EQ(device->CreateTexture(256, 256, D3DFMT_D16, pixels.data()), nullptr);
    EXPECT_EQ(device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, nullptr), nullptr);
    EXPECT_EQ(device->CreateTexture(0, 256, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
    EXPECT_EQ(device->CreateTexture(-4, 256, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
    EXPECT_TRUE(d3d.textures.empty());

    // A failed device call also yields null.
    EXPECT_CALL(d3d, CreateTexture(_, _, _, _, _, _, _)).WillOnce(Return(E_OUTOFMEMORY));
    EXPECT_EQ(device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
}

TEST_F(RenderDevice, CreateTextureReleasesATextureItCannotLock) {
    ON_CALL(d3d, CreateTexture(_, _, _, _, _, _, _))
        .WillByDefault([this](UINT width, UINT height, UINT, DWORD, D3DFORMAT format, D3DPOOL,
                              IDirect3DTexture8** out) {
            d3d.textures.push_back(std::make_unique<NiceMock<fake::Texture>>(width, height, format, 4));
            // The created texture refuses LockRect, so its pixels cannot be written.
            ON_CALL(*d3d.textures.back(), LockRect).WillByDefault(Return(D3DERR_INVALIDCALL));
            *out = d3d.textures.back().get();
            return D3D_OK;
        });
    std::vector<BYTE> pixels(256 * 256 * 4);
    EXPECT_EQ(device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
    ASSERT_EQ(d3d.textures.size(), 1u);
    // Its single reference was released, leaving zero.
    EXPECT_EQ(d3d.textures[0]->references, 0);
}

TEST(RenderDeviceWithoutDevice, StartsBlackWithIdentityMatrices) {
    dxDevice8 device;
    EXPECT_EQ(device.GetDevice(), nullptr);
    // The clear colour starts as opaque black, and both matrices start as identity.
    EXPECT_EQ(device.GetClearColor(), 0xFF000000u);
    EXPECT_EQ(device.GetProjection(), Identity());
    EXPECT_EQ(device.GetView(), Identity());
}

TEST(RenderDeviceWithoutDevice, EveryOperationFailsSafely) {
    dxDevice8 device;
    NiceMock<fake::Texture> page{256, 256, D3DFMT_A8R8G8B8, 4};
    dxBufferTextura buffer;
    buffer.AddPolygon(Triangle(0, &page));
    buffer.Translate(1, 2, 3);
    std::vector<BYTE> pixels(256 * 256 * 4);

    const std::pair<const char*, std::function<HRESULT()>> operations[] = {
        {"Clear", [&] { return device.Clear(true); }},
        {"Present", [&] { return device.Present(); }},
        {"SetProjection", [&] { return device.SetProjection(0.1f, 3000, 1, kPi / 4); }},
        {"SetOrthographic", [&] { return device.SetOrthographic(100, 100, 1, 10); }},
        {"SetEye", [&] { return device.SetEye(0, 0, 1000); }},
        {"SetTarget", [&] { return device.SetTarget(0, 0, 0); }},
        {"UploadBuffer", [&] { return device.UploadBuffer(&buffer); }},
        {"DrawBuffer", [&] { return device.DrawBuffer(&buffer, 0); }},
    };
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(operation(), E_FAIL) << name;
    }
    EXPECT_EQ(device.CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data()), nullptr);
    // Only SetClearColor succeeds, since it just stores the colour.
    EXPECT_EQ(device.SetClearColor(1, 2, 3), D3D_OK);
    // The failed upload leaves the buffer dirty, and the failed draw leaves its world untouched.
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_FALSE(buffer.GetWorld() == Identity());
}

}  // namespace
