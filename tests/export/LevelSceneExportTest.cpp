// The whole level as one glTF scene: the validator passes it, it holds the
// triangles of the rooms, statics and items it names, a level mesh shown
// many times is one glTF mesh, statics and items stand at their placements,
// and rooms carry their light and their double-sided faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "export/GltfSceneBuilder.h"
#include "export/LevelSceneExport.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/scene/SceneFixture.h"

namespace {

constexpr double kScale = 1.0 / 512.0;

// The scene fixture (rooms 0 and 1 drawn, room 2 room 0's alternate; two
// statics of mesh 0 in room 0; item 0 of moveable 20 in room 0, items 1 (of
// moveable 21) and 2 (of 20) in room 1) with meshes that have faces, each
// keeping the fixture's one vertex first: mesh 0 a rectangle and a triangle,
// mesh 1 a triangle, mesh 2 a rectangle. Pages 0 to 5 are solid colours.
LevelDescription FacedSceneLevel() {
    SceneFixture fixture;
    fixture.finish.push_back([](LevelDescription& level) {
        MeshDescription mesh0;
        mesh0.vertices = {{100, 0, 0}, {100, -64, 0}, {100, -64, 64}, {100, 0, 64}};
        mesh0.quads = {{{0, 1, 2, 3}, 0}};
        mesh0.triangles = {{{0, 2, 3}, 0}};
        MeshDescription mesh1;
        mesh1.vertices = {{10, 0, 0}, {10, -32, 0}, {10, 0, 32}};
        mesh1.triangles = {{{0, 1, 2}, 0}};
        MeshDescription mesh2;
        mesh2.vertices = {{0, 0, 0}, {32, 0, 0}, {32, 0, 32}, {0, 0, 32}};
        mesh2.quads = {{{0, 1, 2, 3}, 0}};
        level.meshes = {mesh0, mesh1, mesh2};
        for (uint32_t page = 0; page < 6; ++page) {
            AppendSolidTile(level.textiles32, 4, 0xFF000000u | (40 * page) << 8 | 0x30);
        }
    });
    return fixture.Level();
}

// The triangles each piece of the fixture adds.
constexpr std::size_t kRoomTriangles = 3 + 3;         // room 0 and room 1: a rectangle and a triangle each
constexpr std::size_t kStaticTriangles = 3 + 3;       // two statics of mesh 0
constexpr std::size_t kItemTriangles = 3 + 3 + 3;     // moveable 20 (mesh 1 + mesh 2), 21 (mesh 0), 20

struct LoadedScene {
    explicit LoadedScene(const LevelDescription& description)
        : loaded(description), library(*loaded.level), scene(BuildLevelScene(*loaded.level, library)) {}

    tinygltf::Model Build(const LevelSceneOptions& options, LevelSceneCounts* counts = nullptr) const {
        return BuildLevelSceneModel(*loaded.level, loaded.meshes.get(), library, scene, options, counts);
    }

