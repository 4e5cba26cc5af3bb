/*
 * Checks that BuildBuffers turns parsed mesh records into one textured vertex buffer per mesh on a
 * software Direct3D 8 device. Scene fills a level with tile storage and object textures, encodes
 * MeshDescriptions into mesh records and parses them into a Lista_Mesh. It then makes pages of one
 * depth and calls BuildBuffers. The tests read back record order, positions, u and v, polygon
 * flags and page textures. They also cover how faces that point outside their arrays are skipped,
 * and count live device objects to see which buffers and pages are uploaded, replaced or released.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/BuildBuffers.h"
#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"
#include "tests/support/SoftwareDevice.h"

namespace {

// The flag words GetPolygonFlags reports for a built quad and a built triangle.
constexpr int32_t kBuiltQuad = 0x11;
constexpr int32_t kBuiltTriangle = 0x18;

// A level with object textures and a number of solid 32-bit and 16-bit tiles.
struct Scene {
    // Room for the given number of pages in both the 32-bit and 16-bit sets; Build makes pages of
    // only one depth.
    explicit Scene(int tiles) {
        level.textiles32Size = static_cast<uint32_t>(tiles) * trTextura::kPageBytes32;
        level.textiles16Size = static_cast<uint32_t>(tiles) * trTextura::kPageBytes16;
        level.textiles32.Allocate(level.textiles32Size);
        level.textiles16.Allocate(level.textiles16Size);
    }

    // Adds an object texture on the tile; corner c has xPixel and yPixel
    // 10 * c + 1 and 10 * c + 2, fraction bytes that must not matter.
    uint16_t AddObjectTexture(uint16_t tile) {
        trObjectTexture texture{};
        texture.tile = tile;
        for (int c = 0; c < 4; ++c) {
            // For example, corner 2 gets pixels (21, 22), so its u is 21 / 256 and its v is 22 /
            // 256, as CornerU and CornerV expect.
            texture.corners[c] = {0xEE, static_cast<uint8_t>(10 * c + 1), 0xEE, static_cast<uint8_t>(10 * c + 2)};
        }
        objectTextures.push_back(texture);
        // The new texture's index, which is the number faces refer to.
        return static_cast<uint16_t>(objectTextures.size() - 1);
    }

    // Copies the texture list into the level. Build calls it first, so textures pushed or edited
    // directly in objectTextures are still seen.
    void Publish() {
        level.numObjectTextures = static_cast<uint32_t>(objectTextures.size());
        level.objectTextures.AllocateElements(objectTextures.size(), sizeof(trObjectTexture));
        for (size_t i = 0; i < objectTextures.size(); ++i) level.objectTextures[i] = objectTextures[i];
    }

    // Parses the meshes, makes the pages of one depth and builds the buffers.
    int Build(const std::vector<MeshDescription>& meshes, bool thirtyTwoBit = true, bool withTextures = true) {
        Publish();
        const std::vector<uint8_t> block = EncodeMeshRecords(meshes);
        Lista_Mesh* parsed = nullptr;
        // The parser reports success with 1, while BuildBuffers reports it with 0.
        EXPECT_EQ(ParseMeshes(block.data(), static_cast<uint32_t>(block.size()), parsed), 1);
        // Replacing the list first destroys any earlier buffers before the pages they were built
        // with.
        list.reset(parsed);
        // A fresh texture set over the level's tiles; its pages are made on the software device in
        // the depth asked for.
        textures = std::make_unique<trTextura>(&level);
        if (thirtyTwoBit) {
            textures->CreatePages32(gpu.device.get());
        } else {
            textures->CreatePages16(gpu.device.get());
        }
        // A null texture set builds every face untextured.
        return BuildBuffers(*list, gpu.device.get(), withTextures ? textures.get() : nullptr, level);
    }

    IDirect3DTexture8* Page(int32_t page) const {
        // The page of whichever depth was made, to compare with a polygon's texture.
        return textures->Is32Bit() ? textures->GetPage32(page) : textures->GetPage16(page);
    }

    // Declared first, so destroyed last, after the pages and buffers made on it.
    SoftwareDevice gpu;
    trLevel level{};
    std::vector<trObjectTexture> objectTextures;
    std::unique_ptr<trTextura> textures;  // outlives the list: declared first
    std::unique_ptr<Lista_Mesh> list;
};

const TexturedVertex* Vertices(const dxBufferTextura& buffer) {
    // The buffer's built records, viewed as TexturedVertex.
    return static_cast<const TexturedVertex*>(buffer.GetVertexData());
}

// The pixel byte over 256: corner 1 has pixel 11, so its u is 11 / 256.
float CornerU(int corner) { return static_cast<float>(10 * corner + 1) / 256.0f; }
float CornerV(int corner) { return static_cast<float>(10 * corner + 2) / 256.0f; }

// Vertex i sits at (i, 100 + i, 200 + i) in level coordinates.
std::vector<ShortVector> NumberedVertices(int count) {
    std::vector<ShortVector> vertices;
    for (int i = 0; i < count; ++i) {
        // Vertex i's coordinates encode i, so a record shows which vertex it came from.
        vertices.push_back({static_cast<int16_t>(i), static_cast<int16_t>(100 + i), static_cast<int16_t>(200 + i)});
    }
    return vertices;
}

void ExpectRecord(const TexturedVertex& got, int vertex, int corner) {
    EXPECT_EQ(got.x, static_cast<float>(vertex));
    // The level's y is negated in the record: vertex 3 gives y = -103.
    EXPECT_EQ(got.y, -static_cast<float>(100 + vertex));
    EXPECT_EQ(got.z, static_cast<float>(200 + vertex));
    EXPECT_EQ(got.u, CornerU(corner));
    EXPECT_EQ(got.v, CornerV(corner));
}

TEST(BuildBuffers, QuadRecordsFollowStripOrder) {
    Scene scene(2);
    const uint16_t texture = scene.AddObjectTexture(1);
    MeshDescription mesh;
    // Fourteen vertices but a quad on vertices 10 to 13, so records must follow the face's
    // indices, not the vertex order.
    mesh.vertices = NumberedVertices(14);
    mesh.quads = {{{10, 11, 12, 13}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetQuadCount(), 1);
    ASSERT_NE(buffer->GetVertexBuffer(), nullptr);
    // Corners 0, 1, 3, 2: the quad's third record is its fourth corner, which puts the four
    // records in strip order.
    const int expected[][2] = {{10, 0}, {11, 1}, {13, 3}, {12, 2}};  // vertex, corner
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        ExpectRecord(Vertices(*buffer)[r], expected[r][0], expected[r][1]);
    }
    EXPECT_EQ(buffer->GetPolygonFlags(0), kBuiltQuad);
    // The texture's tile 1 selects page 1.
    EXPECT_EQ(buffer->GetPolygonTexture(0), scene.Page(1));
}

TEST(BuildBuffers, TriangleRecordsFollowFaceOrder) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(6);
    mesh.triangles = {{{5, 0, 3}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetTriangleCount(), 1);
    const int vertices[] = {5, 0, 3};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // Triangles keep face order: record r holds the r-th index and texture corner r.
        ExpectRecord(Vertices(*buffer)[r], vertices[r], r);
    }
    EXPECT_EQ(buffer->GetPolygonFlags(0), kBuiltTriangle);
    EXPECT_EQ(buffer->GetPolygonTexture(0), scene.Page(0));
}

struct PositionCase {
    ShortVector level;
    float x, y, z;
};

// Negating -32768 as a 16-bit integer does not fit, yet the record holds 32768, so y is negated
// after widening.
TEST(BuildBuffers, PositionsNegateYOnTheInteger) {
    const PositionCase cases[] = {
        {{100, -200, 300}, 100.0f, 200.0f, 300.0f},
        {{0, -32768, 0}, 0.0f, 32768.0f, 0.0f},
        {{-32768, 32767, 32767}, -32768.0f, -32767.0f, 32767.0f},
    };
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    MeshDescription mesh;
    for (const auto& c : cases) mesh.vertices.push_back(c.level);
    mesh.triangles = {{{0, 1, 2}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const TexturedVertex* records = Vertices(*scene.list->GetBuffer(0));
    ASSERT_NE(records, nullptr);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(records[r].x, cases[r].x) << r;
        EXPECT_EQ(records[r].y, cases[r].y) << r;
        EXPECT_EQ(records[r].z, cases[r].z) << r;
    }
}

TEST(BuildBuffers, PixelPositionsBecomeExactCoordinates) {
    Scene scene(1);
    // Pushed directly, not through AddObjectTexture, so the fraction bytes can vary; it is on tile
    // 0.
    trObjectTexture texture{};
    texture.corners[0] = {0xFF, 0, 0xFF, 255};
    texture.corners[1] = {0x7F, 128, 0x01, 1};
    texture.corners[2] = {0x00, 255, 0x80, 128};
    scene.objectTextures.push_back(texture);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(3);
    mesh.triangles = {{{0, 1, 2}, 0, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const TexturedVertex* records = Vertices(*scene.list->GetBuffer(0));
    ASSERT_NE(records, nullptr);
    // Only the pixel bytes matter: corner 0 with pixels (0, 255) gives (0, 255/256) and corner 1
    // with (128, 1) gives (0.5, 1/256), whatever fraction bytes sit beside them.
    const float expected[][2] = {{0.0f, 255.0f / 256.0f}, {0.5f, 1.0f / 256.0f}, {255.0f / 256.0f, 0.5f}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(records[r].u, expected[r][0]) << r;
        EXPECT_EQ(records[r].v, expected[r][1]) << r;
    }
}

TEST(BuildBuffers, TrianglesMaskBitFifteenOfTheTileAndQuadsDoNot) {
    Scene scene(2);
    // Tile 0x8001: the triangle masks bit 15 and reads page 1, while the quad reads 0x8001 as it
    // stands, a page that does not exist.
    const uint16_t texture = scene.AddObjectTexture(0x8001);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(4);
    mesh.quads = {{{0, 1, 2, 3}, texture, 0}};
    mesh.triangles = {{{0, 1, 2}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_EQ(buffer->GetBuiltPolygonCount(), 2);
    // Built order: the triangle (added last) first, then the quad.
    EXPECT_EQ(buffer->GetPolygonTexture(0), scene.Page(1));
    EXPECT_NE(scene.Page(1), nullptr);
    // Page 0x8001 does not exist: the quad is built, untextured.
    EXPECT_EQ(buffer->GetPolygonTexture(1), nullptr);
    // The quad's records follow the triangle's three. In strip order its third record is vertex 3,
    // so x 3 and y -103 show its positions survive the missing page while u and v stay 0.
    const TexturedVertex* quad = Vertices(*buffer) + 3;
    EXPECT_EQ(quad[2].x, 3.0f);
    EXPECT_EQ(quad[2].y, -103.0f);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(quad[r].u, 0.0f) << r;
        EXPECT_EQ(quad[r].v, 0.0f) << r;
    }
}

TEST(BuildBuffers, FaceTextureUsesAllSixteenBits) {
    Scene scene(2);
    // Adds 0x8001 textures, indices 0 to 0x8000, so index 0x8000 is in range; only that one moves
    // to tile 1.
    for (int i = 0; i <= 0x8000; ++i) scene.AddObjectTexture(0);
    scene.objectTextures[0x8000].tile = 1;
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(3);
    mesh.triangles = {{{0, 1, 2}, 0x8000, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    // The face's texture index is not masked: 0x8000 reaches the texture on tile 1 and so page 1,
    // unlike bit 15 of a tile on a triangle.
    EXPECT_EQ(scene.list->GetBuffer(0)->GetPolygonTexture(0), scene.Page(1));
}

TEST(BuildBuffers, TwoQuadsAndThreeTrianglesMakeOneBuffer) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(8);
    mesh.quads = {{{0, 1, 2, 3}, texture, 0}, {{4, 5, 6, 7}, texture, 0}};
    mesh.triangles = {{{0, 1, 2}, texture, 0}, {{3, 4, 5}, texture, 0}, {{5, 6, 7}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetQuadCount(), 2);
    EXPECT_EQ(buffer->GetTriangleCount(), 3);
    // Two quads of four records plus three triangles of three records: 8 + 9 = 17.
    EXPECT_EQ(buffer->GetVertexCount(), 17);
    ASSERT_EQ(buffer->GetBuiltPolygonCount(), 5);
    const int32_t flags[] = {kBuiltTriangle, kBuiltTriangle, kBuiltTriangle, kBuiltQuad, kBuiltQuad};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(buffer->GetPolygonFlags(i), flags[i]) << i;
    // Reverse order of addition: last triangle (5, 6, 7) first, first quad last.
    const TexturedVertex* records = Vertices(*buffer);
    // Record 0 is the first vertex of the last triangle added (5, 6, 7); the triangles fill
    // records 0 to 8, the second quad 9 to 12 and the first quad 13 to 16.
    EXPECT_EQ(records[0].x, 5.0f);
    EXPECT_EQ(records[9].x, 4.0f);   // second quad starts after three triangles
    EXPECT_EQ(records[13].x, 0.0f);  // first quad
    ASSERT_NE(buffer->GetVertexBuffer(), nullptr);
}

struct SkippedFaceCase {
    const char* name;
    QuadDescription quad;
    TriangleDescription triangle;
    int32_t quadsBuilt;
    int32_t trianglesBuilt;
};

// Each mesh is followed by a valid neighbour: a bad face in mesh 0 is dropped on its own, and mesh
// 1 still gets both of its faces.
TEST(BuildBuffers, FacesPointingOutsideTheirArraysAreSkipped) {
    // Four vertices and two object textures; each case spoils one face.
    const SkippedFaceCase cases[] = {
        {"quad index equal to the vertex count", {{0, 1, 2, 4}, 0, 0}, {{0, 1, 2}, 0, 0}, 0, 1},
        {"triangle index far out", {{0, 1, 2, 3}, 0, 0}, {{0, 0xFFFF, 2}, 0, 0}, 1, 0},
        {"quad texture equal to the texture count", {{0, 1, 2, 3}, 2, 0}, {{0, 1, 2}, 1, 0}, 0, 1},
        {"triangle texture with bit 15", {{0, 1, 2, 3}, 1, 0}, {{0, 1, 2}, 0x8001, 0}, 1, 0},
    };
    // With two textures, index 2 is one past the end, and 0x8001 is out of range because face
    // texture indices keep all sixteen bits, so it is not read as 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(1);
        scene.AddObjectTexture(0);
        scene.AddObjectTexture(0);
        MeshDescription mesh;
        mesh.vertices = NumberedVertices(4);
        mesh.quads = {c.quad};
        mesh.triangles = {c.triangle};
        // A copy of the mesh with both faces valid.
        MeshDescription neighbour = mesh;
        neighbour.quads = {{{0, 1, 2, 3}, 0, 0}};
        neighbour.triangles = {{{0, 1, 2}, 0, 0}};
        ASSERT_EQ(scene.Build({mesh, neighbour}), 0);
        const dxBufferTextura* buffer = scene.list->GetBuffer(0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetQuadCount(), c.quadsBuilt);
        EXPECT_EQ(buffer->GetTriangleCount(), c.trianglesBuilt);
        const dxBufferTextura* other = scene.list->GetBuffer(1);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetQuadCount() + other->GetTriangleCount(), 2);
    }
}

// With no vertices every index, even 0, is out of range, so both faces are skipped; the buffer
// still exists, empty.
TEST(BuildBuffers, FacesOfAMeshWithoutVerticesAreSkipped) {
    Scene scene(1);
    scene.AddObjectTexture(0);
    MeshDescription mesh;
    mesh.triangles = {{{0, 0, 0}, 0, 0}};
    mesh.quads = {{{0, 0, 0, 0}, 0, 0}};
    ASSERT_EQ(scene.Build({mesh}), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetVertexCount(), 0);
    EXPECT_EQ(buffer->GetVertexBuffer(), nullptr);  // an empty buffer is not uploaded
}

TEST(BuildBuffers, WithoutTexturePagesFacesAreBuiltUntextured) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(4);
    mesh.quads = {{{0, 1, 2, 3}, texture, 0}};
    mesh.triangles = {{{0, 1, 2}, texture, 0}};
    // Builds with a null texture set instead of the pages.
    ASSERT_EQ(scene.Build({mesh}, true, /*withTextures=*/false), 0);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_EQ(buffer->GetBuiltPolygonCount(), 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(buffer->GetPolygonTexture(i), nullptr) << i;
    const TexturedVertex* records = Vertices(*buffer);
    // Seven records, the triangle's three first and then the quad's four; u and v are 0 in all of
    // them.
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(records[r].u, 0.0f) << r;
        EXPECT_EQ(records[r].v, 0.0f) << r;
    }
    EXPECT_EQ(records[1].y, -101.0f);  // positions are still there
}

