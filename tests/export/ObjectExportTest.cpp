// A moveable exported as animated glTF: the validator passes it, and its
// node transforms in frame 0 put every mesh vertex where the model library
// poses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "export/Atlas.h"
#include "export/ObjectExport.h"
#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "model/Pose.h"
#include "tests/export/ExportTestSupport.h"

namespace {

using Axis = SingleAxisRotation::Axis;
using Column = std::array<double, 4>;

// A textured quad of 2 x half units about (0, 0, 0), offset in z so that
// every axis of a rotation shows.
MeshDescription Plate(int16_t half, int16_t depth) {
    MeshDescription mesh;
    // Corners go round the square from (-half, -half) in the same order as the quad below, so
    // vertex i is texture corner i.
    mesh.vertices = {{static_cast<int16_t>(-half), static_cast<int16_t>(-half), depth},
                     {half, static_cast<int16_t>(-half), depth},
                     {half, half, static_cast<int16_t>(-depth)},
                     {static_cast<int16_t>(-half), half, 0}};
    // One quad on vertices 0 to 3 with object texture 0; AnimatedLevel adds only that texture, so
    // every part shows page 0 until a test adds another.
    mesh.quads = {{{0, 1, 2, 3}, 0}};
    return mesh;
}

// Object 443: four parts in a tree with a push and a pop; animation 0 of
// three frames (rate 2) in the two-word encoding, animation 1 an empty slot,
// animation 2 of two frames (rate 1) in the one-word encoding.
LevelDescription AnimatedLevel() {
    LevelDescription level;
    // One solid page in the 32-bit set; it becomes page 0.
    AppendSolidTile(level.textiles32, 4, 0xFF20C040);
    ObjectTextureDescription whole;
    // Each corner is {fraction, x, fraction, y}, the layout AtlasObjectLevel fills too; the pixel
    // bytes go round (0, 0), (255, 0), (255, 255), (0, 255), so this texture covers the whole
    // page.
    whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
    level.objectTextures.push_back(whole);
    // One plate per part, since the moveable below takes four meshes from mesh 0; sizes and depths
    // all differ, so parts cannot be mistaken for each other when positions are matched.
    level.meshes = {Plate(40, 5), Plate(30, -7), Plate(20, 11), Plate(10, 3)};
    // One entry per part after the root, each a flag and three more numbers. The push on part 1
    // keeps the root, part 2 (flag 0) hangs off part 1, and the pop on part 3 returns to the kept
    // root, giving the children the first test expects.
    level.meshTrees = EncodeMeshTree({{kTreePush, 0, -300, 0}, {0, 0, -200, 40}, {kTreePop, 120, 10, -30}});
    std::vector<FrameDescription> first;
    // The root offset and every part's angles change with f, so each of the three frames is
    // distinct and a key taken from the wrong frame would show.
    for (uint16_t f = 0; f < 3; ++f) {
        first.push_back({.bounds = {},
                         .offset = {static_cast<int16_t>(10 * f), -500, 7},
                         .rotations = {ThreeAxisRotation{static_cast<uint16_t>(30 + f), 100, 200},
                                       ThreeAxisRotation{5, static_cast<uint16_t>(900 + 7 * f), 17},
                                       ThreeAxisRotation{512, 0, static_cast<uint16_t>(3 * f)},
                                       ThreeAxisRotation{1000, 1, 300}}});
    }
    std::vector<FrameDescription> second;
    // Single-axis turns about y, x, z and y; part 0's angle and the root offset change from frame
    // to frame.
    for (uint16_t f = 0; f < 2; ++f) {
        second.push_back({.bounds = {},
                          .offset = {0, static_cast<int16_t>(-400 - f), 0},
                          .rotations = {SingleAxisRotation{Axis::Y, static_cast<uint16_t>(700 + 300 * f)},
                                        SingleAxisRotation{Axis::X, 3000}, SingleAxisRotation{Axis::Z, 4000},
                                        SingleAxisRotation{Axis::Y, 1}}});
    }
    // 17 words per frame is nine words ahead of the rotations plus two for each of four parts; 13
    // for the second animation is the same nine plus one word each. Three frames of 17 take 51
    // words, 102 bytes, which is why both later animations start at offset 102.
    level.frames = EncodeFrames(first, 17);
    const std::vector<uint16_t> more = EncodeFrames(second, 13);
    level.frames.insert(level.frames.end(), more.begin(), more.end());
    // Slot 1 has frame size 0 and no frames of its own; the animation test expects no glTF
    // animation for it, while slot 2 keeps its index in its name.
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 2, .frameSize = 17},
                                         {.frameOffset = 102, .frameSize = 0},
                                         {.frameOffset = 102, .frameRate = 1, .frameSize = 13}});
    // One moveable, object 443, whose parts are meshes 0 to 3 and whose first animation is
    // animation 0.
    level.moveables = EncodeMoveables({{.objectID = 443, .numMeshes = 4, .startingMesh = 0, .animation = 0}});
    return level;
}