    LoadedLevel loaded;
    ObjectLibrary library;
    LevelScene scene;
};

std::size_t MeshTriangles(const tinygltf::Model& model, int mesh) {
    std::size_t indices = 0;
    for (const tinygltf::Primitive& primitive : model.meshes.at(static_cast<std::size_t>(mesh)).primitives) {
        indices += model.accessors.at(static_cast<std::size_t>(primitive.indices)).count;
    }
    return indices / 3;
}

// Triangles drawn: every node's mesh, counted once per node that shows it.
std::size_t DrawnTriangles(const tinygltf::Model& model) {
    std::size_t triangles = 0;
    for (const tinygltf::Node& node : model.nodes) {
        triangles += node.mesh >= 0 ? MeshTriangles(model, node.mesh) : 0;
    }
    return triangles;
}

std::vector<std::string> NodeNames(const tinygltf::Model& model) {
    std::vector<std::string> names;
    for (const tinygltf::Node& node : model.nodes) {
        names.push_back(node.name);
    }
    return names;
}

const tinygltf::Node& NodeNamed(const tinygltf::Model& model, const std::string& name) {
    for (const tinygltf::Node& node : model.nodes) {
        if (node.name == name) {
            return node;
        }
    }
    ADD_FAILURE() << "no node " << name;
    static const tinygltf::Node kNone;
    return kNone;
}

// A level point in glTF's axes, scaled.
std::array<double, 3> GltfOf(const Vector3d& level) { return {level.x * kScale, -level.y * kScale, -level.z * kScale}; }

// Where a node puts a point of its own: its translation and rotation, then
// its parent's, up to the scene's root.
std::array<double, 3> ToScene(const tinygltf::Model& model, int node, std::array<double, 3> p) {
    std::map<int, int> parents;
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        for (int child : model.nodes[n].children) {
            parents[child] = static_cast<int>(n);
        }
    }
    for (int at = node; at >= 0;) {
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(at)];
        if (!n.rotation.empty()) {
            // p + 2 w (q x p) + 2 q x (q x p)
            const double x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
            const double tx = 2 * (y * p[2] - z * p[1]), ty = 2 * (z * p[0] - x * p[2]), tz = 2 * (x * p[1] - y * p[0]);
            p = {p[0] + w * tx + (y * tz - z * ty), p[1] + w * ty + (z * tx - x * tz), p[2] + w * tz + (x * ty - y * tx)};
        }
        if (!n.translation.empty()) {
            p = {p[0] + n.translation[0], p[1] + n.translation[1], p[2] + n.translation[2]};
        }
        const auto up = parents.find(at);
        at = up == parents.end() ? -1 : up->second;
    }
    return p;
}

int NodeIndex(const tinygltf::Model& model, const std::string& name) {
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        if (model.nodes[n].name == name) {
            return static_cast<int>(n);
        }
    }
    ADD_FAILURE() << "no node " << name;
    return -1;
}