// The same level with 16-bit pages: the polygon takes 16-bit page 1, and the records match the
// 32-bit case.
TEST(BuildBuffers, SixteenBitSetGivesTheSamePolygonsWithItsPages) {
    Scene scene(2);
    const uint16_t texture = scene.AddObjectTexture(1);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(4);
    mesh.quads = {{{0, 1, 2, 3}, texture, 0}};
    ASSERT_EQ(scene.Build({mesh}, /*thirtyTwoBit=*/false), 0);
    ASSERT_FALSE(scene.textures->Is32Bit());
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(scene.textures->GetPage16(1), nullptr);
    EXPECT_EQ(buffer->GetPolygonTexture(0), scene.textures->GetPage16(1));
    const int expected[][2] = {{0, 0}, {1, 1}, {3, 3}, {2, 2}};
    for (int r = 0; r < 4; ++r) ExpectRecord(Vertices(*buffer)[r], expected[r][0], expected[r][1]);
}

TEST(BuildBuffers, EmptyListBuildsNothing) {
    SoftwareDevice gpu;
    trLevel level{};
    Lista_Mesh list;
    // An empty list is reported as E_FAIL and leaves no buffer behind.
    EXPECT_EQ(BuildBuffers(list, gpu.device.get(), nullptr, level), E_FAIL);
    EXPECT_EQ(list.GetBuffer(0), nullptr);
}