// A node's local matrix from its glTF translation and rotation, column-major
// columns as glTF composes T x R.
Matrix4 NodeMatrix(const tinygltf::Node& node) {
    // glTF stores the quaternion as (x, y, z, w); r is the rotation matrix of a unit quaternion,
    // row by row, and the translation fills column 3. Node scale is not read, so the local matrix
    // is T x R only.
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    Matrix4 m;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.At(i, j) = r[i][j];
        m.At(i, 3) = node.translation[static_cast<std::size_t>(i)];
    }
    return m;
}

// The first primitive's POSITION accessor read as float triples; at() throws if the mesh or the
// attribute is absent, which fails the test.
std::vector<std::array<float, 3>> Positions(const tinygltf::Model& model, int mesh) {
    return ReadVectors<3>(model, model.meshes.at(static_cast<std::size_t>(mesh)).primitives.at(0).attributes.at("POSITION"));
}

TEST(ObjectExportTest, FrameZeroNodeTransformsPlaceTheMeshesWhereTheModelLibraryPosesThem) {
    const LoadedLevel loaded(AnimatedLevel());
    const ObjectLibrary library(*loaded.level);
    const MoveableModel& model = library.Moveables().at(0);
    const ExportOptions options;
    // Default options; their scale is what the checks below divide and multiply by.
    const tinygltf::Model gltf = BuildObjectModel(*loaded.level, loaded.meshes.get(), library, model, options);
    ASSERT_EQ(gltf.nodes.size(), 4u);
    // Only the root is a scene node; the other parts are reached through children.
    EXPECT_EQ(gltf.scenes.at(0).nodes, std::vector<int>{0});
    // The tree: parts 1 and 3 hang off the root, part 2 off part 1.
    EXPECT_EQ(gltf.nodes[0].children, (std::vector<int>{1, 3}));
    EXPECT_EQ(gltf.nodes[1].children, std::vector<int>{2});

    // The library's matrix for each part at animation 0, frame 0, in level axes: the reference the
    // node transforms must match.
    const std::vector<Matrix4> pose = PoseModel(library, model, 0, 0);
    std::vector<Matrix4> world(4);
    // The parent of each part, matching the children checked above. Parents come before children,
    // so the loop composes each world matrix from one already built.
    const std::vector<int> parent = {-1, 0, 1, 0};
    const double scale = options.scale;
    for (std::size_t part = 0; part < 4; ++part) {
        // The root's world matrix is its local one; any other part's is its parent's world times
        // its local, the order in which glTF composes node transforms.
        world[part] = parent[part] < 0 ? NodeMatrix(gltf.nodes[part])
                                       : world[static_cast<std::size_t>(parent[part])] * NodeMatrix(gltf.nodes[part]);
        ASSERT_GE(gltf.nodes[part].mesh, 0);
        for (const auto& p : Positions(gltf, gltf.nodes[part].mesh)) {
            // The level vertex the exported position came from, posed by the
            // library, then taken into glTF's axes.
            const Vector3d vertex{std::round(p[0] / scale), std::round(-p[1] / scale), std::round(-p[2] / scale)};
            // Rounding is exact because level vertices are integers: part 0's vertex (-40, -40,
            // 5), exported as (-40s, 40s, -5s), comes back unchanged.
            const Vector3d posed = pose[part].Apply(vertex);
            const Vector3d expected{posed.x * scale, -posed.y * scale, -posed.z * scale};
            // The exported position is unposed and only the node chain poses it, so this matches
            // the library only if node translations and rotations are right.
            const Vector3d actual = world[part].Apply({p[0], p[1], p[2]});
            EXPECT_NEAR(actual.x, expected.x, 1e-5) << "part " << part;
            EXPECT_NEAR(actual.y, expected.y, 1e-5) << "part " << part;
            EXPECT_NEAR(actual.z, expected.z, 1e-5) << "part " << part;
        }
    }
}