TEST(LevelSceneExportTest, TheValidatorPassesTheSceneWithPagesAndWithAnAtlas) {
    const LoadedScene loaded(FacedSceneLevel());
    const struct {
        ExportFormat format;
        bool atlas;
        const char* file;
    } cases[] = {{ExportFormat::Glb, false, "level.glb"}, {ExportFormat::Gltf, true, "level.gltf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExportFolder folder;
        LevelSceneOptions options;
        options.file.format = c.format;
        options.file.atlas = c.atlas;
        const LevelSceneCounts counts = ExportLevelSceneToFile(*loaded.loaded.level, loaded.loaded.meshes.get(),
                                                               loaded.library, loaded.scene, folder.path() / c.file,
                                                               options);
        EXPECT_EQ(counts.rooms, 2u);
        EXPECT_EQ(counts.statics, 2u);
        EXPECT_EQ(counts.items, 3u);
        const nlohmann::json report = ValidateGltf(folder.path() / c.file);
        EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
        EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
    }
}

// Room 2 is room 0's alternate and is not drawn by default; each case
// names every node in the order the tree lists them.
TEST(LevelSceneExportTest, NodesAndTrianglesAreTheRoomsStaticsAndItemsAsked) {
    const LoadedScene loaded(FacedSceneLevel());
    const std::vector<std::string> statics = {"Room 0 static 0 (Objeto:0)", "Room 0 static 1 (Objeto:0)"};
    const std::vector<std::string> item0 = {"Item 0 (moveable 20)", "Item 0 (moveable 20) part 0",
                                            "Item 0 (moveable 20) part 1"};
    const std::vector<std::string> items1 = {"Item 1 (moveable 21)", "Item 1 (moveable 21) part 0",
                                             "Item 2 (moveable 20)", "Item 2 (moveable 20) part 0",
                                             "Item 2 (moveable 20) part 1"};
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const struct {
        bool statics;
        bool items;
        std::size_t triangles;
        std::size_t meshes;  // rooms 0 and 1, and each level mesh shown
        std::vector<std::string> nodes;
    } cases[] = {
        {true, true, kRoomTriangles + kStaticTriangles + kItemTriangles, 2 + 3,
         join({{"Room 0"}, statics, item0, {"Room 1"}, items1})},
        {false, true, kRoomTriangles + kItemTriangles, 2 + 3, join({{"Room 0"}, item0, {"Room 1"}, items1})},
        {true, false, kRoomTriangles + kStaticTriangles, 2 + 1, join({{"Room 0"}, statics, {"Room 1"}})},
        {false, false, kRoomTriangles, 2, {"Room 0", "Room 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("statics ") + (c.statics ? "on" : "off") + ", items " + (c.items ? "on" : "off"));
        LevelSceneOptions options;
        options.statics = c.statics;
        options.items = c.items;
        LevelSceneCounts counts;
        const tinygltf::Model model = loaded.Build(options, &counts);
        EXPECT_EQ(DrawnTriangles(model), c.triangles);
        EXPECT_EQ(model.meshes.size(), c.meshes);
        // Nodes are listed depth first, so that the names show the tree.
        std::vector<std::string> depthFirst;
        const std::function<void(int)> visit = [&](int node) {
            depthFirst.push_back(model.nodes[static_cast<std::size_t>(node)].name);
            for (int child : model.nodes[static_cast<std::size_t>(node)].children) {
                visit(child);
            }
        };
        for (int root : model.scenes.at(0).nodes) {
            visit(root);
        }
        EXPECT_EQ(depthFirst, c.nodes);
        EXPECT_EQ(NodeNames(model).size(), c.nodes.size());
        EXPECT_EQ(counts.statics, c.statics ? 2u : 0u);
        EXPECT_EQ(counts.items, c.items ? 3u : 0u);
    }
}

TEST(LevelSceneExportTest, ALevelMeshShownByManyNodesIsOneGltfMesh) {
    const LoadedScene loaded(FacedSceneLevel());
    const tinygltf::Model model = loaded.Build(LevelSceneOptions{});
    const int mesh0 = NodeNamed(model, "Room 0 static 0 (Objeto:0)").mesh;
    ASSERT_GE(mesh0, 0);
    EXPECT_EQ(NodeNamed(model, "Room 0 static 1 (Objeto:0)").mesh, mesh0);
    EXPECT_EQ(NodeNamed(model, "Item 1 (moveable 21) part 0").mesh, mesh0);
    EXPECT_EQ(model.meshes.at(static_cast<std::size_t>(mesh0)).name, "Objeto:0");
    const int part0 = NodeNamed(model, "Item 0 (moveable 20) part 0").mesh;
    EXPECT_EQ(NodeNamed(model, "Item 2 (moveable 20) part 0").mesh, part0);
    EXPECT_NE(part0, mesh0);
    EXPECT_EQ(NodeNamed(model, "Item 0 (moveable 20)").mesh, -1);
}

// Worked by hand, as the scene tests work them: a quarter turn about y takes
// (x, y, z) to (z, y, -x), three quarters to (-z, y, x). Each node's
// translation is its placement; the vertex the fixture's mesh starts with
// lands where the placement (and for a part, its pose) puts it.
TEST(LevelSceneExportTest, StaticsAndItemsStandAtTheirPlacements) {
    const LoadedScene loaded(FacedSceneLevel());
    const tinygltf::Model model = loaded.Build(LevelSceneOptions{});
    const struct {
        std::string node;
        Vector3d placement;
        Vector3d vertex;  // of the node's mesh, in level axes
        Vector3d placed;  // where it lands, in level axes
    } cases[] = {
        {"Room 0 static 0 (Objeto:0)", {1536, -128, 2560}, {100, 0, 0}, {1536, -128, 2460}},
        {"Room 0 static 1 (Objeto:0)", {1100, -256, 2100}, {100, 0, 0}, {1200, -256, 2100}},
        // Frame 0 turns part 0 a quarter, the placement a quarter more;
        // part 1 hangs 200 above.
        {"Item 0 (moveable 20) part 0", {3000, -512, 4000}, {10, 0, 0}, {2990, -512, 4000}},
        {"Item 0 (moveable 20) part 1", {3000, -512, 4000}, {0, 0, 0}, {3000, -712, 4000}},
        {"Item 1 (moveable 21) part 0", {3100, 0, 2100}, {100, 0, 0}, {3100, 0, 2200}},
        {"Item 2 (moveable 20) part 0", {3200, 0, 2200}, {10, 0, 0}, {3200, 0, 2190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const int node = NodeIndex(model, c.node);
        ASSERT_GE(node, 0);
        // The placed node: the static itself, or the item above its parts.
        const std::string placedName = c.node.substr(0, c.node.find(" part "));
        const tinygltf::Node& placedNode = NodeNamed(model, placedName);
        const std::array<double, 3> translation = GltfOf(c.placement);
        ASSERT_EQ(placedNode.translation.size(), 3u);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(placedNode.translation[axis], translation[axis], 1e-9) << "axis " << axis;
        }
        const int mesh = model.nodes[static_cast<std::size_t>(node)].mesh;
        ASSERT_GE(mesh, 0);
        const std::array<double, 3> vertex = GltfOf(c.vertex);
        bool found = false;
        for (const auto& p : ReadVectors<3>(model, model.meshes[static_cast<std::size_t>(mesh)].primitives.at(0)
                                                       .attributes.at("POSITION"))) {
            if (std::abs(p[0] - vertex[0]) < 1e-6 && std::abs(p[1] - vertex[1]) < 1e-6 &&
                std::abs(p[2] - vertex[2]) < 1e-6) {
                found = true;
                const std::array<double, 3> actual = ToScene(model, node, {p[0], p[1], p[2]});
                const std::array<double, 3> expected = GltfOf(c.placed);
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    EXPECT_NEAR(actual[axis], expected[axis], 1e-5) << "axis " << axis;
                }
            }
        }
        EXPECT_TRUE(found) << "the mesh lacks the vertex";
    }
}

// Room 0 (origin 1024, 2048) lights its vertices 1 and 3 with (31, 0, 8) and
// (0, 31, 16): 2 x 8 x channel / 255 each, up to 1 (glTF's colours stop
// there, so 16 and brighter show the texel as it is). Its triangle is
// double-sided, its rectangle not.
TEST(LevelSceneExportTest, RoomsCarryTheirVertexLightAndDoubleSidedFaces) {
    const LoadedScene loaded(FacedSceneLevel());
    const tinygltf::Model model = loaded.Build(LevelSceneOptions{});
    const tinygltf::Node& room = NodeNamed(model, "Room 0");
    EXPECT_TRUE(room.translation.empty());
    EXPECT_TRUE(room.rotation.empty());
    ASSERT_GE(room.mesh, 0);
    const tinygltf::Mesh& mesh = model.meshes[static_cast<std::size_t>(room.mesh)];
    EXPECT_EQ(mesh.name, "Room 0");
    const struct {
        Vector3d level;
        std::array<float, 3> colour;
    } lit[] = {
        {{2048, -256, 2048}, {1.0f, 0.0f, 128.0f / 255}},
        {{1024, -256, 3072}, {0.0f, 1.0f, 1.0f}},
    };
    std::size_t doubleSidedTriangles = 0, oneSidedTriangles = 0;
    std::size_t seen = 0;
    for (const tinygltf::Primitive& primitive : mesh.primitives) {
        const std::size_t triangles = model.accessors.at(static_cast<std::size_t>(primitive.indices)).count / 3;
        const bool doubleSided = model.materials.at(static_cast<std::size_t>(primitive.material)).doubleSided;
        (doubleSided ? doubleSidedTriangles : oneSidedTriangles) += triangles;
        ASSERT_EQ(primitive.attributes.count("COLOR_0"), 1u);
        const auto positions = ReadVectors<3>(model, primitive.attributes.at("POSITION"));
        const auto colours = ReadVectors<3>(model, primitive.attributes.at("COLOR_0"));
        ASSERT_EQ(colours.size(), positions.size());
        for (std::size_t v = 0; v < positions.size(); ++v) {
            for (const auto& l : lit) {
                const std::array<double, 3> at = GltfOf(l.level);
                if (std::abs(positions[v][0] - at[0]) < 1e-6 && std::abs(positions[v][1] - at[1]) < 1e-6 &&
                    std::abs(positions[v][2] - at[2]) < 1e-6) {
                    ++seen;
                    for (std::size_t c = 0; c < 3; ++c) {
                        EXPECT_NEAR(colours[v][c], l.colour[c], 1e-6) << "channel " << c;
                    }
                }
            }
        }
    }
    EXPECT_GE(seen, 2u);
    EXPECT_EQ(doubleSidedTriangles, 1u);
    EXPECT_EQ(oneSidedTriangles, 2u);
}

}  // namespace
