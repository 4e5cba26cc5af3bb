// The scene builder on its own: a level mesh shown by several nodes is one
// glTF mesh, vertex colours and double-sided materials come out as glTF has
// them, nodes nest with their names and placements, and the validator
// passes the result.
#include <gtest/gtest.h>

#include <cmath>

#include "export/GltfSceneBuilder.h"
#include "export/GltfWriter.h"
#include "tests/export/ExportTestSupport.h"

namespace {

// Mesh 0: a textured quad; mesh 1: a triangle on the same page.
LevelDescription TwoMeshLevel() {
    LevelDescription level;
    AppendSolidTile(level.textiles32, 4, 0xFF406080u);
    AppendSolidTile(level.textiles16, 2, 0);
    ObjectTextureDescription texture;
    texture.corners = {{{0, 0, 0, 0}, {0, 31, 0, 0}, {0, 31, 0, 31}, {0, 0, 0, 31}}};
    level.objectTextures.push_back(texture);
    MeshDescription quad;
    quad.vertices = {{0, 0, 0}, {256, 0, 0}, {256, -256, 0}, {0, -256, 0}};
    quad.quads = {{{0, 1, 2, 3}, 0}};
    MeshDescription triangle;
    triangle.vertices = {{0, 0, 0}, {128, 0, 0}, {0, -128, 64}};
    triangle.triangles = {{{0, 1, 2}, 0}};
    level.meshes = {quad, triangle};
    return level;
}

TEST(GltfSceneBuilderTest, InstancedMeshesColoursDoubleSidedMaterialsAndANodeTree) {
    const LoadedLevel loaded(TwoMeshLevel());
    Pictures pictures(*loaded.level);
    const ExportOptions options;
    // A room-like mesh: the quad, lit per vertex and seen from both sides.
    ExportMesh room = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "Room 0", options, &pictures);
    for (std::size_t i = 0; i < room.positions.size(); ++i) {
        room.colours.push_back({0.25f * float(i), 0.5f, 1.0f});
    }
    ASSERT_EQ(room.materials.size(), 1u);
    room.materials[0].doubleSided = true;

    GltfSceneBuilder builder(pictures);
    GltfNode roomNode;
    roomNode.name = "Room 0";
    roomNode.mesh = builder.AddMesh(room);
    roomNode.translation = std::array<double, 3>{1.0, 0.0, -2.0};
    const int roomIndex = builder.AddNode(roomNode);
    int prepared = 0;
    const auto prepareTriangle = [&] {
        ++prepared;
        return PrepareExportMesh(*loaded.level, loaded.Mesh(1), "Objeto:1", options, &pictures);
    };
    for (int k = 0; k < 2; ++k) {
        GltfNode placed;
        placed.name = "Room 0 static " + std::to_string(k) + " (Objeto:1)";
        placed.mesh = builder.LevelMesh(1, prepareTriangle);
        placed.translation = std::array<double, 3>{0.5 * k, 0.0, 0.0};
        placed.rotation = GltfQuaternion{0.0, std::sin(0.25 * k), 0.0, std::cos(0.25 * k)};
        placed.parent = roomIndex;
        builder.AddNode(placed);
    }
    const tinygltf::Model model = builder.Finish("Level");

    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(model.meshes.size(), 2u);
    ASSERT_EQ(model.nodes.size(), 3u);
    EXPECT_EQ(model.scenes.at(0).name, "Level");
    EXPECT_EQ(model.scenes.at(0).nodes, std::vector<int>{0});
    EXPECT_EQ(model.nodes[0].children, (std::vector<int>{1, 2}));
    EXPECT_EQ(model.nodes[1].mesh, model.nodes[2].mesh);
    EXPECT_EQ(model.nodes[2].name, "Room 0 static 1 (Objeto:1)");
    EXPECT_EQ(model.nodes[2].translation, (std::vector<double>{0.5, 0.0, 0.0}));
    EXPECT_TRUE(model.nodes[1].children.empty());
    // One page shown by both meshes: one image; the double-sided material
    // stays apart from the triangle's one-sided one.
    EXPECT_EQ(model.images.size(), 1u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_TRUE(model.materials[0].doubleSided);
    EXPECT_FALSE(model.materials[1].doubleSided);

    const tinygltf::Primitive& roomPrimitive = model.meshes[0].primitives.at(0);
    ASSERT_EQ(roomPrimitive.attributes.count("COLOR_0"), 1u);
    const tinygltf::Accessor& colours = model.accessors.at(std::size_t(roomPrimitive.attributes.at("COLOR_0")));
    EXPECT_EQ(colours.type, TINYGLTF_TYPE_VEC3);
    EXPECT_EQ(colours.count, room.positions.size());
    EXPECT_EQ(model.meshes[1].primitives.at(0).attributes.count("COLOR_0"), 0u);

    ExportFolder folder;
    const std::filesystem::path file = folder.path() / "scene.glb";
    SaveGlb(model, file);
    const nlohmann::json report = ValidateGltf(file);
    EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
    EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
}

}  // namespace