TEST(ObjectExportTest, EachNonEmptyAnimationKeysEveryFrameAtItsRate) {
    const LoadedLevel loaded(AnimatedLevel());
    const ObjectLibrary library(*loaded.level);
    const tinygltf::Model gltf =
        BuildObjectModel(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), ExportOptions{});
    ASSERT_EQ(gltf.animations.size(), 2u);  // the empty slot has none
    // Names carry the level's animation index, so the second glTF animation is Animation 2, not
    // Animation 1.
    EXPECT_EQ(gltf.animations[0].name, "Animation 0");
    EXPECT_EQ(gltf.animations[1].name, "Animation 2");
    // Keys are rate / 30 seconds apart: animation 0 (three frames, rate 2) ends at 2 x 2 / 30 and
    // animation 2 (two frames, rate 1) at 1 / 30.
    const struct {
        std::size_t keys;
        double last;
    } expected[] = {{3, 2 * 2 / 30.0}, {2, 1 / 30.0}};
    for (std::size_t a = 0; a < 2; ++a) {
        const tinygltf::Animation& animation = gltf.animations[a];
        ASSERT_EQ(animation.channels.size(), 5u);  // root translation, a rotation per node
        EXPECT_EQ(animation.channels[0].target_path, "translation");
        EXPECT_EQ(animation.channels[0].target_node, 0);
        // Channel c turns node c - 1: one rotation channel for each of the four parts, root
        // included.
        for (std::size_t c = 1; c < 5; ++c) {
            EXPECT_EQ(animation.channels[c].target_path, "rotation");
            EXPECT_EQ(animation.channels[c].target_node, static_cast<int>(c - 1));
        }
        // Each sampler's input holds one time per frame, with the last key time as its largest,
        // and its output holds one value per key.
        for (const tinygltf::AnimationSampler& sampler : animation.samplers) {
            EXPECT_EQ(sampler.interpolation, "LINEAR");
            const tinygltf::Accessor& input = gltf.accessors[static_cast<std::size_t>(sampler.input)];
            EXPECT_EQ(input.count, expected[a].keys);
            EXPECT_NEAR(input.maxValues.at(0), expected[a].last, 1e-6);
            EXPECT_EQ(gltf.accessors[static_cast<std::size_t>(sampler.output)].count, expected[a].keys);
        }
    }
}

// The name of the picture that the first primitive of part's mesh shows.
std::string PartPicture(const tinygltf::Model& gltf, std::size_t part) {
    // Follows node, mesh, first primitive, material, base-colour texture and image. A -1 index
    // becomes a huge size_t and at() throws, so a part without a picture fails the test.
    const tinygltf::Mesh& mesh = gltf.meshes.at(static_cast<std::size_t>(gltf.nodes.at(part).mesh));
    const tinygltf::Material& material = gltf.materials.at(static_cast<std::size_t>(mesh.primitives.at(0).material));
    const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
    return gltf.images.at(static_cast<std::size_t>(gltf.textures.at(static_cast<std::size_t>(texture)).source)).name;
}