TEST(BuildBuffers, WithoutADeviceBuffersAreFilledButNotUploaded) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    MeshDescription mesh;
    mesh.vertices = NumberedVertices(3);
    mesh.triangles = {{{0, 1, 2}, texture, 0}};
    // Counts live software-device objects, so pages and uploads can be told apart.
    const int beforeBuild = softd3d::LiveObjectCount();
    ASSERT_EQ(scene.Build({mesh}), 0);
    EXPECT_EQ(softd3d::LiveObjectCount(), beforeBuild + 2);  // one page, one vertex buffer
    // Building again replaces the buffers; the uploaded one goes with them.
    EXPECT_EQ(BuildBuffers(*scene.list, nullptr, scene.textures.get(), scene.level), 0);
    // The old vertex buffer is gone and the page is still alive.
    EXPECT_EQ(softd3d::LiveObjectCount(), beforeBuild + 1);
    const dxBufferTextura* buffer = scene.list->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetTriangleCount(), 1);
    EXPECT_EQ(buffer->GetVertexBuffer(), nullptr);
}

TEST(BuildBuffers, BufferPerMeshInListOrder) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    std::vector<MeshDescription> meshes(3);
    meshes[0].vertices = NumberedVertices(3);
    meshes[0].triangles = {{{0, 1, 2}, texture, 0}};
    meshes[2].vertices = NumberedVertices(4);
    meshes[2].quads = {{{0, 1, 2, 3}, texture, 0}};
    ASSERT_EQ(scene.Build(meshes), 0);
    EXPECT_EQ(scene.list->GetBuffer(0)->GetTriangleCount(), 1);
    // An empty mesh still gets a buffer, with no vertices, so buffer indices stay in list order.
    EXPECT_EQ(scene.list->GetBuffer(1)->GetVertexCount(), 0);
    EXPECT_EQ(scene.list->GetBuffer(2)->GetQuadCount(), 1);
    // Indices past the end or below zero give null.
    EXPECT_EQ(scene.list->GetBuffer(3), nullptr);
    EXPECT_EQ(scene.list->GetBuffer(-1), nullptr);
}

