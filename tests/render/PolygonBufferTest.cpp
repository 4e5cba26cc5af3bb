/*
 * Tests the coloured and textured polygon buffers, which own the triangles and quads added to
 * them. A build joins their records into one vertex array, last-added polygon first, and keeps
 * each polygon's flags and texture, with the quad and texture bits set by the polygon's class. The
 * tests cover a new buffer's format and empty state, the dirty flag and when Build answers -1,
 * which polygon kinds are refused, and lookups outside the built range. They also cover records
 * placed in a block the buffer reserves, composition of the world matrix, and how the buffer
 * releases vertex buffers and destroys the polygons it holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include "render/dxBuffer.h"
#include "tests/render/FakeD3D.h"

namespace {

using testing::NiceMock;

// A textured polygon whose records carry recognisable values: record r of
// polygon `tag` sits at (tag, r, 0) with coords (tag + r / 10, r).
// place: where the records go (a buffer's record block), or null for the
// polygon's own.
template <class Polygon>
std::unique_ptr<Polygon> TexturedPolygon(int32_t flags, float tag, IDirect3DTexture8* page,
                                         TexturedVertex* place = nullptr) {
    // A null place makes the polygon keep records of its own; otherwise its records are written at
    // place.
    auto polygon = std::make_unique<Polygon>(flags, place);
    // Four records for a textured quad, three for anything else; the same constant selects the
    // SetTextureCoords overload at compile time.
    constexpr int records = std::is_same_v<Polygon, dxCuadradoTex> ? 4 : 3;
    if constexpr (records == 4) {
        polygon->SetTextureCoords(page, tag, 0, tag + 0.1f, 1, tag + 0.2f, 2, tag + 0.3f, 3);
    } else {
        polygon->SetTextureCoords(page, tag, 0, tag + 0.1f, 1, tag + 0.2f, 2);
    }
    for (int r = 0; r < records; ++r) {
        // Coordinates are set before the positions; the later checks show each call fills only its
        // own fields.
        polygon->AddVertex(tag, float(r), 0);
    }
    return polygon;
}

template <class Polygon>
std::unique_ptr<Polygon> ColouredPolygon(int32_t flags, float tag) {
    auto polygon = std::make_unique<Polygon>(flags);
    constexpr int records = std::is_same_v<Polygon, dxCuadrado> ? 4 : 3;
    // The pointer is taken before any AddVertex and used to write colour r into record r; the
    // checks on the coloured build rely on the records staying where this pointer found them.
    auto* vertices = static_cast<ColouredVertex*>(polygon->GetVertexData());
    for (int r = 0; r < records; ++r) {
        polygon->AddVertex(tag, float(r), 0);
        vertices[r].colour = 0xFF000000u | static_cast<D3DCOLOR>(r);
    }
    return polygon;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

struct NewBufferCase {
    const char* name;
    // dxBufferTextura is returned through this type, so it derives from dxBufferColor8.
    std::function<std::unique_ptr<dxBufferColor8>()> make;
    int32_t fvf;
    int32_t stride;
};

// 66 is D3DFVF_XYZ | D3DFVF_DIFFUSE, giving 12 + 4 = 16 bytes; 258 is D3DFVF_XYZ | D3DFVF_TEX1,
// giving 12 + 8 = 20 bytes.
const NewBufferCase kNewBuffers[] = {
    {"Coloured", [] { return std::make_unique<dxBufferColor8>(); }, 66, 16},
    {"Textured", [] { return std::make_unique<dxBufferTextura>(); }, 258, 20},
};

class NewBuffer : public testing::TestWithParam<NewBufferCase> {};

TEST_P(NewBuffer, IsEmptyWithIdentityWorldAndItsFormat) {
    auto buffer = GetParam().make();
    EXPECT_EQ(buffer->GetFVF(), GetParam().fvf);
    EXPECT_EQ(buffer->GetStride(), GetParam().stride);
    EXPECT_EQ(buffer->GetVertexCount(), 0);
    EXPECT_EQ(buffer->GetTriangleCount(), 0);
    EXPECT_EQ(buffer->GetQuadCount(), 0);
    EXPECT_FALSE(buffer->IsDirty());
    // A new buffer is not dirty, so Build answers -1 and no vertex array exists yet.
    EXPECT_EQ(buffer->Build(), -1);
    EXPECT_EQ(buffer->GetVertexData(), nullptr);
    EXPECT_EQ(buffer->GetVertexBuffer(), nullptr);
    EXPECT_EQ(buffer->GetWorld(), Identity());
}

void PrintTo(const NewBufferCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Kinds, NewBuffer, testing::ValuesIn(kNewBuffers),
                         [](const auto& info) { return std::string(info.param.name); });

class TexturedBuffer : public testing::Test {
protected:
    NiceMock<fake::Texture> pageA{256, 256, D3DFMT_A8R8G8B8, 4};
    NiceMock<fake::Texture> pageB{256, 256, D3DFMT_A8R8G8B8, 4};
    dxBufferTextura buffer;

    // Only valid after a build, since a new buffer's vertex data is null.
    const TexturedVertex& Vertex(int i) const {
        return static_cast<const TexturedVertex*>(buffer.GetVertexData())[i];
    }
};

TEST_F(TexturedBuffer, BuildsTheLastAddedPolygonFirstWithClassBits) {
    ASSERT_EQ(buffer.AddPolygon(TexturedPolygon<dxTrianguloTex>(0x08, 1, &pageA)), D3D_OK);
    ASSERT_EQ(buffer.AddPolygon(TexturedPolygon<dxCuadradoTex>(0x00, 2, &pageB)), D3D_OK);
    EXPECT_EQ(buffer.GetTriangleCount(), 1);
    EXPECT_EQ(buffer.GetQuadCount(), 1);
    EXPECT_EQ(buffer.GetVertexCount(), 7);
    EXPECT_TRUE(buffer.IsDirty());

    // 3 + 4 = 7 records of 20 bytes is 140. Polygon 0 is the quad, added last: 0x00 plus the quad
    // bit 0x01 and the texture bit 0x10 gives 0x11, and the triangle's 0x08 becomes 0x18.
    ASSERT_EQ(buffer.Build(), 140);
    EXPECT_EQ(buffer.GetBuiltPolygonCount(), 2);
    EXPECT_EQ(buffer.GetPolygonFlags(0), 0x11);
    EXPECT_EQ(buffer.GetPolygonTexture(0), &pageB);
    EXPECT_EQ(buffer.GetPolygonFlags(1), 0x18);
    EXPECT_EQ(buffer.GetPolygonTexture(1), &pageA);

    // Vertices 0-3: the quad's records in the order added; 4-6: the triangle's.
    const float expectedTag[7] = {2, 2, 2, 2, 1, 1, 1};
    const int expectedRecord[7] = {0, 1, 2, 3, 0, 1, 2};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Vertex(i).x, expectedTag[i]) << "vertex " << i;
        EXPECT_EQ(Vertex(i).y, float(expectedRecord[i])) << "vertex " << i;
        EXPECT_FLOAT_EQ(Vertex(i).u, expectedTag[i] + expectedRecord[i] / 10.0f) << "vertex " << i;
        EXPECT_EQ(Vertex(i).v, float(expectedRecord[i])) << "vertex " << i;
    }
}

TEST_F(TexturedBuffer, BuildsAgainUntilClearedThenOnlyAfterANewPolygon) {
    buffer.AddPolygon(TexturedPolygon<dxTrianguloTex>(0, 1, &pageA));
    // One triangle is 3 × 20 = 60 bytes; while the buffer stays dirty every Build repeats the work
    // and returns the same size.
    EXPECT_EQ(buffer.Build(), 60);
    EXPECT_EQ(buffer.Build(), 60);
    buffer.ClearDirty();
    // After ClearDirty, Build returns -1 and leaves the previous array untouched.
    EXPECT_EQ(buffer.Build(), -1);
    EXPECT_EQ(Vertex(0).x, 1.0f);  // the last build stays in place

    buffer.AddPolygon(TexturedPolygon<dxCuadradoTex>(0, 2, &pageB));
    // A new polygon makes the whole set build again: the quad comes first, so the old triangle now
    // begins at vertex 4.
    EXPECT_EQ(buffer.Build(), 140);
    EXPECT_EQ(buffer.GetPolygonTexture(0), &pageB);
    EXPECT_EQ(buffer.GetPolygonTexture(1), &pageA);
    EXPECT_EQ(Vertex(4).x, 1.0f);
}

TEST_F(TexturedBuffer, AnswersZeroAndNullOutsideTheBuiltRange) {
    buffer.AddPolygon(TexturedPolygon<dxTrianguloTex>(0x0C, 1, &pageA));
    EXPECT_EQ(buffer.GetPolygonFlags(0), 0);  // nothing built yet
    EXPECT_EQ(buffer.GetPolygonTexture(0), nullptr);
    buffer.Build();
    buffer.ClearDirty();
    // The second triangle is counted but lies beyond the one polygon built, so index 1 is out of
    // range like -1 and 1 << 30.
    buffer.AddPolygon(TexturedPolygon<dxTrianguloTex>(0x0C, 2, &pageB));  // counted, not built
    for (int32_t i : {-1, 1, 2, 1 << 30}) {
        EXPECT_EQ(buffer.GetPolygonFlags(i), 0) << i;
        EXPECT_EQ(buffer.GetPolygonTexture(i), nullptr) << i;
    }
    // 0x0C plus the texture bit 0x10.
    EXPECT_EQ(buffer.GetPolygonFlags(0), 0x1C);
}

TEST(ColouredBuffer, BuildsQuadFirstAddingOnlyTheQuadBit) {
    dxBufferColor8 buffer;
    buffer.AddPolygon(ColouredPolygon<dxTriangulo>(0x0C, 1));
    buffer.AddPolygon(ColouredPolygon<dxCuadrado>(0x02, 2));
    // Seven records of 16 bytes is 112; the quad, built first, gets 0x02 | 0x01 = 0x03, and the
    // triangle keeps 0x0C because a coloured polygon gets no texture bit.
    ASSERT_EQ(buffer.Build(), 112);
    EXPECT_EQ(buffer.GetPolygonFlags(0), 0x03);
    EXPECT_EQ(buffer.GetPolygonFlags(1), 0x0C);
    EXPECT_EQ(buffer.GetPolygonTexture(0), nullptr);
    const auto* vertices = static_cast<const ColouredVertex*>(buffer.GetVertexData());
    const float expectedTag[7] = {2, 2, 2, 2, 1, 1, 1};
    const D3DCOLOR expectedColour[7] = {0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003,
                                        0xFF000000, 0xFF000001, 0xFF000002};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(vertices[i].x, expectedTag[i]) << "vertex " << i;
        EXPECT_EQ(vertices[i].colour, expectedColour[i]) << "vertex " << i;
    }
}

TEST(ColouredBuffer, ReservedBitsComeFromThePolygonClassOnly) {
    // A triangle must never be drawn as a strip of 4 vertices, nor a coloured
    // polygon with a texture, whatever its constructor flags say.
    dxBufferColor8 buffer;
    buffer.AddPolygon(ColouredPolygon<dxTriangulo>(0x1F, 1));
    buffer.AddPolygon(ColouredPolygon<dxCuadrado>(0x10, 2));
    buffer.Build();
    // The quad's 0x10 loses the texture bit and gains the quad bit, giving 0x01; the triangle's
    // 0x1F loses both, giving 0x0E.
    EXPECT_EQ(buffer.GetPolygonFlags(0), 0x01);
    EXPECT_EQ(buffer.GetPolygonFlags(1), 0x0E);
}

struct RefusedCase {
    const char* name;
    std::function<std::unique_ptr<dxBufferColor8>()> makeBuffer;
    std::function<std::unique_ptr<dxPoligono>()> makePolygon;
};

const RefusedCase kRefused[] = {
    {"NullIntoColoured", [] { return std::make_unique<dxBufferColor8>(); }, [] { return nullptr; }},
    {"NullIntoTextured", [] { return std::make_unique<dxBufferTextura>(); }, [] { return nullptr; }},
    {"TexturedTriangleIntoColoured", [] { return std::make_unique<dxBufferColor8>(); },
     [] { return std::make_unique<dxTrianguloTex>(0); }},
    {"TexturedQuadIntoColoured", [] { return std::make_unique<dxBufferColor8>(); },
     [] { return std::make_unique<dxCuadradoTex>(0); }},
    {"ColouredTriangleIntoTextured", [] { return std::make_unique<dxBufferTextura>(); },
     [] { return std::make_unique<dxTriangulo>(0); }},
    {"ColouredQuadIntoTextured", [] { return std::make_unique<dxBufferTextura>(); },
     [] { return std::make_unique<dxCuadrado>(0); }},
};

class RefusedPolygon : public testing::TestWithParam<RefusedCase> {};

// A refused polygon changes no count and does not set the dirty flag, so Build still answers -1.
TEST_P(RefusedPolygon, LeavesTheBufferAsItWas) {
    auto buffer = GetParam().makeBuffer();
    EXPECT_EQ(buffer->AddPolygon(GetParam().makePolygon()), E_FAIL);
    EXPECT_EQ(buffer->GetTriangleCount(), 0);
    EXPECT_EQ(buffer->GetQuadCount(), 0);
    EXPECT_FALSE(buffer->IsDirty());
    EXPECT_EQ(buffer->Build(), -1);
}

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPolygon, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Polygons whose records lie in the buffer's record block. Steps: Q / T add a
// quad / triangle placed in the block (its own records when the block has no
// room), q / t one with its own records, '3' takes a place and leaves it
// unused, B builds.
struct PlacementCase {
    const char* name;
    std::size_t reservedQuads;
    std::size_t reservedTriangles;
    const char* steps;
    // A build puts the last-added polygon first, so its array starts at that polygon's records
    // exactly when the build used the block in place.
    bool buildUsesTheBlock;  // the last build's array is the block itself
};

const PlacementCase kPlacements[] = {
    {"ExactlyAsReserved", 2, 1, "QTQB", true},
    {"FewerThanReserved", 2, 1, "QTB", false},
    {"MoreThanReserved", 1, 0, "QTB", false},
    {"OneWithItsOwnRecords", 1, 1, "QtB", false},
    {"APlaceLeftUnused", 1, 1, "3QB", false},
    {"AddedAfterABuildFromTheBlock", 1, 0, "QBTB", false},
};

class RecordPlacement : public testing::TestWithParam<PlacementCase> {
protected:
    NiceMock<fake::Texture> page{256, 256, D3DFMT_A8R8G8B8, 4};
};

// Whatever the placement, the build is the one of polygons with their own
// records, and every polygon's records stay where they were made.
TEST_P(RecordPlacement, BuildsAsWithOwnRecordsAndNoRecordMoves) {
    dxBufferTextura placed;
    dxBufferTextura reference;
    placed.ReserveRecords(GetParam().reservedQuads, GetParam().reservedTriangles);
    std::vector<std::pair<dxPoligono*, const void*>> madeAt;
    dxPoligono* lastAdded = nullptr;
    float tag = 1;
    // Each polygon's record address is noted before the buffer takes it, so the final loop can
    // show no build moved any record. The twin goes to the reference buffer with the same tag, so
    // both buffers hold equal data.
    auto add = [&](auto polygon, auto twin) {
        madeAt.emplace_back(polygon.get(), polygon->GetVertexData());
        lastAdded = polygon.get();
        ASSERT_EQ(placed.AddPolygon(std::move(polygon)), D3D_OK);
        ASSERT_EQ(reference.AddPolygon(std::move(twin)), D3D_OK);
        ++tag;
    };
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        switch (*step) {
            case 'Q':
                // NextRecordPlace answers null when the block has no room, and TexturedPolygon
                // then gives the quad records of its own.
                add(TexturedPolygon<dxCuadradoTex>(0, tag, &page, placed.NextRecordPlace(4)),
                    TexturedPolygon<dxCuadradoTex>(0, tag, &page));
                break;
            case 'T':
                add(TexturedPolygon<dxTrianguloTex>(0x08, tag, &page, placed.NextRecordPlace(3)),
                    TexturedPolygon<dxTrianguloTex>(0x08, tag, &page));
                break;
            case 'q':
                add(TexturedPolygon<dxCuadradoTex>(0, tag, &page), TexturedPolygon<dxCuadradoTex>(0, tag, &page));
                break;
            case 't':
                add(TexturedPolygon<dxTrianguloTex>(0x08, tag, &page),
                    TexturedPolygon<dxTrianguloTex>(0x08, tag, &page));
                break;
            case '3':
                // Takes three records of the block and never uses them, so the block cannot be
                // used in place.
                ASSERT_NE(placed.NextRecordPlace(3), nullptr);
                break;
            default:
                // Each 'B' builds both buffers and needs the same byte count from each.
                ASSERT_EQ(placed.Build(), reference.Build());
                break;
        }
    }
    EXPECT_EQ(placed.GetVertexData() == lastAdded->GetVertexData(), GetParam().buildUsesTheBlock);
    const auto vertexBytes = static_cast<std::size_t>(placed.GetVertexCount()) * sizeof(TexturedVertex);
    ASSERT_EQ(reference.GetVertexCount(), placed.GetVertexCount());
    EXPECT_EQ(std::memcmp(placed.GetVertexData(), reference.GetVertexData(), vertexBytes), 0);
    for (int32_t i = 0; i < reference.GetBuiltPolygonCount(); ++i) {
        EXPECT_EQ(placed.GetPolygonFlags(i), reference.GetPolygonFlags(i)) << i;
        EXPECT_EQ(placed.GetPolygonTexture(i), reference.GetPolygonTexture(i)) << i;
    }
    for (auto [polygon, records] : madeAt) {
        EXPECT_EQ(polygon->GetVertexData(), records);
    }
}

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RecordPlacement, testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordBlock, PlacedRecordsStartZeroWhateverTheBlockHeld) {
    dxBufferTextura buffer;
    buffer.ReserveRecords(1, 0);
    TexturedVertex* place = buffer.NextRecordPlace(4);
    ASSERT_NE(place, nullptr);
    // Overwrites the place with other bytes to show the quad's constructor zeroes its four records
    // rather than relying on the block being empty.
    std::memset(place, 0xA5, 4 * sizeof(TexturedVertex));
    dxCuadradoTex quad(0, place);
    const TexturedVertex zero{};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(std::memcmp(&place[r], &zero, sizeof zero), 0) << r;
    }
    // ReserveRecords(1, 0) makes room for exactly four records, which the quad took.
    EXPECT_EQ(buffer.NextRecordPlace(3), nullptr);  // the block is used up
}

TEST(BufferWorld, TranslateThenRotateComposesRotationTimesTranslation) {
    const float angle = 0.7f;
    dxBufferTextura buffer;
    // Translate returns 0 here.
    EXPECT_EQ(buffer.Translate(1, 2, 3), 0);
    buffer.RotateY(angle);

    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationY(&rotation, angle);
    D3DXMatrixTranslation(&translation, 1, 2, 3);
    const D3DXMATRIX world = buffer.GetWorld();
    // With row vectors, rotation × translation turns the object about its own origin first and
    // then moves it, as the earlier matrix tests establish.
    const D3DXMATRIX expected = rotation * translation;
    for (UINT row = 0; row < 4; ++row) {
        for (UINT column = 0; column < 4; ++column) {
            EXPECT_NEAR(world(row, column), expected(row, column), 1e-6) << row << "," << column;
        }
    }
    // Rotated about the object's own origin, then moved: row 4 is the translation.
    EXPECT_NEAR(world._41, 1, 1e-6);
    EXPECT_NEAR(world._42, 2, 1e-6);
    EXPECT_NEAR(world._43, 3, 1e-6);
    EXPECT_NEAR(world._11, std::cos(angle), 1e-6);

    buffer.ResetWorld();
    EXPECT_EQ(buffer.GetWorld(), Identity());
}

TEST(BufferOwnership, DestroyingReleasesTheVertexBufferOnceAndNeverTheSharedPage) {
    NiceMock<fake::Texture> page{256, 256, D3DFMT_A8R8G8B8, 4};
    NiceMock<fake::VertexBuffer> vertexBuffer{140};
    {
        dxBufferTextura buffer;
        buffer.AddPolygon(TexturedPolygon<dxTrianguloTex>(0, 1, &page));
        buffer.AddPolygon(TexturedPolygon<dxCuadradoTex>(0, 2, &page));
        buffer.Build();
        // The buffer adopts the reference it is given: on destruction it calls Release once and
        // the count ends at zero.
        buffer.SetVertexBuffer(&vertexBuffer);
        EXPECT_EQ(buffer.GetVertexBuffer(), &vertexBuffer);
    }
    EXPECT_EQ(vertexBuffer.releases, 1);
    EXPECT_EQ(vertexBuffer.references, 0);
    // Polygons hold the page without AddRef, and neither they nor the buffer release it, so its
    // count stays at 1.
    EXPECT_EQ(page.releases, 0);
    EXPECT_EQ(page.addRefs, 0);
    EXPECT_EQ(page.references, 1);
}

TEST(BufferOwnership, StoringASecondVertexBufferReleasesTheFirstOnce) {
    NiceMock<fake::VertexBuffer> first{16}, second{16};
    {
        dxBufferColor8 buffer;
        buffer.SetVertexBuffer(&first);
        // Storing a second vertex buffer releases the first at once; the second is released when
        // the buffer is destroyed.
        buffer.SetVertexBuffer(&second);
        EXPECT_EQ(first.references, 0);
        EXPECT_EQ(second.references, 1);
        EXPECT_EQ(buffer.GetVertexBuffer(), &second);
    }
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.releases, 1);
}

// A coloured polygon that counts how many of its kind have been destroyed.
template <class Base>
class CountedPolygon final : public Base {
public:
    // Constructs the base with flags 0 and keeps a reference to the counter, which must outlive
    // the polygon.
    explicit CountedPolygon(int& destroyed) : Base(0), destroyed(destroyed) {}
    // override on a destructor compiles only if the base destructor is virtual, so destroying
    // through a base pointer reaches this count.
    ~CountedPolygon() override { ++destroyed; }

private:
    int& destroyed;
};

// The buffer owns what it was given: each polygon it holds is destroyed
// with it, once, and not before; one it refuses is destroyed at once.
TEST(BufferOwnership, DestroyingABufferDestroysEachOfItsPolygonsOnce) {
    constexpr int kPolygons = 1000;
    int destroyed = 0;
    auto buffer = std::make_unique<dxBufferColor8>();
    for (int i = 0; i < kPolygons; ++i) {
        // i % 3 == 0 for 334 of the 1000 values, so the buffer holds 334 quads and 666 triangles.
        if (i % 3 == 0) {
            ASSERT_EQ(buffer->AddPolygon(std::make_unique<CountedPolygon<dxCuadrado>>(destroyed)), D3D_OK);
        } else {
            ASSERT_EQ(buffer->AddPolygon(std::make_unique<CountedPolygon<dxTriangulo>>(destroyed)), D3D_OK);
        }
    }
    ASSERT_GT(buffer->Build(), 0);
    // Building copies records into the array and destroys no polygon.
    EXPECT_EQ(destroyed, 0);

    dxBufferTextura textured;
    // AddPolygon takes the unique_ptr by value, so the refused triangle is destroyed as the call
    // returns.
    EXPECT_EQ(textured.AddPolygon(std::make_unique<CountedPolygon<dxTriangulo>>(destroyed)), E_FAIL);
    EXPECT_EQ(destroyed, 1);

    buffer.reset();
    EXPECT_EQ(destroyed, 1 + kPolygons);
}

}  // namespace