// Three of the four parts show page 0, one page 1: each page is one image,
// one texture and one material in the file, whichever parts show it, and
// each part still shows its own page.
TEST(ObjectExportTest, PartsThatShareAPageShareItsImageTextureAndMaterial) {
    LevelDescription description = AnimatedLevel();
    // A second solid page of another colour, page 1.
    AppendSolidTile(description.textiles32, 4, 0xFFC02040);
    // Object texture 1: the same corners as texture 0, on page 1.
    ObjectTextureDescription second = description.objectTextures.at(0);
    second.tile = 1;
    description.objectTextures.push_back(second);
    // Only part 2's quad now uses page 1, matching the expected names below.
    description.meshes.at(2).quads.at(0).texture = 1;
    const LoadedLevel loaded(description);
    const ObjectLibrary library(*loaded.level);
    const tinygltf::Model gltf =
        BuildObjectModel(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), ExportOptions{});
    ASSERT_EQ(gltf.images.size(), 2u);
    EXPECT_EQ(gltf.images[0].name, "page 0");
    EXPECT_EQ(gltf.images[1].name, "page 1");
    EXPECT_EQ(gltf.textures.size(), 2u);
    // Both textures share one sampler.
    EXPECT_EQ(gltf.samplers.size(), 1u);
    EXPECT_EQ(gltf.materials.size(), 2u);
    const std::vector<std::string> expected = {"page 0", "page 0", "page 1", "page 0"};
    for (std::size_t part = 0; part < expected.size(); ++part) {
        EXPECT_EQ(PartPicture(gltf, part), expected[part]) << "part " << part;
    }
    // No bytes left behind: every view is an accessor's or an image's.
    std::set<int> used;
    for (const tinygltf::Accessor& accessor : gltf.accessors) used.insert(accessor.bufferView);
    for (const tinygltf::Image& image : gltf.images) used.insert(image.bufferView);
    EXPECT_EQ(used.size(), gltf.bufferViews.size());

    ExportFolder folder;
    const std::filesystem::path file = folder.path() / "shared.glb";
    // The default format, written to disk and checked by the validator; value() falls back to -1,
    // so a report missing a count fails instead of reading as 0.
    ExportObjectToFile(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), file, ExportOptions{});
    const nlohmann::json report = ValidateGltf(file);
    EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
    EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
}

TEST(ObjectExportTest, ValidatorPassesTheGlbAndTheGltf) {
    const LoadedLevel loaded(AnimatedLevel());
    const ObjectLibrary library(*loaded.level);
    ExportFolder folder;
    for (const ExportFormat format : {ExportFormat::Glb, ExportFormat::Gltf}) {
        ExportOptions options;
        options.format = format;
        const std::filesystem::path file =
            folder.path() / (ObjectFileStem(443) + (format == ExportFormat::Glb ? ".glb" : ".gltf"));
        ExportObjectToFile(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), file, options);
        const nlohmann::json report = ValidateGltf(file);
        EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
        EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
    }
    // The .gltf form writes its binary data to a separate .bin beside it and the .glb form keeps
    // it inside; nothing else lands in the folder.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"moveable_0443.bin", "moveable_0443.glb", "moveable_0443.gltf"}));
}

// Every texel of every page is different: red x, green y, blue the page.
uint32_t PageTexel(uint32_t page, int x, int y) {
    // Alpha is FF and the low byte is page x 40 + 1, so page 0 gives 1 and page 1 gives 41, and
    // texels with the same x and y on different pages still differ. x and y stay within 0 to 255,
    // so neither spills into the next byte.
    return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | (page * 40 + 1);
}

// A part's page and its inclusive texel rectangle: the checks loop up to x1 and y1 and clamp into
// [x0, x1] and [y0, y1].
struct PartRect {
    uint32_t page;
    int x0, y0, x1, y1;
};