// Enough meshes for the build to be shared between two threads: every buffer
// still holds its own mesh's faces, and every one is uploaded.
TEST(BuildBuffers, ManyMeshesEachGetTheirOwnFacesAndUpload) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    constexpr int kMeshes = 1000;
    std::vector<MeshDescription> meshes(kMeshes);
    for (int m = 0; m < kMeshes; ++m) {
        // Mesh m's vertex v sits at x = m, z = v; meshes alternate between
        // one quad and one quad plus one triangle.
        for (int16_t v = 0; v < 4; ++v) {
            meshes[m].vertices.push_back({static_cast<int16_t>(m), 0, v});
        }
        meshes[m].quads = {{{0, 1, 2, 3}, texture, 0}};
        if (m % 2 == 1) {
            meshes[m].triangles = {{{3, 2, 1}, texture, 0}};
        }
    }
    ASSERT_EQ(scene.Build(meshes), 0);
    for (int m = 0; m < kMeshes; ++m) {
        const dxBufferTextura* buffer = scene.list->GetBuffer(m);
        ASSERT_NE(buffer, nullptr) << m;
        ASSERT_NE(buffer->GetVertexBuffer(), nullptr) << m;
        ASSERT_EQ(buffer->GetVertexCount(), m % 2 == 1 ? 7 : 4) << m;
        const TexturedVertex* records = Vertices(*buffer);
        // Odd meshes hold the triangle (3, 2, 1) first and then the quad in strip order 0, 1, 3,
        // 2; even meshes hold only the quad.
        const std::vector<float> expectedZ = m % 2 == 1 ? std::vector<float>{3, 2, 1, 0, 1, 3, 2}
                                                         : std::vector<float>{0, 1, 3, 2};
        for (size_t r = 0; r < expectedZ.size(); ++r) {
            // x = m ties every record to its own mesh, so faces that ended up in another mesh's
            // buffer would show here.
            EXPECT_EQ(records[r].x, static_cast<float>(m)) << m << " record " << r;
            EXPECT_EQ(records[r].z, expectedZ[r]) << m << " record " << r;
        }
    }
}

TEST(BuildBuffers, DestroyingTheListReleasesVertexBuffersButNotPages) {
    Scene scene(1);
    const uint16_t texture = scene.AddObjectTexture(0);
    std::vector<MeshDescription> meshes(4);
    for (int m : {0, 1, 3}) {
        meshes[m].vertices = NumberedVertices(3);
        meshes[m].triangles = {{{0, 1, 2}, texture, 0}};
    }
    const int beforeBuild = softd3d::LiveObjectCount();
    ASSERT_EQ(scene.Build(meshes), 0);
    const int pages = 1;
    const int vertexBuffers = 3;  // the empty mesh gets none
    EXPECT_EQ(softd3d::LiveObjectCount(), beforeBuild + pages + vertexBuffers);
    // Destroying the list releases its three vertex buffers and nothing else.
    scene.list.reset();
    EXPECT_EQ(softd3d::LiveObjectCount(), beforeBuild + pages);
    D3DLOCKED_RECT locked{};
    IDirect3DTexture8* page = scene.Page(0);
    ASSERT_NE(page, nullptr);
    // The page can still be locked after the list is gone.
    EXPECT_EQ(page->LockRect(0, &locked, nullptr, 0), D3D_OK);
    page->UnlockRect(0);
}

}  // namespace
