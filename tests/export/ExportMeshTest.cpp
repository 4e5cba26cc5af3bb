// What PrepareExportMesh makes of a mesh: glTF's frame without mirroring,
// fronts on the side the viewer draws, normals, alpha testing, and the
// faces the viewer would skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "export/ExportMesh.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "render/dxDevice8.h"
#include "tests/export/ExportTestSupport.h"

namespace {

using Vec3 = std::array<float, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Where the viewer puts a level vertex: (x, -y, z).
Vec3 ViewerPosition(const ShortVector& v) { return {float(v.x), float(-v.y), float(v.z)}; }

uint32_t FaceColour(int face) { return 0xFF000000u | uint32_t(40 * (face + 1)) << 16 | uint32_t(255 - 30 * face); }

// A cube of half-side 100 about the origin. Each side's four corners are
// ordered so that the viewer draws the side from outside: in the viewer's
// left-handed frame a drawn triangle is clockwise seen from the eye, so its
// cross product (B - A) x (C - A) points at the eye.
struct Box {
    std::vector<ShortVector> vertices;
    std::vector<std::array<uint16_t, 4>> sides;  // side i uses page i
};

Box OutwardBox() {
    Box box;
    for (int i = 0; i < 8; ++i) {
        box.vertices.push_back({int16_t(i & 1 ? 100 : -100), int16_t(i & 2 ? 100 : -100), int16_t(i & 4 ? 100 : -100)});
    }
    const std::array<std::array<uint16_t, 4>, 6> rings{{{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}};
    for (std::array<uint16_t, 4> ring : rings) {
        const Vec3 a = ViewerPosition(box.vertices[ring[0]]);
        const Vec3 n = Cross(Sub(ViewerPosition(box.vertices[ring[1]]), a), Sub(ViewerPosition(box.vertices[ring[2]]), a));
        if (Dot(n, a) < 0) {  // a is also the direction from the centre to the side
            std::reverse(ring.begin(), ring.end());
        }
        box.sides.push_back(ring);
    }
    return box;
}

LevelDescription BoxLevel(bool quads) {
    const Box box = OutwardBox();
    LevelDescription level;
    MeshDescription mesh;
    mesh.vertices = box.vertices;
    for (std::size_t side = 0; side < box.sides.size(); ++side) {
        AppendSolidTile(level.textiles32, 4, FaceColour(int(side)));
        AppendSolidTile(level.textiles16, 2, 0);
        ObjectTextureDescription texture;
        texture.tile = uint16_t(side);
        texture.corners = {{{0, 0, 0, 0}, {0, 63, 0, 0}, {0, 63, 0, 63}, {0, 0, 0, 63}}};
        level.objectTextures.push_back(texture);
        const auto& r = box.sides[side];
        if (quads) {
            mesh.quads.push_back({{r[0], r[1], r[2], r[3]}, uint16_t(side)});
        } else {
            mesh.triangles.push_back({{r[0], r[1], r[2]}, uint16_t(side)});
            mesh.triangles.push_back({{r[0], r[2], r[3]}, uint16_t(side)});
        }
    }
    level.meshes.push_back(mesh);
    return level;
}

// Every exported triangle's normal, by the right-hand rule, must point away
// from the centre of the box.
void ExpectOutwardFronts(const ExportMesh& mesh, std::size_t triangles) {
    ASSERT_EQ(mesh.TriangleCount(), triangles);
    for (const ExportPrimitive& primitive : mesh.primitives) {
        for (std::size_t i = 0; i < primitive.indices.size(); i += 3) {
            const Vec3& a = mesh.positions[primitive.indices[i]];
            const Vec3& b = mesh.positions[primitive.indices[i + 1]];
            const Vec3& c = mesh.positions[primitive.indices[i + 2]];
            const Vec3 centroid{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
            EXPECT_GT(Dot(Cross(Sub(b, a), Sub(c, a)), centroid), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(ExportFacingTest, TheBoxFixtureIsDrawnFromOutsideByTheViewer) {
    // The viewer's eye is 1000 units along +z; the side at z = +100 (side 1)
    // faces it. Were the fixture wound inside out, that side would be culled
    // and the far side (0) would show through.
    const LevelDescription description = BoxLevel(false);
    TemporaryFile file(WriteLevelFile(description));
    OffscreenViewer viewer(64, 64);
    ASSERT_TRUE(viewer.device);
    SetUpViewerDevice(*viewer.device, 1.0f);
    auto level = std::make_unique<trLevel>();
    std::optional<OpenedLevel> opened = OpenLevel(file.c_str(), *level, viewer.device.get(), PageDepth::Bits32);
    ASSERT_TRUE(opened && opened->meshList);
    trMesh* mesh = nullptr;
    ASSERT_EQ(opened->meshList->GetMesh(0, mesh), 1);
    AimViewerCamera(*viewer.device, mesh->centre);
    float spin = 0.0f;
    RunViewerFrame(*viewer.device, spin, mesh, opened->meshList->GetBuffer(0));
    EXPECT_EQ(viewer.window.Frame()[32 * 64 + 32] & 0xFFFFFFu, FaceColour(1) & 0xFFFFFFu);
}

TEST(ExportFacingTest, EveryFaceOfAClosedBoxFacesOutward) {
    for (bool quads : {false, true}) {
        SCOPED_TRACE(quads ? "quads" : "triangles");
        LoadedLevel loaded(BoxLevel(quads));
        for (bool atlas : {false, true}) {
            ExportOptions options;
            options.atlas = atlas;
            ExpectOutwardFronts(PrepareExportMesh(*loaded.level, loaded.Mesh(0), "box", options), 12);
        }
    }
}

TEST(ExportFrameTest, PositionsAreTheLevelsRotatedIntoGltfAndScaled) {
    LevelDescription description;
    AppendSolidTile(description.textiles32, 4, 0xFF808080u);
    description.objectTextures.push_back({});
    MeshDescription mesh;
    mesh.vertices = {{1, 2, 3}, {100, -200, 300}, {-32768, 32767, -5}, {7, -32768, 32767}, {-1, 0, 9}};
    mesh.triangles = {{{0, 1, 2}, 0}};
    mesh.quads = {{{1, 2, 3, 4}, 0}};
    description.meshes.push_back(mesh);
    LoadedLevel loaded(description);

    for (float scale : {1.0f / 512.0f, 1.0f, 0.01f}) {
        SCOPED_TRACE(scale);
        ExportOptions options;
        options.scale = scale;
        const ExportMesh exported = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", options);
        std::set<std::tuple<float, float, float>> expected;
        for (const ShortVector& v : mesh.vertices) {
            expected.insert({float(v.x) * scale, float(-int32_t(v.y)) * scale, float(-int32_t(v.z)) * scale});
        }
        std::set<std::tuple<float, float, float>> got;
        for (const Vec3& p : exported.positions) {
            got.insert({p[0], p[1], p[2]});
        }
        EXPECT_EQ(got, expected);
    }
    // A rotation keeps handedness: the signed volume spanned by three edges
    // has the sign it has in the level.
    const ExportMesh exported = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", ExportOptions{ExportFormat::Glb, false, 1.0f});
    auto find = [&](float x, float y, float z) {
        for (const Vec3& p : exported.positions) {
            if (p == Vec3{x, y, z}) return p;
        }
        ADD_FAILURE() << "no vertex at " << x << ", " << y << ", " << z;
        return Vec3{};
    };
    const Vec3 o = find(1, -2, -3), a = find(100, 200, -300), b = find(-32768, -32767, 5), c = find(-1, 0, -9);
    const double levelVolume = [] {
        const Vec3 lo{1, 2, 3}, la{100, -200, 300}, lb{-32768, 32767, -5}, lc{-1, 0, 9};
        return double(Dot(Cross(Sub(la, lo), Sub(lb, lo)), Sub(lc, lo)));
    }();
    EXPECT_EQ(std::signbit(Dot(Cross(Sub(a, o), Sub(b, o)), Sub(c, o))), std::signbit(levelVolume));
}

TEST(ExportMeshTest, NormalsAreRotatedAndUnitLightValuesAreLeftOut) {
    LevelDescription description;
    AppendSolidTile(description.textiles32, 4, 0xFF808080u);
    description.objectTextures.push_back({});
    MeshDescription withNormals;
    withNormals.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
    withNormals.normals = {{0, -16384, 0}, {3, 4, 0}, {0, 0, 5}};
    withNormals.triangles = {{{0, 1, 2}, 0}};
    MeshDescription withLights = withNormals;
    withLights.normals.clear();
    withLights.lights = {100, 200, 300};
    description.meshes = {withNormals, withLights};
    LoadedLevel loaded(description);

    const ExportMesh lit = PrepareExportMesh(*loaded.level, loaded.Mesh(1), "m", {});
    EXPECT_TRUE(lit.normals.empty());

    const ExportMesh normal = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", {});
    ASSERT_EQ(normal.normals.size(), normal.positions.size());
    const std::map<Vec3, Vec3> expected{{{0, 0, 0}, {0, 1, 0}},
                                        {{64.0f / 512, 0, 0}, {0.6f, -0.8f, 0}},
                                        {{0, -64.0f / 512, 0}, {0, 0, -1}}};
    for (std::size_t i = 0; i < normal.positions.size(); ++i) {
        const Vec3& want = expected.at(normal.positions[i]);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(normal.normals[i][axis], want[axis], 1e-6) << "vertex " << i;
        }
    }
}

TEST(ExportMeshTest, MaterialsFollowPagesAlphaTestingAndMissingPages) {
    LevelDescription description;
    AppendSolidTile(description.textiles32, 4, 0xFF0000FFu);
    AppendSolidTile(description.textiles32, 4, 0x00FF0000u);
    ObjectTextureDescription opaque;
    ObjectTextureDescription alphaTested;
    alphaTested.attribute = 1;
    alphaTested.tile = 1;
    ObjectTextureDescription missingPage;
    missingPage.tile = 9;
    description.objectTextures = {opaque, alphaTested, missingPage};
    MeshDescription mesh;
    mesh.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {64, 64, 0}};
    mesh.triangles = {{{0, 1, 2}, 0}, {{1, 3, 2}, 1}, {{0, 1, 3}, 2},
                      {{0, 1, 7}, 0},    // vertex out of range: left out, as the viewer does
                      {{0, 1, 2}, 3}};   // no such object texture: left out
    description.meshes.push_back(mesh);
    LoadedLevel loaded(description);

    for (bool atlas : {false, true}) {
        SCOPED_TRACE(atlas ? "atlas" : "pages");
        ExportOptions options;
        options.atlas = atlas;
        const ExportMesh exported = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", options);
        EXPECT_EQ(exported.TriangleCount(), 3u);
        ASSERT_EQ(exported.materials.size(), 3u);
        EXPECT_FALSE(exported.materials[0].alphaMask);
        EXPECT_TRUE(exported.materials[1].alphaMask);
        EXPECT_EQ(exported.materials[2].image, -1);
        EXPECT_EQ(exported.images.size(), atlas ? 1u : 2u);
        if (!atlas) {
            // Tile bytes blue, green, red, alpha become red, green, blue, alpha.
            const std::vector<uint8_t>& page1 = exported.images[1].picture->pixels;
            EXPECT_EQ(std::vector<uint8_t>(page1.begin(), page1.begin() + 4), (std::vector<uint8_t>{0xFF, 0, 0, 0}));
        }
    }
}

}  // namespace

namespace {

// The outward box as a surface (a room's faces come this way): the same
// corners in the same order face outward as the mesh's do, each vertex
// keeps its colour, and faces with a corner past the positions are left out.
TEST(ExportSurfaceTest, FacesTurnOutwardLikeAMeshsAndCornersPastThePositionsAreLeftOut) {
    const Box box = OutwardBox();
    ExportSurface surface;
    surface.name = "Room 0";
    for (std::size_t v = 0; v < box.vertices.size(); ++v) {
        const ShortVector& p = box.vertices[v];
        surface.positions.push_back({double(p.x), double(p.y), double(p.z)});
        surface.colours.push_back({float(v) / 8.0f, 0.5f, 2.0f});
    }
    for (std::size_t side = 0; side < box.sides.size(); ++side) {
        ExportFace face;
        face.cornerCount = 4;
        face.page = uint32_t(side);
        face.texels = {{{0, 0}, {63, 0}, {63, 63}, {0, 63}}};
        std::copy(box.sides[side].begin(), box.sides[side].end(), face.vertices.begin());
        surface.faces.push_back(face);
    }
    ExportFace past;
    past.vertices = {0, 1, 8, 0};
    surface.faces.push_back(past);
    past.cornerCount = 4;
    past.vertices = {0, 1, 2, 99};
    surface.faces.push_back(past);

    const LoadedLevel loaded(BoxLevel(true));
    for (bool atlas : {false, true}) {
        SCOPED_TRACE(atlas ? "atlas" : "pages");
        ExportOptions options;
        options.atlas = atlas;
        Pictures pictures(*loaded.level);
        const std::vector<ExportMesh> meshes = PrepareExportMeshes(*loaded.level, {}, {}, {surface}, options, pictures);
        ASSERT_EQ(meshes.size(), 1u);
        const ExportMesh& mesh = meshes[0];
        EXPECT_EQ(mesh.name, "Room 0");
        ExpectOutwardFronts(mesh, 12);
        ASSERT_EQ(mesh.colours.size(), mesh.positions.size());
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            const Vec3& p = mesh.positions[i];
            // Back in the level's axes and units, then which box corner.
            const ShortVector level{int16_t(std::lround(p[0] / options.scale)), int16_t(std::lround(-p[1] / options.scale)),
                                    int16_t(std::lround(-p[2] / options.scale))};
            const auto corner = std::find_if(box.vertices.begin(), box.vertices.end(), [&](const ShortVector& v) {
                return v.x == level.x && v.y == level.y && v.z == level.z;
            });
            ASSERT_NE(corner, box.vertices.end());
            EXPECT_EQ(mesh.colours[i], surface.colours[std::size_t(corner - box.vertices.begin())]);
        }
    }
}

}  // namespace