// The animated level with a rectangle of its own for each plate, on two
// pages; parts 0 and 3 share one, another touches the page's corner.
const std::vector<PartRect> kPartRects = {
    {0, 0, 0, 63, 63}, {1, 100, 10, 140, 30}, {0, 200, 200, 255, 255}, {0, 0, 0, 63, 63}};

LevelDescription AtlasObjectLevel() {
    // Keeps the animated level's meshes, tree and frames; only the pages and object textures are
    // replaced.
    LevelDescription level = AnimatedLevel();
    level.textiles32.clear();
    level.objectTextures.clear();
    for (uint32_t page = 0; page < 2; ++page) {
        // Two pages whose texels are PageTexel's, so any atlas texel tells which page and texel it
        // came from.
        AppendTile(level.textiles32, 4, [page](int x, int y) { return PageTexel(page, x, y); });
    }
    for (std::size_t part = 0; part < kPartRects.size(); ++part) {
        const PartRect& r = kPartRects[part];
        ObjectTextureDescription texture;
        texture.tile = uint16_t(r.page);
        // Corners go round (x0, y0), (x1, y0), (x1, y1), (x0, y1) with fraction bytes 0, the order
        // CornerTexel assumes.
        texture.corners = {{{0, uint8_t(r.x0), 0, uint8_t(r.y0)}, {0, uint8_t(r.x1), 0, uint8_t(r.y0)},
                            {0, uint8_t(r.x1), 0, uint8_t(r.y1)}, {0, uint8_t(r.x0), 0, uint8_t(r.y1)}}};
        level.objectTextures.push_back(texture);
        // Object texture i belongs to part i, so parts 0 and 3 use separate textures that cover
        // the same rectangle.
        level.meshes.at(part).quads.at(0).texture = uint16_t(part);
    }
    return level;
}

// The texel of corner c of a rectangle: corners go round from (x0, y0).
std::array<int, 2> CornerTexel(const PartRect& r, std::size_t corner) {
    // Corners 0 and 3 take x0 and corners 0 and 1 take y0. For example, corner 2 gives (x1, y1)
    // and corner 3 gives (x0, y1).
    return {corner == 0 || corner == 3 ? r.x0 : r.x1, corner < 2 ? r.y0 : r.y1};
}

uint32_t AtlasTexel(const RgbaImage& atlas, int x, int y) {
    // Row-major RGBA with four bytes per texel, repacked as A, R, G, B in PageTexel's layout so
    // the two compare directly; at() throws for a texel outside the picture.
    const uint8_t* p = &atlas.pixels.at((std::size_t(y) * atlas.width + x) * 4);
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// With an atlas, the object file holds one picture for all its parts; each
// part's texture coordinates land on texels equal to the page texels of its
// corners, and its whole rectangle is there with a gutter of repeated edge.
TEST(ObjectExportTest, OneAtlasHoldsTheTexelsOfEveryPart) {
    const LevelDescription description = AtlasObjectLevel();
    const LoadedLevel loaded(description);
    const ObjectLibrary library(*loaded.level);
    ExportOptions options;
    options.atlas = true;
    const tinygltf::Model gltf =
        BuildObjectModel(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), options);
    // One picture for all parts instead of one per page.
    ASSERT_EQ(gltf.images.size(), 1u);
    EXPECT_EQ(gltf.images[0].name, "atlas");
    const tinygltf::BufferView& view = gltf.bufferViews.at(std::size_t(gltf.images[0].bufferView));
    // The PNG bytes live in buffer 0 at the image's view.
    const RgbaImage atlas = DecodePng(gltf.buffers[0].data.data() + view.byteOffset, view.byteLength);
    ASSERT_GT(atlas.width, 0);
    // n & (n - 1) is 0 only for a power of two or 0, so both sides must be powers of two.
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0);
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
    // Fewer texels than two whole 256 x 256 pages, so the atlas holds the used rectangles rather
    // than the pages.
    EXPECT_LT(atlas.width * atlas.height, 2 * 256 * 256);

    for (std::size_t part = 0; part < kPartRects.size(); ++part) {
        SCOPED_TRACE("part " + std::to_string(part));
        const PartRect& r = kPartRects[part];
        const std::vector<ShortVector>& vertices = description.meshes[part].vertices;
        const tinygltf::Primitive& primitive = gltf.meshes.at(std::size_t(gltf.nodes.at(part).mesh)).primitives.at(0);
        // Every part's material points at texture 0, the atlas's only texture.
        EXPECT_EQ(gltf.materials.at(std::size_t(primitive.material)).pbrMetallicRoughness.baseColorTexture.index, 0);
        const auto positions = ReadVectors<3>(gltf, primitive.attributes.at("POSITION"));
        const auto texCoords = ReadVectors<2>(gltf, primitive.attributes.at("TEXCOORD_0"));
        // One exported vertex per level vertex.
        ASSERT_EQ(positions.size(), vertices.size());
        for (std::size_t v = 0; v < positions.size(); ++v) {
            // The plate's corner the position came from (back in the level's axes).
            const auto x = int(std::lround(positions[v][0] / options.scale));
            const auto y = int(std::lround(-positions[v][1] / options.scale));
            // The quad uses vertices 0 to 3 in order, so a vertex's index is its texture corner;
            // find_if yields the end when nothing matches, which the assertion below catches.
            const auto corner = std::size_t(std::find_if(vertices.begin(), vertices.end(), [&](const ShortVector& s) {
                                                return s.x == x && s.y == y;
                                            }) - vertices.begin());
            ASSERT_LT(corner, vertices.size());
            // Texture coordinates scaled to atlas texels must be whole numbers, so each corner
            // lands on one exact texel.
            const float u = texCoords[v][0] * float(atlas.width);
            const float w = texCoords[v][1] * float(atlas.height);
            ASSERT_EQ(u, std::floor(u));
            ASSERT_EQ(w, std::floor(w));
            const std::array<int, 2> page = CornerTexel(r, corner);
            ASSERT_EQ(AtlasTexel(atlas, int(u), int(w)), PageTexel(r.page, page[0], page[1])) << "corner " << corner;
            // The shift from page to atlas for this part. Each corner derives it afresh, and the
            // whole rectangle must appear under each corner's shift, so all four corners must
            // agree.
            const int dx = int(u) - page[0];
            const int dy = int(w) - page[1];
            // The rectangle widened by kAtlasGutter on every side: inside it texels match the
            // page, outside they repeat the clamped edge texel. For example, part 2 ends at the
            // page's corner (255, 255), so its gutter beyond that corner must repeat texel (255,
            // 255).
            for (int ty = r.y0 - kAtlasGutter; ty <= r.y1 + kAtlasGutter; ++ty) {
                for (int tx = r.x0 - kAtlasGutter; tx <= r.x1 + kAtlasGutter; ++tx) {
                    ASSERT_EQ(AtlasTexel(atlas, tx + dx, ty + dy),
                              PageTexel(r.page, std::clamp(tx, r.x0, r.x1), std::clamp(ty, r.y0, r.y1)))
                        << "texel " << tx << ", " << ty;
                }
            }
        }
    }

    ExportFolder folder;
    for (const ExportFormat format : {ExportFormat::Glb, ExportFormat::Gltf}) {
        // The same atlas export written in both forms, each passed by the validator.
        options.format = format;
        const std::filesystem::path file = folder.path() / (format == ExportFormat::Glb ? "atlas.glb" : "atlas.gltf");
        ExportObjectToFile(*loaded.level, loaded.meshes.get(), library, library.Moveables().at(0), file, options);
        const nlohmann::json report = ValidateGltf(file);
        EXPECT_EQ(report.value("numErrors", -1), 0) << report.dump(1);
        EXPECT_EQ(report.value("numWarnings", -1), 0) << report.dump(1);
    }
}

}  // namespace
